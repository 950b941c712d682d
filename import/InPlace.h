#pragma once
// Bringing an old file over under its own name: the desk's "Projekat.mdb" found to be
// a Jet/ACE file becomes the new database, and the old one is kept beside it. Under the
// name there is at every moment either the untouched old file or the complete new one.
//
// Desks sharing the folder take turns through a lock on the old file itself, held for
// the whole conversion: the desk that waited finds the name taken by the new file and
// opens that instead of converting again. The lock lives with the old file's inode, so
// it needs no file of its own and disappears with the process holding it.

#include "import/Importer.h"

#include <QString>

#include <sys/types.h>

namespace imp {

class ConversionLock {
public:
    // Opens the file at path for the lock; throws db::Error when it cannot be read.
    explicit ConversionLock(const QString& path);
    ~ConversionLock();
    ConversionLock(const ConversionLock&) = delete;
    ConversionLock& operator=(const ConversionLock&) = delete;

    // Takes the lock if no other desk holds it; never waits.
    bool TryLock();
    void Unlock();
    bool Locked() const { return locked_; }
    // Whether the name still names the file opened here (no other desk converted it).
    bool StillNamed() const;
    const QString& Path() const { return path_; }
    dev_t Device() const { return dev_; }
    ino_t Inode() const { return ino_; }

private:
    QString path_;
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool locked_ = false;
};

struct Conversion {
    Report report;
    QString keptAs;      // where the old file is now
    QString reportPath;  // the report beside the new file; empty when it could not be kept
};

// Where the old file at path will be kept: "Projekat.jet.mdb", else "Projekat.jet.1.mdb", ...
QString KeptName(const QString& path);

// Converts the file the held lock is on; throws db::Error (CancelledError on cancel)
// with the old file under its name as it was and nothing new left behind.
Conversion ConvertInPlace(const ConversionLock& lock, const Options& options);

}  // namespace imp
