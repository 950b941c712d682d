#include "bench/BenchDatabase.h"

#include <QFile>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

namespace {

[[noreturn]] void fail(sqlite3* db, const char* what) {
    std::fprintf(stderr, "bench database: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    std::exit(1);
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) fail(db, sql);
    return st;
}

void step(sqlite3* db, sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE) fail(db, "insert");
    sqlite3_reset(st);
}

void bindText(sqlite3_stmt* st, int index, const std::string& s) {
    sqlite3_bind_text(st, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

std::string isoDate(int dayNumber) {
    // Days from 1.1.2020, spread over five years of 12 months of 28 days: always valid.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", 2020 + dayNumber / 336 % 5, 1 + dayNumber / 28 % 12,
                  1 + dayNumber % 28);
    return buf;
}

}  // namespace

void MakeBenchDatabase(const QString& path, const Sizes& sizes) {
    QFile schemaFile(QStringLiteral(PROJEKAT_SCHEMA_FILE));
    if (!schemaFile.open(QIODevice::ReadOnly)) fail(nullptr, "cannot read the schema");
    const QByteArray schema = schemaFile.readAll();

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        fail(db, "open");
    exec(db, schema.constData());
    exec(db, "PRAGMA foreign_keys = OFF; BEGIN");

    sqlite3_stmt* member = prepare(db, "INSERT INTO Clan VALUES (?, ?, ?, ?)");
    for (int i = 1; i <= sizes.members; ++i) {
        sqlite3_bind_int(member, 1, i);
        bindText(member, 2, "Ime" + std::to_string(i));
        bindText(member, 3, "Prezime" + std::to_string(i % 997));
        bindText(member, 4, "Ulica " + std::to_string(i % 301) + ", Beograd");
        step(db, member);
    }
    sqlite3_finalize(member);

    sqlite3_stmt* title = prepare(db, "INSERT INTO Naslov VALUES (?, ?, ?, ?)");
    for (int i = 1; i <= sizes.titles; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "S-%06d", i);
        sqlite3_bind_int(title, 1, i);
        bindText(title, 2, "Naslov knjige " + std::to_string(i));
        bindText(title, 3, "Autor " + std::to_string(i % 4999));
        bindText(title, 4, code);
        step(db, title);
    }
    sqlite3_finalize(title);

    sqlite3_stmt* loan = prepare(db, "INSERT INTO Revers VALUES (?, ?, ?)");
    sqlite3_stmt* item = prepare(db, "INSERT INTO Stavke_Reversa VALUES (?, ?, ?)");
    for (int i = 1; i <= sizes.loans; ++i) {
        sqlite3_bind_int(loan, 1, i);
        sqlite3_bind_int(loan, 2, 1 + static_cast<int>((static_cast<long long>(i) * 7919) % sizes.members));
        bindText(loan, 3, isoDate(i));
        step(db, loan);
        for (int k = 0; k < sizes.itemsPerLoan; ++k) {
            // Distinct titles within a loan: the offsets differ modulo the title count.
            const long long t = (static_cast<long long>(i) * 31 + static_cast<long long>(k) * 17011) % sizes.titles;
            sqlite3_bind_int(item, 1, i);
            sqlite3_bind_int(item, 2, 1 + static_cast<int>(t));
            if ((i + k) % 3 == 0)
                sqlite3_bind_null(item, 3);
            else
                bindText(item, 3, isoDate(i + 14));
            step(db, item);
        }
    }
    sqlite3_finalize(loan);
    sqlite3_finalize(item);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

}  // namespace bench
