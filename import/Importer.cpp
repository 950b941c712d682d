/*
 * Runs an import from the old file's header to the finished report. ReadInto is the core: it
 * checks the header, starts the reader process and passes its frames to the parser, which feeds a
 * Sink; on any failure it aborts the sink before throwing. ReadIntoFile puts a SQLite sink on
 * another thread behind it and leaves publishing to its caller. ImportFile publishes under a new
 * name, while CheckFile runs the same reading into a sink that keeps nothing. WriteReport comes
 * afterwards and needs the report's target set.
 */
#include "import/Importer.h"

#include "import/JetValues.h"
#include "import/ReaderProcess.h"
#include "import/Sink.h"
#include "import/SqliteSink.h"
#include "import/Stream.h"
#include "import/StreamParser.h"
#include "import/ThreadedSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PROJEKAT_MDB_READER
// Without a path from the build, ReaderPath can return an empty string, which ReadInto reports as
// a missing reader.
#define PROJEKAT_MDB_READER ""
#endif

namespace imp {

using namespace stream;

namespace {

// Rejects what cannot be imported before a reader process is started, each case with its own
// message.
HeaderInfo checkHeader(const QString& source) {
    if (!QFileInfo::exists(source)) throw db::Error(QCoreApplication::translate("Import", "Datoteka '%1' nije pronađena.").arg(source));
    // Without waiting: a FIFO would hold the open until something writes into it.
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw db::Error(QCoreApplication::translate("Import", "Datoteka '%1' ne može da se pročita: %2.").arg(source, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    QByteArray head(4096, '\0');
    // Stays -1 unless a regular file was read, so a directory or device is never read from.
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        do got = ::pread(fd, head.data(), static_cast<size_t>(head.size()), 0);
        while (got < 0 && errno == EINTR);
    }
    // Saved before close, which may change errno.
    const int e = errno;
    ::close(fd);
    // Tested before got, which is also -1 for anything that is not a regular file, where no read
    // error exists to report.
    if (!S_ISREG(st.st_mode))
        throw db::Error(QCoreApplication::translate("Import", "Datoteka '%1' nije obična datoteka (to je fascikla, FIFO ili "
                                                              "uređaj); prebacuje se samo datoteka baze podataka.").arg(source));
    if (got < 0) throw db::Error(QCoreApplication::translate("Import", "Datoteka '%1' ne može da se pročita: %2.").arg(source, QString::fromLocal8Bit(std::strerror(e))));
    // A file shorter than 4096 bytes is judged by its real length, not by the zeros that pad the
    // buffer.
    head.truncate(got);
    const HeaderInfo h = ReadHeader(std::string_view(head.constData(), static_cast<size_t>(head.size())));
    // Tested before valid, so that a file with the right signature but a bad version byte is
    // called damaged rather than foreign.
    if (h.signatureOnly)
        throw db::Error(QCoreApplication::translate("Import", "Zaglavlje datoteke '%1' je oštećeno: bajt verzije (%2) ne ide uz "
                                                              "njen potpis; datoteka je verovatno oštećena.").arg(source).arg(h.version));
    if (!h.valid) throw db::Error(QCoreApplication::translate("Import", "Datoteka '%1' nije Jet ili ACE (Microsoft Access) baza podataka.").arg(source));
    if (h.encoded)
        throw db::Error(QCoreApplication::translate("Import", "Datoteka '%1' je šifrovana; ovaj program ne može da je pročita. "
                                                              "Dešifrujte je u programu Microsoft Access i pokušajte ponovo.").arg(source));
    // A database password alone only obscures the header: the pages are read as they are.
    return h;
}

}  // namespace

// The index of the column that alone forms the primary key and is an integer autonumber; -1 when
// there is none. A key of two or more columns does not count.
int Table::AutonumberKey() const {
    for (const auto& ix : indexes)
        if (ix.kind == kPrimaryKey && ix.keys.size() == 1) {
            const int c = ix.keys.front().first;
            if (columns[static_cast<size_t>(c)].autonumber && columns[static_cast<size_t>(c)].kind == ColumnKind::Integer) return c;
        }
    return -1;
}

// A reader beside the program wins over the build's path, but only if it is executable.
QString ReaderPath() {
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kReaderName));
    if (QCoreApplication::instance() && QFileInfo(beside).isExecutable()) return beside;
    return QString::fromUtf8(PROJEKAT_MDB_READER);
}

// The link test is needed because exists() follows links and says no to a dangling one. The name
// is free only at the moment of asking, so callers must create it in a way that fails if it has
// since been taken.
QString FreeName(const QString& dir, const QString& base, const QString& ext) {
    QString name = base + ext;
    for (int n = 1; QFileInfo::exists(QDir(dir).filePath(name)) || QFileInfo(QDir(dir).filePath(name)).isSymLink(); ++n)
        name = QStringLiteral("%1.%2%3").arg(base).arg(n).arg(ext);
    return QDir(dir).filePath(name);
}

// Only the last suffix is dropped: baza.2.db gives baza.2.import.txt.
QString ReportPathFor(const QString& target) {
    const QFileInfo info(target);
    return FreeName(info.absolutePath(), info.completeBaseName() + QStringLiteral(".import"), QStringLiteral(".txt"));
}

