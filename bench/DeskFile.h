#pragma once
// The desk's file in the current folder opened twice: through the program's connection,
// and as a bare SQLite handle for the C API reference, opened as the data layer opens it
// (no mutex) and waiting for a writer as it does.

#include "database/Connection.h"

#include <QString>

#include <sqlite3.h>

namespace bench {

struct DeskFile {
    db::Connection conn;
    sqlite3* raw = nullptr;
    DeskFile() {
        conn.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Projekat.mdb"));
        conn.Open();
        sqlite3_open_v2("Projekat.mdb", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(raw, 5000);
    }
    ~DeskFile() { sqlite3_close(raw); }
    DeskFile(const DeskFile&) = delete;
    DeskFile& operator=(const DeskFile&) = delete;
};

}  // namespace bench
