#pragma once
// Brings an old Jet 3, Jet 4 or ACE file over. The file is read by a reader process
// of our own (projekat-mdb-reader), so that whatever the file does to the library
// that reads it (a crash, a hang, nonsense) ends in a message here, with nothing
// written and the old file untouched.

#include "database/engine/Error.h"
#include "import/Report.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <utility>

namespace imp {

class Sink;
class SqliteSink;

struct Options {
    QString charset;  // the code page of a Jet 3 file's text; empty: the file's own
    // The reader is stopped when it sends nothing for this long, or runs longer.
    int idleLimitMs = 60'000;
    int timeLimitMs = 30 * 60'000;
    QString readerPath;  // empty: beside the running program, else the build's
    // Rows passed to the sink so far, of the rows the file says it has.
    std::function<void(std::int64_t done, std::int64_t total, const QString& table)> progress;
    const std::atomic<bool>* cancel = nullptr;
    int maxPageCount = 0;  // a limit on the new file's size in pages; 0: none
    std::size_t maxText = 0;  // bytes of UTF-8 beyond which a memo is kept cut; 0: the reader's own
    // What could be read is brought over in spite of losses (rows or values the file
    // holds that could not be read); otherwise any loss fails the import.
    bool acceptLosses = false;
};

// The import was cancelled by the user (Options::cancel); nothing was kept.
class CancelledError : public db::Error {
public:
    using db::Error::Error;
};

// The file holds more than could be read (and losses were not accepted); nothing was
// kept. The report says what was lost.
class LossError : public db::Error {
public:
    LossError(const QString& message, Report report) : db::Error(message), report_(std::move(report)) {}
    const Report& report() const { return report_; }

private:
    Report report_;
};

// Where the reader process is looked for.
QString ReaderPath();

// Streams the old file into sink; throws db::Error (CancelledError on cancel) after
// aborting the sink.
Report ReadInto(const QString& source, Sink& sink, const Options& options);

// ReadInto a new SQLite file that the caller names afterwards; the engine's stop on a
// cancel is reported as the cancel it is.
Report ReadIntoFile(const QString& source, SqliteSink& sink, const Options& options);

// Imports source into a new SQLite file target, which must not exist: written beside
// it under another name, checked, and given the name only when complete. Throws
// db::Error; then nothing is left behind.
Report ImportFile(const QString& source, const QString& target, const Options& options);

// Reads source whole, as an import does, and writes nothing: the report of what an
// import would bring over and lose (losses are counted, never thrown).
Report CheckFile(const QString& source, const Options& options);

// The first of base + ext, base.1 + ext, base.2 + ext, ... in dir that does not exist.
QString FreeName(const QString& dir, const QString& base, const QString& ext);

// Where the report of an import into target is kept.
QString ReportPathFor(const QString& target);
// Keeps the report beside its new file, under a name not yet taken; returns the path,
// empty when it could not be written.
QString WriteReport(const Report& report);

}  // namespace imp
