/*
 * Builds SQLite files of generated library rows and keeps them between benchmark runs, with
 * helpers for arguments, memory, load and medians beside them. CachedBenchDatabase names a file
 * after its contents and calls MakeBenchDatabase only when that name is missing;
 * CachedDerivedDatabase copies the result and lets a callback change the copy, for which RunSql is
 * at hand. Both work under a .part name and rename last, so the final name's existence is the
 * whole test for a complete file. A failure on the way ends the process, so callers have no error
 * to handle.
 */
#include "bench/BenchDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace bench {

namespace {

// db may be null for failures outside SQLite; the message then ends after what.
[[noreturn]] void fail(sqlite3* db, const char* what) {
    std::fprintf(stderr, "bench database: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    std::exit(1);
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql);
}

// The caller owns the statement and must finalize it before the connection is closed.
sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) fail(db, sql);
    return st;
}

void step(sqlite3* db, sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE) fail(db, "insert");
    sqlite3_reset(st);
}

QByteArray readSchema() {
    QFile schemaFile(QStringLiteral(PROJEKAT_SCHEMA_FILE));
    if (!schemaFile.open(QIODevice::ReadOnly)) fail(nullptr, "cannot read the schema");
    return schemaFile.readAll();
}

}  // namespace

void MakeBenchDatabase(const QString& path, const Sizes& sizes) {
    const QByteArray schema = readSchema();
    sqlite3* db = nullptr;
    // SQLite normally hands back a handle even when opening fails, which lets fail() read the
    // reason from it.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        fail(db, "open");
    exec(db, schema.constData());
    // The rows are made by the engine itself, a recursive series per table, with the
    // secondary indexes built once at the end: ten million loans take a minute, not ten.
    // A file left half made is never used (see CachedBenchDatabase), so it needs no journal.
    exec(db, "PRAGMA foreign_keys = OFF; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
             "PRAGMA cache_size = -262144");
    std::vector<std::string> names, indexes;
    {
        // Indexes without SQL are the automatic ones behind PRIMARY KEY and UNIQUE; SQLite refuses
        // to drop those, so they stay. The texts are copied because each column pointer dies at
        // the next step, and the statement is finalized before the drops, which a pending read
        // would block.
        sqlite3_stmt* st = prepare(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
        while (sqlite3_step(st) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        }
        sqlite3_finalize(st);
    }
    for (const std::string& name : names) exec(db, ("DROP INDEX \"" + name + "\"").c_str());
    exec(db, "BEGIN");
    // The values bind by position: the first is ?1, the row count that SERIES needs, and the
    // others follow as ?2 and ?3.
    const auto fill = [&](const char* sql, std::initializer_list<int> values) {
        sqlite3_stmt* st = prepare(db, sql);
        int n = 1;
        for (int v : values) sqlite3_bind_int(st, n++, v);
        step(db, st);
        sqlite3_finalize(st);
    };
    // Days from 1.1.2020 (?d), spread over five years of 12 months of 28 days: always valid.
#define ISO_DATE(d) "printf('%04d-%02d-%02d', 2020 + (" d ") / 336 % 5, 1 + (" d ") / 28 % 12, 1 + (" d ") % 28)"
// Counts i from 1 to ?1, one output row each. ISO_DATE above works in integer division: day 400
// gives year 2020 + 1, month 1 + 14 % 12 = 3 and day 1 + 8 = 9, so 2021-03-09.
#define SERIES "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ?1) "
    // Values depend on the row number alone, so equal sizes give equal rows: member 1000 is
    // Ime1000, Prezime3, Ulica 97. The inserts name no columns and rely on the schema's column
    // order.
    fill(SERIES "INSERT INTO Clan SELECT i, 'Ime' || i, 'Prezime' || (i % 997), 'Ulica ' || (i % 301) || ', Beograd' FROM s",
         {sizes.members});
    fill(SERIES "INSERT INTO Naslov SELECT i, 'Naslov knjige ' || i, 'Autor ' || (i % 4999), printf('S-%06d', i) FROM s",
         {sizes.titles});
    // The prime 7919 scatters neighbouring loans over the members: with 20000 members, loan 3 goes
    // to 1 + 23757 % 20000 = 3758.
    fill(SERIES "INSERT INTO Revers SELECT i, 1 + (i * 7919) % ?2, " ISO_DATE("i") " FROM s", {sizes.loans, sizes.members});
    // Distinct titles within a loan: the offsets differ modulo the title count. Loan by
    // loan, as a desk stores them.
    fill(SERIES ", k(k) AS (SELECT 0 WHERE ?2 > 0 UNION ALL SELECT k + 1 FROM k WHERE k + 1 < ?2) "
                "INSERT INTO Stavke_Reversa SELECT i, 1 + (i * 31 + k * 17011) % ?3, "
                "CASE WHEN (i + k) % 3 = 0 THEN NULL ELSE " ISO_DATE("i + 14") " END FROM s CROSS JOIN k",
         {sizes.loans, sizes.itemsPerLoan, sizes.titles});
#undef SERIES
#undef ISO_DATE
    for (const std::string& sql : indexes) exec(db, sql.c_str());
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
    // MakeBenchDatabase would open a leftover file and add to it, so it has to go first.
    QFile::remove(part);
    std::printf("Generating %s (once) ...\n", qPrintable(path));
    std::fflush(stdout);
    MakeBenchDatabase(part, sizes);
    // QFile::rename does not replace an existing file, so it also fails if another run has
    // finished the same one meanwhile.
    if (!QFile::rename(part, path)) fail(nullptr, "cannot rename the generated file");
    return path;
}

// The file name carries only name and the loan count, so a change that does different work needs a
// different name.
QString CachedDerivedDatabase(const Sizes& sizes, const QString& name, const std::function<void(const QString&)>& change) {
    const QString plain = CachedBenchDatabase(sizes);
    const QString path = QFileInfo(plain).absolutePath() + QStringLiteral("/%1-%2.mdb").arg(name).arg(sizes.loans);
    if (QFile::exists(path)) return path;
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(plain, part)) fail(nullptr, "cannot copy the benchmark's file");
    // The copy takes over the plain file's permissions; change() must be able to write to it even
    // if that one is read-only.
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
    change(part);
    if (!QFile::rename(part, path)) fail(nullptr, "cannot rename the derived file");
    return path;
}

