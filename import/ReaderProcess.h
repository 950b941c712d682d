#pragma once
// The reader process (projekat-mdb-reader) and the frames of its output. The reader is
// told which version of the stream we speak (--protocol=N); the parser checks the
// version the reader names in its first frame.

#include "import/Importer.h"

#include <QString>

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace imp {

// The name the reader is installed under.
inline constexpr const char* kReaderName = "projekat-mdb-reader";

// The reader process with the read end of its output. Killed, if still running, when
// it goes.
class ReaderProcess {
public:
    ReaderProcess(const QString& reader, const QString& source, const Options& options);
    ~ReaderProcess();
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    int fd() const { return fd_; }
    const QString& reader() const { return reader_; }
    void Stop();
    // Waits for the end of the process; its status as waitpid gives it.
    int Wait();

private:
    QString reader_;
    pid_t pid_ = -1;
    int fd_ = -1;
};

// Reads frames from the reader within the limits, watching for a cancel.
class FrameSource {
public:
    FrameSource(ReaderProcess& p, const Options& o, const QString& source);
    // False at the end of the output. Throws stream::Malformed on output that is not
    // frames, CancelledError on a cancel, db::Error past a limit.
    bool Next(char& tag, std::string_view& payload);
    // The output stopped before the end frame: how the reader ended says why.
    [[noreturn]] void StoppedEarly();
    // After the end frame: nothing more may come, and the reader must end cleanly.
    void Finish();

private:
    void fill();

    ReaderProcess& p_;
    const Options& o_;
    QString source_;
    std::string buf_;
    size_t off_ = 0;
    bool eof_ = false;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace imp
