/*
 * Starts an external reader as a child process and cuts its standard output into tagged,
 * length-prefixed frames. ReaderProcess forks and keeps the read end of a pipe; FrameSource polls
 * that end, gathers bytes in buf_ and hands out one frame per Next call. After the end frame the
 * caller goes to Finish, without one to StoppedEarly; both reap the child through Wait, which
 * leaves Stop in the destructor nothing to do.
 */
#include "import/ReaderProcess.h"

#include "import/StreamParser.h"
#include "import/Stream.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace imp {

using namespace stream;

ReaderProcess::ReaderProcess(const QString& reader, const QString& source, const Options& options) : reader_(reader) {
    const QByteArray exe = QFile::encodeName(reader);
    const QByteArray protocol = "--protocol=" + QByteArray::number(kProtocolVersion);
    const QByteArray file = QFile::encodeName(source);
    const QByteArray cs = options.charset.toUtf8();
    const QByteArray maxText = QByteArray::number(static_cast<qulonglong>(options.maxText));
    // The strings are encoded into named locals before the fork, because allocating memory isn't
    // async-signal-safe, and the locals keep these pointers valid until execv. With maxText 0 the
    // fifth entry is nullptr, which ends the list early, so the reader gets no such argument.
    char* argv[] = {const_cast<char*>(kReaderName), const_cast<char*>(protocol.constData()), const_cast<char*>(file.constData()),
                    const_cast<char*>(cs.constData()), options.maxText > 0 ? const_cast<char*>(maxText.constData()) : nullptr,
                    nullptr};
    int fds[2];
    // Both ends close on exec, but the copy that dup2 puts on descriptor 1 doesn't carry the flag,
    // so it stays open in the reader.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw db::Error(QCoreApplication::translate("Import", "Čitač starih datoteka ne može da se pokrene: %1.").arg(QString::fromLocal8Bit(std::strerror(errno))));
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw db::Error(QCoreApplication::translate("Import", "Čitač starih datoteka ne može da se pokrene: %1.").arg(QString::fromLocal8Bit(std::strerror(e))));
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the death signal would never come; a
        // changed parent pid reveals that.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(fds[1], 1);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 2);  // the library's complaints about a damaged file
        }
        struct rlimit none = {0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
#if !defined(__SANITIZE_ADDRESS__)
        // A damaged length must not take the machine's memory with it.
        struct rlimit memory = {8ull << 30, 8ull << 30};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        // Ctrl+C reaches the reader too; the importer decides what it means.
        ::signal(SIGINT, SIG_IGN);
        ::execv(exe.constData(), argv);
        ::_exit(127);
    }
    ::close(fds[1]);
    // Now that the parent's write end is closed, the child's exit can show up on fd_ as end of
    // file.
    pid_ = pid;
    fd_ = fds[0];
}

ReaderProcess::~ReaderProcess() {
    if (fd_ >= 0) ::close(fd_);
    Stop();
}

// Waiting after the kill reaps the child, so no zombie is left. A second call does nothing,
// because pid_ is then -1.
void ReaderProcess::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

int ReaderProcess::Wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // A reaped pid can be reused by the system, so it is forgotten before Stop could signal
    // another process.
    pid_ = -1;
    return status;
}

FrameSource::FrameSource(ReaderProcess& p, const Options& o, const QString& source) : p_(p), o_(o), source_(source) {
    start_ = std::chrono::steady_clock::now();
}

bool FrameSource::Next(char& tag, std::string_view& payload) {
    if (off_ > 0 && off_ == buf_.size()) buf_.clear(), off_ = 0;
    for (;;) {
        const size_t have = buf_.size() - off_;
        if (have >= 5) {
            std::uint32_t len = 0;
            // Bytes 1 to 4 hold the length, lowest byte first: 2C 01 00 00 gives 0x012C = 300, and
            // the frame is complete once 305 bytes are there.
            for (int i = 4; i >= 1; --i) len = (len << 8) | static_cast<unsigned char>(buf_[off_ + static_cast<size_t>(i)]);
            if (len > kMaxFrame) throw Malformed();
            if (have >= 5 + static_cast<size_t>(len)) {
                tag = buf_[off_];
                // The view points into buf_, so it holds only until the following Next call, which
                // may clear, shift or grow the buffer.
                payload = std::string_view(buf_).substr(off_ + 5, len);
                off_ += 5 + len;
                return true;
            }
        }
        if (eof_) {
            if (have != 0) throw Malformed();
            return false;
        }
        if (off_ > 0) {
            buf_.erase(0, off_);
            off_ = 0;
        }
        fill();
    }
}

void FrameSource::fill() {
    using namespace std::chrono;
    // Silence counts from here: the time this side spent writing is not the reader's.
    const auto waiting = steady_clock::now();
    for (;;) {
        if (o_.cancel && o_.cancel->load()) throw CancelledError(QCoreApplication::translate("Import", "Prebacivanje je otkazano; ništa nije upisano."));
        const auto now = steady_clock::now();
        if (now - waiting > milliseconds(o_.idleLimitMs))
            Fail(source_, QCoreApplication::translate("Import", "čitač starih datoteka nije odgovorio %1 s; datoteka je verovatno oštećena")
                              .arg(o_.idleLimitMs / 1000.0));
        if (now - start_ > milliseconds(o_.timeLimitMs))
            Fail(source_, QCoreApplication::translate("Import", "čitanje je trajalo duže od %1 s; datoteka je verovatno oštećena")
                              .arg(o_.timeLimitMs / 1000.0));
        pollfd pfd{p_.fd(), POLLIN, 0};
        // Short waits of 100 ms bring the loop back to the cancel and limit checks while the
        // reader is silent. A closed write end also wakes poll, and read then returns 0.
        const int r = ::poll(&pfd, 1, 100);
        if (r < 0 && errno != EINTR) Fail(source_, QString::fromLocal8Bit(std::strerror(errno)));
        if (r <= 0) continue;
        const size_t at = buf_.size();
        buf_.resize(at + (256u << 10));
        const ssize_t n = ::read(p_.fd(), buf_.data() + at, 256u << 10);
        if (n < 0) {
            buf_.resize(at);
            if (errno == EINTR || errno == EAGAIN) continue;
            Fail(source_, QString::fromLocal8Bit(std::strerror(errno)));
        }
        buf_.resize(at + static_cast<size_t>(n));
        if (n == 0) eof_ = true;
        return;
    }
}

void FrameSource::StoppedEarly() {
    const int status = p_.Wait();
    if (WIFSIGNALED(status))
        Fail(source_, QCoreApplication::translate("Import", "čitač starih datoteka se neočekivano zaustavio (%1); datoteka je verovatno oštećena")
                          .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status)))));
    // The forked child exits with 127 when execv fails, so this status is reported as an
    // installation problem, not a damaged file.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        throw db::Error(QCoreApplication::translate("Import", "Čitač starih baza podataka (%1) ne može da se pokrene; ponovo instalirajte "
                                                              "program.").arg(p_.reader()));
    Fail(source_, QCoreApplication::translate("Import", "čitač starih datoteka je stao pre kraja datoteke; datoteka je verovatno "
                                                        "oštećena"));
}

void FrameSource::Finish() {
    char extra;
    std::string_view rest;
    // Next returns false only at end of file, so the output is drained before Wait and the reader
    // can't be stuck writing to a full pipe while we wait for it.
    if (Next(extra, rest)) throw Malformed();
    const int status = p_.Wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail(source_, QCoreApplication::translate("Import", "čitač starih datoteka se neočekivano zaustavio na kraju; datoteka je verovatno "
                                                            "oštećena"));
}

}  // namespace imp
