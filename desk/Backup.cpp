/*
 * Copies a live SQLite file through the engine's online backup into a scratch file and publishes
 * that file under the destination's name only once it has been checked and synced. Run works in a
 * fixed order: look at the destination, connect to the source, step the pages, check, close, sync,
 * link. A Scratch object owns the scratch file and its connection, so a throw on the way cleans up
 * through its destructor. LastMade and Remember stand apart and keep the date of the last copy in
 * an ini file; Run does not call Remember, so its caller must, after Run has returned.
 */
#include "desk/Backup.h"

#include "controls/Clock.h"
#include "database/engine/Error.h"
#include "database/engine/sqlite/SqliteEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desk {

namespace {

// The texts' context, named as lupdate reads it also where it cannot tell the scope.
struct BackupTexts {
    Q_DECLARE_TR_FUNCTIONS(BackupTexts)
};

const char kIni[] = "Projekat.ini";
const char kLastKey[] = "Rezervna_Kopija/Poslednja";
const char kWhereKey[] = "Rezervna_Kopija/Mesto";

db::Error exists(const QString& dest) {
    return db::Error(BackupTexts::tr("Rezervna kopija nije napravljena: %1 već postoji, a postojeća "
                                     "datoteka se nikad ne zamenjuje. Izaberite drugo ime.")
                         .arg(QDir::toNativeSeparators(dest)));
}

// The reason of a failed write of the copy, in the words of the system's own error.
db::Error writeFailed(int systemErrno, const QString& detail) {
    if (systemErrno == ENOSPC || systemErrno == EFBIG || systemErrno == EDQUOT)
        return db::Error(BackupTexts::tr("Rezervna kopija nije napravljena: na disku nema mesta za nju (%1).").arg(detail),
                         db::ErrorKind::DiskFull);
    if (systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS)
        return db::Error(BackupTexts::tr("Rezervna kopija nije napravljena: u tu fasciklu se ne može pisati (%1).").arg(detail),
                         db::ErrorKind::ReadOnly);
    return db::Error(BackupTexts::tr("Rezervna kopija nije napravljena: %1.").arg(detail), db::ErrorKind::Io);
}

// With no connection (to is null, as after the close in Run) the text comes from the code alone.
// SQLITE_FULL is tested before the system errno. The low byte is compared because Run opens the
// scratch file with extended codes: SQLITE_IOERR_WRITE is 778, and 778 & 0xff is 10, SQLITE_IOERR.
db::Error engineFailed(sqlite3* to, int rc) {
    const int sys = to ? sqlite3_system_errno(to) : 0;
    const QString text = QString::fromUtf8(to ? sqlite3_errmsg(to) : sqlite3_errstr(rc));
    if ((rc & 0xff) == SQLITE_FULL) return writeFailed(ENOSPC, text);
    if (sys != 0) return writeFailed(sys, QStringLiteral("%1: %2").arg(text, QString::fromLocal8Bit(std::strerror(sys))));
    return writeFailed(0, text);
}

// The scratch file beside the destination, removed with its journal unless it became the copy.
struct Scratch {
    // The mkstemp template at first, then the real name. Empty means there is nothing to remove:
    // Run empties it when mkstemp failed or when the file was renamed into place.
    QByteArray path;
    sqlite3* db = nullptr;
    ~Scratch() {
        if (db) sqlite3_close_v2(db);
        if (!path.isEmpty()) {
            ::unlink(path.constData());
            ::unlink((path + "-journal").constData());
        }
    }
};

bool syncPath(const QByteArray& path, int flags) {
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

}  // namespace

Backup::Backup(QString source, QString destination) : source_(std::move(source)), destination_(std::move(destination)) {}

void Backup::Run() {
    const QString dest = QFileInfo(destination_).absoluteFilePath();
    const QByteArray destName = QFile::encodeName(dest);
    struct stat st {};
    // lstat does not follow links, so even a dangling symbolic link counts as taken. This look
    // only spares a useless copy; the link at the end decides.
    if (::lstat(destName.constData(), &st) == 0) throw exists(dest);
    const QString folder = QFileInfo(dest).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw db::Error(BackupTexts::tr("Rezervna kopija nije napravljena: fascikla %1 ne postoji.").arg(QDir::toNativeSeparators(folder)));

    std::unique_ptr<db::engine::Session> session = sqlite::Connect(QFileInfo(source_).absoluteFilePath(), busyTimeoutMs_);
    sqlite3* from = static_cast<sqlite::Database&>(*session).get();

    Scratch scratch;
    // Beside the destination, because link and rename cannot cross file systems.
    scratch.path = destName + ".XXXXXX";
    const int fd = ::mkstemp(scratch.path.data());
    if (fd < 0) {
        const int e = errno;
        // No file was made, so the destructor must not unlink the name left in the template.
        scratch.path.clear();
        throw writeFailed(e, QString::fromLocal8Bit(std::strerror(e)));
    }
    ::close(fd);
    int rc = sqlite3_open_v2(scratch.path.constData(), &scratch.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) throw engineFailed(scratch.db, rc);
    // A failed copy is thrown away whole, so the scratch file needs no journal of its own.
    sqlite3_exec(scratch.db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);

    sqlite3_backup* copy = sqlite3_backup_init(scratch.db, "main", from, "main");
    if (!copy) throw engineFailed(scratch.db, sqlite3_extended_errcode(scratch.db));
    int pages = stepPages_;
    std::int64_t lastDone = 0;
    int waited = 0;
    restarts_ = 0;
    for (;;) {
        rc = sqlite3_backup_step(copy, pages);
        if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            waited = 0;
            const std::int64_t total = sqlite3_backup_pagecount(copy);
            // With 256 pages a step, a file of 1000 pages ends its steps at 256, 512, 768 and
            // 1000. If it changes after 512, the next step ends at 256 again, which is not past
            // 512 and counts as a restart.
            const std::int64_t done = total - sqlite3_backup_remaining(copy);
            // Each step copies pages; one that ends no further on started over.
            if (done <= lastDone) ++restarts_;
            lastDone = done;
            // A file that keeps changing is copied in one step from here on: the desks'
            // stores then wait for that step, as they wait for any reader.
            if (restarts_ >= 3) pages = -1;
            if (rc == SQLITE_DONE) break;
            if (progress_ && !progress_(done, total)) {
                sqlite3_backup_finish(copy);
                throw db::Error(BackupTexts::tr("Rezervna kopija je otkazana; ništa nije napisano."));
            }
            continue;
        }
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
            // A store elsewhere holds the file; its end is waited for, within the limit.
            waited += 10;
            // waited goes back to 0 after a step that succeeds, so the limit holds for one wait
            // and not for the whole copy: 5000 ms allows 500 sleeps in a row.
            if (waited <= busyTimeoutMs_) {
                sqlite3_sleep(10);
                continue;
            }
            sqlite3_backup_finish(copy);
            throw db::Error(BackupTexts::tr("Rezervna kopija nije napravljena: baza je predugo zauzeta drugim programom. Pokušajte ponovo."),
                            db::ErrorKind::Busy);
        }
        sqlite3_backup_finish(copy);
        // These codes are put down to the source and worded by the engine layer; the rest are
        // reported as failures to write the scratch file.
        if ((rc & 0xff) == SQLITE_NOMEM || (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
            throw sqlite::MakeError(from, rc);
        throw engineFailed(scratch.db, rc);
    }
    rc = sqlite3_backup_finish(copy);
    if (rc != SQLITE_OK) throw engineFailed(scratch.db, rc);
    session.reset();

    // The copy is checked as the file it now is before anyone is told it is there.
    {
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(scratch.db, "PRAGMA integrity_check", -1, &check, nullptr);
        QStringList problems;
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(check)) == SQLITE_ROW)
                problems << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
        }
        sqlite3_finalize(check);
        if (rc != SQLITE_DONE) throw engineFailed(scratch.db, sqlite3_extended_errcode(scratch.db));
        // A sound file gives exactly one row, ok. Anything else fails, an empty result included,
        // and the first three rows go into the message.
        if (problems != QStringList{QStringLiteral("ok")})
            throw db::Error(BackupTexts::tr("Rezervna kopija nije napravljena: provera kopije nije prošla (%1).")
                                .arg(problems.mid(0, 3).join(QLatin1String("; "))),
                            db::ErrorKind::Damaged);
    }
    rc = sqlite3_close(scratch.db);
    scratch.db = nullptr;
    if (rc != SQLITE_OK) throw engineFailed(nullptr, rc);
    // Needed because synchronous is OFF: without it a power cut after the link could leave the
    // destination's name on pages that had not reached the disk.
    if (!syncPath(scratch.path, O_RDONLY)) {
        const int e = errno;
        throw writeFailed(e, QString::fromLocal8Bit(std::strerror(e)));
    }
    // A new name for the finished copy, never taking one that exists (made meanwhile).
    if (::link(scratch.path.constData(), destName.constData()) != 0) {
        const int e = errno;
        if (e == EEXIST) throw exists(dest);
        if (e != EPERM && e != ENOTSUP && e != ENOSYS)
            throw writeFailed(e, QString::fromLocal8Bit(std::strerror(e)));
        // A file system without hard links (a memory stick's FAT).
        if (::renameat2(AT_FDCWD, scratch.path.constData(), AT_FDCWD, destName.constData(), RENAME_NOREPLACE) != 0) {
            const int r = errno;
            if (r == EEXIST) throw exists(dest);
            throw writeFailed(r, QString::fromLocal8Bit(std::strerror(r)));
        }
        // The scratch name is gone after a rename. After a link the path stays set, and the
        // destructor removes that second name while the destination keeps the file.
        scratch.path.clear();
    }
    // Syncing the file covers its contents but not its new name, which lives in the folder.
    syncPath(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
}