Report ReadInto(const QString& source, Sink& sink, const Options& options) {
    try {
        const HeaderInfo header = checkHeader(source);
        const QString reader = options.readerPath.isEmpty() ? ReaderPath() : options.readerPath;
        if (reader.isEmpty() || !QFileInfo(reader).isExecutable())
            throw db::Error(QCoreApplication::translate("Import", "Nema čitača starih baza podataka (%1); ponovo instalirajte program.")
                                .arg(reader.isEmpty() ? QLatin1String(kReaderName) : reader));
        // The frame source works on process, so process is declared first and destroyed last.
        ReaderProcess process(reader, source, options);
        FrameSource frames(process, options, source);
        StreamParser parser(source, header, sink, options);
        char tag = 0;
        std::string_view payload;
        while (!parser.Ended() && frames.Next(tag, payload)) parser.Frame(tag, payload);
        // The frames ran out before the parser saw the end of the stream, so what has arrived is
        // incomplete.
        if (!parser.Ended()) frames.StoppedEarly();
        frames.Finish();
        return parser.Finish();
    } catch (const Malformed&) {
        sink.Abort();
        Fail(source, QCoreApplication::translate("Import", "čitač starih datoteka je poslao podatke bez smisla; datoteka je verovatno oštećena"));
    } catch (const CancelledError&) {
        // This handler and the next must precede the one for db::Error, their base class. That one
        // may rethrow a plain db::Error, losing the type that tells a cancel apart and the loss
        // report.
        sink.Abort();
        throw;
    } catch (const LossError&) {
        sink.Abort();
        throw;
    } catch (const db::Error& e) {
        sink.Abort();
        // The writer's failures (a broken key, a full disk) name no old file of their own.
        if (e.message().contains(source)) throw;
        // Adds the file's name but keeps the kind and code, so callers can still tell failures
        // apart.
        throw db::Error(QCoreApplication::translate("Import", "Datoteka '%1' nije prebačena: %2").arg(source, e.message()), e.kind(), e.code());
    } catch (...) {
        sink.Abort();
        throw;
    }
}

// The cancel flag and the page limit are set on the sink before any data reaches it. The file is
// not published here.
Report ReadIntoFile(const QString& source, SqliteSink& sink, const Options& options) {
    sink.SetCancel(options.cancel);
    if (options.maxPageCount > 0) sink.SetMaxPageCount(options.maxPageCount);
    // The flag is optional; a null pointer means the import cannot be cancelled.
    auto cancelled = [&] { return options.cancel && options.cancel->load(); };
    const QString kCancelled = QCoreApplication::translate("Import", "Prebacivanje je otkazano; ništa nije upisano.");
    try {
        // Reading and checking the stream on this thread, writing the file on another.
        ThreadedSink threaded(sink);
        Report report = ReadInto(QFileInfo(source).absoluteFilePath(), threaded, options);
        // Catches a cancel that came too late to stop the reading, so the caller does not go on to
        // publish.
        if (cancelled()) throw CancelledError(kCancelled);
        return report;
    } catch (const CancelledError&) {
        throw;
    } catch (const db::Error& e) {
        // The engine's own "interrupted" is the user's cancel too.
        if (cancelled()) throw CancelledError(kCancelled);
        throw;
    }
}

namespace {

// Takes the rows and keeps none.
class NoSink : public Sink {
public:
    void Begin(const Schema&) override {}
    void BeginTable(size_t) override {}
    void Row(const std::vector<Value>&) override {}
    void EndTable(size_t) override {}
    void Finish(Report&) override {}
    void Abort() noexcept override {}
};

}  // namespace

// Reads a copy of the options with losses accepted, so that a loss is counted in the report
// instead of ending the check.
Report CheckFile(const QString& source, const Options& options) {
    NoSink sink;
    Options checking = options;
    checking.acceptLosses = true;
    Report report = ReadInto(QFileInfo(source).absoluteFilePath(), sink, checking);
    // The acceptance was only the check's own means, so the report must not show it as the user's
    // choice.
    report.lossesAccepted = false;
    if (options.cancel && options.cancel->load()) throw CancelledError(QCoreApplication::translate("Import", "Provera je otkazana."));
    return report;
}

Report ImportFile(const QString& source, const QString& target, const Options& options) {
    const QString absolute = QFileInfo(target).absoluteFilePath();
    // A dangling link counts as taken too, although exists() says no to it.
    if (QFileInfo::exists(absolute) || QFileInfo(absolute).isSymLink())
        throw db::Error(QCoreApplication::translate("Import", "Datoteka '%1' već postoji i ne zamenjuje se. Navedite novu datoteku.").arg(absolute));
    SqliteSink sink(absolute);
    Report report = ReadIntoFile(source, sink, options);
    // Reached only when the reading succeeded; a throw above leaves the target name unused.
    sink.Publish();
    report.target = absolute;
    return report;
}

QString WriteReport(const Report& report) {
    const QString path = ReportPathFor(report.target);
    QFile file(path);
    // NewOnly fails if the name was taken since it was chosen, so an existing file is not
    // overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return QString();
    // Buffered data may meet a full disk only at the flush, so both are tested, and a half-written
    // report is removed.
    if (file.write(report.Text().toUtf8()) < 0 || !file.flush()) {
        file.close();
        file.remove();
        return QString();
    }
    return path;
}

}  // namespace imp
