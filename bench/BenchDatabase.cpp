/*
 * Fills an SQLite file with rows computed from their row numbers, so the same schema and sizes
 * give the same rows. CachedBenchDatabase derives a file name, returns at once when that file
 * exists, and otherwise has MakeBenchDatabase write a temporary one that it then renames. Failed
 * opens and statements end the process through fail. The other functions stand apart: they take
 * options out of argv and compute figures for the report.
 */
#include "bench/BenchDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {

namespace {

// A null db means no connection is involved, and the message then ends without SQLite's text.
// Callers rely on this not returning and carry on without error checks.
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
    // An INSERT without rows to return succeeds with SQLITE_DONE. The reset readies the statement
    // for the next row but keeps its bindings, so the loops bind each column again, NULL included.
    if (sqlite3_step(st) != SQLITE_DONE) fail(db, "insert");
    sqlite3_reset(st);
}

void bindText(sqlite3_stmt* st, int index, const std::string& s) {
    // SQLITE_TRANSIENT has SQLite copy the bytes, since callers pass temporaries that are gone
    // before step runs.
    sqlite3_bind_text(st, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

QByteArray readSchema() {
    QFile schemaFile(QStringLiteral(PROJEKAT_SCHEMA_FILE));
    if (!schemaFile.open(QIODevice::ReadOnly)) fail(nullptr, "cannot read the schema");
    return schemaFile.readAll();
}

std::string isoDate(int dayNumber) {
    // Days from 1.1.2020, spread over five years of 12 months of 28 days: always valid.
    char buf[16];
    // 336 is 12 * 28. Day 400 gives year 2020 + 1, month 1 + 14 % 12 = 3 and day 1 + 8, so
    // 2021-03-09; from day 1680 the dates repeat.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", 2020 + dayNumber / 336 % 5, 1 + dayNumber / 28 % 12,
                  1 + dayNumber % 28);
    return buf;
}

}  // namespace

void MakeBenchDatabase(const QString& path, const Sizes& sizes) {
    const QByteArray schema = readSchema();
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
        // Scatters loans over the members: with 20000 members, loan 3 gets 1 + 23757 % 20000 =
        // 3758. The product leaves the int range past about 271,000 loans, hence long long;
        // members must not be zero.
        sqlite3_bind_int(loan, 2, 1 + static_cast<int>((static_cast<long long>(i) * 7919) % sizes.members));
        bindText(loan, 3, isoDate(i));
        step(db, loan);
        for (int k = 0; k < sizes.itemsPerLoan; ++k) {
            // Distinct titles within a loan: the offsets differ modulo the title count.
            const long long t = (static_cast<long long>(i) * 31 + static_cast<long long>(k) * 17011) % sizes.titles;
            sqlite3_bind_int(item, 1, i);
            sqlite3_bind_int(item, 2, 1 + static_cast<int>(t));
            // One of three consecutive items gets NULL: for loan 1, k = 0 and 1 get 2020-01-16 and
            // k = 2 gets NULL.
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

QString CachedBenchDatabase(const Sizes& sizes) {
    // Bump when the generator writes different rows for the same sizes.
    constexpr int kGeneratorRevision = 1;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(readSchema());
    hash.addData(QByteArray::number(kGeneratorRevision));
    const QString name = QStringLiteral("bench-%1-%2-%3-%4-%5.mdb")
                             .arg(sizes.loans)
                             .arg(sizes.members)
                             .arg(sizes.titles)
                             .arg(sizes.itemsPerLoan)
                             .arg(QString::fromLatin1(hash.result().toHex().left(8)));
    const QDir dir(QStringLiteral(PROJEKAT_BENCH_DATA_DIR));
    const QString path = dir.filePath(name);
    if (QFile::exists(path)) return path;
    if (!dir.mkpath(QStringLiteral("."))) fail(nullptr, "cannot make the data folder");
    // Made under another name and renamed when complete: an interrupted run leaves no
    // half-filled file to be taken for a finished one.
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    std::printf("Generating %s (once) ...\n", qPrintable(path));
    std::fflush(stdout);
    MakeBenchDatabase(part, sizes);
    if (!QFile::rename(part, path)) fail(nullptr, "cannot rename the generated file");
    return path;
}

QString TakeArgument(int& argc, char** argv, const char* name) {
    // The "=" is part of the match, so asking for first-open leaves --first-open-samples=7 alone.
    const std::string prefix = std::string("--") + name + "=";
    QString value;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        // Matches are dropped and the rest moved down: {prog, --loans=50, -v} becomes {prog, -v}
        // with argc 2. Of a repeated option the last value wins.
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            value = QString::fromLocal8Bit(argv[i] + prefix.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return value;
}

int TakeLoansArgument(int& argc, char** argv, int fallback) {
    const QString text = TakeArgument(argc, argv, "loans");
    if (text.isEmpty()) return fallback;
    bool ok = false;
    const int loans = text.toInt(&ok);
    // Sizes::ForLoans turns 10 loans into 2 members and 5 titles; under 5 loans there would be no
    // members, and the generator takes a remainder by their count.
    if (!ok || loans < 10) {
        std::fprintf(stderr, "--loans wants a whole number of at least 10, not \"%s\"\n", qPrintable(text));
        std::exit(2);
    }
    return loans;
}

QString LoadAverages() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3) return QStringLiteral("unknown");
    return QStringLiteral("%1 %2 %3").arg(load[0], 0, 'f', 2).arg(load[1], 0, 'f', 2).arg(load[2], 0, 'f', 2);
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    // Reorders only its own copy, so the caller's samples stay in the order SetTurnCounters pairs
    // them by. {4, 1, 3, 2} gives index 2, so 3.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace bench
