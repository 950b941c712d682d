#pragma once
// Reads the reader process's stream (Stream.h) frame by frame into a sink. One method
// per kind of frame; what the frames so far have said is kept in members. The first
// frame must be the reader's protocol version, and it must be ours. Nothing in the
// stream is trusted: a frame out of its place, or one that does not parse, throws
// stream::Malformed.

#include "import/Importer.h"
#include "import/JetValues.h"
#include "import/Report.h"
#include "import/Sink.h"
#include "import/Stream.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace imp {

// Ends the reading of source: "The file '…' could not be brought over: why."
[[noreturn]] void Fail(const QString& source, const QString& why);

class OrphanCount;

class StreamParser {
public:
    StreamParser(const QString& source, const HeaderInfo& header, Sink& sink, const Options& options);
    ~StreamParser();
    StreamParser(const StreamParser&) = delete;
    StreamParser& operator=(const StreamParser&) = delete;

    // Takes the next frame. Throws stream::Malformed, or db::Error for the reader's own
    // failure and for the sink's.
    void Frame(char tag, std::string_view payload);
    // The end frame has come: every table was streamed.
    bool Ended() const { return ended_; }
    // After the end and the reader's clean exit: fails on a loss unless losses are
    // accepted, else completes the sink and gives the report.
    Report Finish();

private:
    using Reader = stream::Reader;
    void protocol(Reader& r);
    void file(Reader& r);
    void loss(Reader& r);
    // Before the end of the schema.
    void note(Reader& r);
    void view(Reader& r);
    void table(Reader& r);
    void index(Reader& r);
    void relation(Reader& r);
    void schemaEnd();
    // After it.
    void rows(Reader& r);
    void row(Reader& r);
    void rowsEnd(Reader& r);
    void end();

    // A relationship as the file gives it, checked against the tables at the schema's end.
    struct RawRelation {
        QString name, child, parent;
        std::uint32_t flags;
        std::vector<std::pair<QString, QString>> columns;
    };

    const QString source_;
    Sink& sink_;
    const Options& options_;
    Report report_;
    Schema schema_;
    bool gotProtocol_ = false, gotFile_ = false, schemaDone_ = false, ended_ = false;
    std::vector<RawRelation> raw_;
    std::set<size_t> streamed_;
    size_t current_ = SIZE_MAX;  // the table whose rows are coming
    std::int64_t currentRows_ = 0, done_ = 0, total_ = 0;
    std::vector<Value> values_;
    std::vector<std::string> scratch_;  // values made here, which values_ point into
    std::vector<OrphanCount> orphans_;
    int autoKey_ = -1;
};

}  // namespace imp