QString Backup::ServerMessage(const QString& where) {
    return BackupTexts::tr("Baza je na serveru (%1): rezervnu kopiju pravi server. Vlasnik baze je pravi alatom pg_dump, na primer "
                           "„pg_dump -Fc -f biblioteka.dump …“; ovde ništa nije napisano.")
        .arg(where);
}

// A missing file or key gives an empty text and so an invalid date, which Overdue counts as
// overdue.
QDate Backup::LastMade(const QString& databasePath) {
    const QSettings ini(QFileInfo(databasePath).absoluteDir().filePath(QLatin1String(kIni)), QSettings::IniFormat);
    return QDate::fromString(ini.value(QLatin1String(kLastKey)).toString(), Qt::ISODate);
}

void Backup::Remember(const QString& databasePath, const QString& destination) {
    QSettings ini(QFileInfo(databasePath).absoluteDir().filePath(QLatin1String(kIni)), QSettings::IniFormat);
    ini.setValue(QLatin1String(kLastKey), ui::Today().toString(Qt::ISODate));
    ini.setValue(QLatin1String(kWhereKey), QFileInfo(destination).absoluteFilePath());
    // QSettings may put off writing; sync makes it happen now, so that status can tell of a
    // failure.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw db::Error(BackupTexts::tr("Kopija je napravljena, ali se datum kopije ne može zapisati u %1.").arg(ini.fileName()));
}

}  // namespace desk