// A failing statement exits before COMMIT, so none of the statements' changes are kept.
void RunSql(const QString& path, std::initializer_list<const char*> statements) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) fail(db, "cannot open the derived file");
    std::vector<const char*> all{"BEGIN"};
    all.insert(all.end(), statements);
    all.push_back("COMMIT");
    all.push_back("ANALYZE");
    for (const char* sql : all) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, error);
            std::exit(1);
        }
    }
    sqlite3_close(db);
}

// Closes the gaps in argv in place and shortens argc, keeping argv[0] and the closing null. The
// prefix includes the equals sign, so "first-open" does not catch --first-open-samples=7. When an
// option is repeated the last one wins, and an empty value looks the same as an absent one.
QString TakeArgument(int& argc, char** argv, const char* name) {
    const std::string prefix = std::string("--") + name + "=";
    QString value;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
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
    // At 10 loans Sizes::ForLoans still gives 2 members and 5 titles, so the generator's modulus
    // is never zero.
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

namespace {

// Picks the number from a line such as "VmRSS:  20480 kB", giving 20480 / 1024 = 20. The colon
// keeps a key from matching a longer one.
double statusMb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (QByteArray line; !(line = status.readLine()).isEmpty();)
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

}  // namespace

double PeakResidentMb() { return statusMb("VmHWM"); }

double ResidentMb() { return statusMb("VmRSS"); }

bool ResetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 here makes Linux set VmHWM back to the present resident size.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

std::size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    // Large blocks are mapped outside the arenas and counted only in hblkhd, hence the sum.
    return m.uordblks + m.hblkhd;
}

// Takes a copy because nth_element reorders it. For {4, 1, 3, 2} the middle index is 2, which
// gives 3.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace bench
