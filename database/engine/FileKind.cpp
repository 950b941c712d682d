/*
 * Tells a database file's format from its leading bytes and turns each verdict into the text shown
 * to the user. ClassifyFile only reads; FileMessage takes its result and, for a Jet file alone,
 * opens the file again to name the version.
 */
#include "database/engine/FileKind.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace db {

namespace {

// The version byte of a Jet file header: 0 for Jet 3, 1 for Jet 4.
QString jetVersion(const QString& path) {
    QFile file(path);
    QByteArray head;
    // The version is at offset 0x14, so 0x15 (21) bytes are the least that hold it; a failed open
    // or a shorter file falls through to the general text.
    if (file.open(QIODevice::ReadOnly)) head = file.read(0x15);
    if (head.size() > 0x14 && head.at(0x14) == 0) return QStringLiteral("Jet 3, Microsoft Access 97");
    if (head.size() > 0x14 && head.at(0x14) == 1) return QStringLiteral("Jet 4, Microsoft Access 2000-2003");
    return QStringLiteral("Microsoft Access 97-2003");
}

}  // namespace

QString FileMessage(FileKind kind, const QString& path) {
    switch (kind) {
    case FileKind::Missing:
        return QCoreApplication::translate("Engine", "Datoteka '%1' nije pronađena.").arg(path);
    case FileKind::Empty:
        return QCoreApplication::translate("Engine", "Datoteka '%1' je prazna: nije baza podataka.").arg(path);
    case FileKind::Jet:
        // Both values go into one arg call, so a "%2" inside the path is not taken for the place
        // of the version.
        return QCoreApplication::translate("Engine", "Datoteka '%1' je baza starijeg Jet formata (%2); ovaj program ne može da je otvori.")
            .arg(path, jetVersion(path));
    case FileKind::Ace:
        return QCoreApplication::translate("Engine", "Datoteka '%1' je baza Access formata (ACCDB); ovaj program ne može da je otvori.").arg(path);
    case FileKind::Unknown:
        return QCoreApplication::translate("Engine", "Datoteka '%1' nije baza podataka.").arg(path);
    case FileKind::Unreadable:
        return QCoreApplication::translate("Engine", "Datoteka '%1' ne može da se pročita.").arg(path);
    case FileKind::SQLite:
        break;
    }
    return QString();
}


FileKind ClassifyFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return FileKind::Missing;
    if (!info.isFile()) return FileKind::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return FileKind::Unreadable;
    const QByteArray head = file.read(100);
    // Nothing read has two causes: a size of 0 is an empty file, any other a read that failed.
    if (head.isEmpty()) return file.size() == 0 ? FileKind::Empty : FileKind::Unreadable;
    // The literal's written NUL counts, so 16 bytes are compared.
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0"))) return FileKind::SQLite;
    // Jet and ACE files carry their signature at bytes 4-18.
    if (head.size() >= 19) {
        const QByteArray sig = head.mid(4, 15);
        if (sig == QByteArrayLiteral("Standard Jet DB")) return FileKind::Jet;
        if (sig == QByteArrayLiteral("Standard ACE DB")) return FileKind::Ace;
    }
    return FileKind::Unknown;
}

}  // namespace db
