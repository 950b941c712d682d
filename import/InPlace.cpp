/*
 * Converts an old database under its own name and keeps the old file beside it. A ConversionLock
 * holds the file open and remembers its device and inode; the caller must have locked it before
 * ConvertInPlace, which compares them again around the change of names to notice a file put there
 * by another program. The new database is built under a temporary name, then swapped with the old
 * one, or moved in by link and rename where the file system has no swap. The sink is released only
 * after that, and the report is written last.
 */
#include "import/InPlace.h"

#include "database/engine/Error.h"
#include "import/SqliteSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imp {

namespace {

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// An inode number is unique only within its device, so both are compared. lstat does not follow
// links, so a link put in the file's place counts as a different file.
bool sameFile(const QString& path, dev_t dev, ino_t ino) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

db::Error replaced(const QString& path) {
    return db::Error(QCoreApplication::translate("Import", "Datoteku '%1' je zamenio drugi program; nije prebačena.").arg(path));
}

// Swaps two existing names in one step; returns 0 or the errno.
int exchange(const QString& a, const QString& b) {
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                       RENAME_EXCHANGE) == 0
               ? 0
               : errno;
}

}  // namespace

ConversionLock::ConversionLock(const QString& path) : path_(QFileInfo(path).absoluteFilePath()) {
    // O_NOFOLLOW makes a symbolic link fail here, so the lock and the later renames concern the
    // same file.
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        const int e = errno;
        // The destructor does not run when a constructor throws, so the descriptor is closed here.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        throw db::Error(QCoreApplication::translate("Import", "Datoteka '%1' ne može da se pročita: %2.").arg(path_, errnoText(e)));
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
}

ConversionLock::~ConversionLock() {
    if (fd_ >= 0) ::close(fd_);
}

// Does not wait: false when another holder has the lock or flock fails otherwise. The lock is
// advisory and stops only programs that take it too.
bool ConversionLock::TryLock() {
    if (locked_) return true;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return false;
    locked_ = true;
    return true;
}

// The descriptor stays open, so StillNamed keeps working after unlocking.
void ConversionLock::Unlock() {
    if (locked_) ::flock(fd_, LOCK_UN);
    locked_ = false;
}

bool ConversionLock::StillNamed() const { return sameFile(path_, dev_, ino_); }

// baza.mdb gives baza.jet.mdb, then baza.jet.1.mdb if that is taken; a name without a suffix gives
// baza.jet.
QString KeptName(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    return FreeName(info.absolutePath(), info.completeBaseName() + QStringLiteral(".jet"),
                    suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

Conversion ConvertInPlace(const ConversionLock& lock, const Options& options) {
    const QString& path = lock.Path();
    if (!lock.Locked() || !lock.StillNamed()) throw replaced(path);
    SqliteSink sink(path);
    Conversion result;
    result.report = ReadIntoFile(path, sink, options);
    result.report.target = path;

    const QString temp = sink.TempPath();
    const QString dir = QFileInfo(path).absolutePath();
    // Swapped in one step: the name never goes missing and nothing is unlinked, so
    // whatever went wrong, both files are still there to be put back.
    int e = exchange(temp, path);
    if (e == 0) {
        // After the swap temp names whatever stood at path. Checking now leaves no gap between
        // check and swap; a stranger's file is swapped straight back.
        if (!sameFile(temp, lock.Device(), lock.Inode())) {
            exchange(temp, path);
            throw replaced(path);
        }
        // Another program may take the chosen name before the rename. RENAME_NOREPLACE then fails
        // with EEXIST and a new name is picked, up to 101 tries in all.
        for (int attempt = 0;; ++attempt) {
            result.keptAs = KeptName(path);
            if (::renameat2(AT_FDCWD, QFile::encodeName(temp).constData(), AT_FDCWD,
                            QFile::encodeName(result.keptAs).constData(), RENAME_NOREPLACE) == 0)
                break;
            e = errno;
            if (e == EEXIST && attempt < 100) continue;
            exchange(temp, path);  // the old file back under its name; the new one goes with the sink
            throw db::Error(QCoreApplication::translate("Import", "Stara datoteka ne može da se sačuva kao '%1': %2. Datoteka '%3' je "
                                                                  "ostala kakva je bila.")
                                .arg(result.keptAs, errnoText(e), path));
        }
    } else if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
        // A file system without the swap: the old file gets its second name first, so
        // that replacing the first never leaves it without one.
        for (int attempt = 0;; ++attempt) {
            result.keptAs = KeptName(path);
            // link also refuses an existing name, so the retry works as above.
            if (::link(QFile::encodeName(path).constData(), QFile::encodeName(result.keptAs).constData()) == 0) break;
            e = errno;
            if (e == EEXIST && attempt < 100) continue;
            throw db::Error(QCoreApplication::translate("Import", "Stara datoteka ne može da se sačuva kao '%1': %2. Datoteka '%3' je "
                                                                  "ostala kakva je bila.")
                                .arg(result.keptAs, errnoText(e), path));
        }
        // The link was made through the path, so it may have caught a file that replaced the
        // locked one.
        if (!sameFile(result.keptAs, lock.Device(), lock.Inode())) {
            ::unlink(QFile::encodeName(result.keptAs).constData());
            throw replaced(path);
        }
        // rename replaces the old name in one step. If it fails, the extra link is removed and the
        // old file still has its first name.
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
            e = errno;
            ::unlink(QFile::encodeName(result.keptAs).constData());
            throw db::Error(QCoreApplication::translate("Import", "Nova baza ne može da dobije ime '%1': %2. Datoteka je ostala "
                                                                  "kakva je bila.")
                                .arg(path, errnoText(e)));
        }
    } else {
        // Any other error of the swap: neither name has changed.
        throw db::Error(QCoreApplication::translate("Import", "Nova baza ne može da dobije ime '%1': %2. Datoteka je ostala "
                                                              "kakva je bila.")
                            .arg(path, errnoText(e)));
    }
    // Every throw above comes before this, while the sink still owns the temporary file.
    sink.Release();
    // The renames changed entries of the directory, so the directory is what gets synced.
    SyncPath(dir);
    result.report.keptAs = result.keptAs;
    // A report that cannot be written leaves reportPath empty and does not undo the conversion.
    result.reportPath = WriteReport(result.report);
    return result;
}

}  // namespace imp
