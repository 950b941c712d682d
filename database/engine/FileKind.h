#pragma once
// What a database file is, told from its first bytes before any engine opens it: SQLite's
// own open succeeds on any file, so a missing, empty or foreign one is named here, each
// case with its own message, and nothing is written.

#include <QString>

namespace db {

enum class FileKind { Missing, Empty, SQLite, Jet, Ace, Unknown, Unreadable };

// Reads at most the first 100 bytes of the file; never creates or writes it.
FileKind ClassifyFile(const QString& path);
// Why a file of the kind cannot be opened as a database; empty for an SQLite file.
QString FileMessage(FileKind kind, const QString& path);

}  // namespace db
