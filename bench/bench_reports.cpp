// bench_reports [--loans=N] [--samples=S] [--letters=L]: the desk's reports on the file.
//
// N loans (1,000,000 unless given) with 3 items each, the desk's upgrade applied, every item
// given a due date two weeks after its loan, and the items of one loan in sixty still out (50,000
// items at a million loans, all overdue on the day measured). Made once per size in the
// build tree.
//
// - The overdue list's first screen: the window's model loading its first page (its check of
//   the file's columns included) against SQLite's C API running the same SELECT for its first
//   100 rows; a sort by the member's name against the same ORDER BY ... LIMIT 100.
// - Each of the figures against its GROUP BY run alone through the C API, and its time.
// - L reminder letters (1,000 unless given) painted into a PDF: pages per second.
// Sides take turns (bench::TakeTurns); figures are medians of S samples (9 unless given).

#include "bench/BenchDatabase.h"
#include "bench/BenchReport.h"
#include "bench/DeskFile.h"
#include "database/Connection.h"
#include "database/DeskSchema.h"
#include "database/engine/sqlite/SqliteEngine.h"
#include "desk/Letters.h"
#include "desk/OverdueModel.h"
#include "desk/Printing.h"
#include "desk/Statistics.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Main may replace these three from the command line before it makes the database and registers
// the benchmarks.
int gLoans = 1000000;
int gSamples = 9;
int gLetters = 1000;
// A fixed day keeps the number of overdue items the same whenever the benchmark runs.
const QDate kToday(2025, 1, 1);

// Leaves the program at the first error. While the database is being made, this means a
// half-filled file is never renamed to its final name.
void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error);
        std::exit(1);
    }
}

// The benchmark's file with the desk's data, kept in the build tree beside the plain one.
QString reportsDatabase(const bench::Sizes& sizes) {
    const QString plain = bench::CachedBenchDatabase(sizes);
    // A file already under this name is used as it stands. After a change to the statements below,
    // the old data would still be measured unless the name changes too.
    const QString path = QFileInfo(plain).absolutePath() + QStringLiteral("/reports-v1-%1.mdb").arg(sizes.loans);
    if (QFileInfo::exists(path)) return path;
    // The work is done under a temporary name and renamed at the end, so the final name only ever
    // stands for a finished file. A leftover from a broken run is removed first.
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(plain, part)) std::exit(1);
    // QFile::copy carries the source's permissions over, so a read-only original would give a copy
    // that can't be updated.
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
    {
        // The block ends the session before the second connection below starts writing to the same
        // file.
        auto session = sqlite::Connect(part, 5000);
        db::desk::Upgrade(*session);
    }
    sqlite3* db = nullptr;
    sqlite3_open(part.toUtf8().constData(), &db);
    // One transaction for all the updates spares a separate commit, with its wait for the disk,
    // after each.
    exec(db, "BEGIN");
    // A loan of 10 March gets 24 March as its due date. This must run first, because the next
    // statement uses the due date as a return date.
    exec(db, "UPDATE Stavke_Reversa SET Datum_Dospeca = (SELECT date(r.Datum, '+14 days') FROM Revers r WHERE r.ID = ID_Reversa)");
    // Items of the other loans that had no return date count as returned on the day they were due;
    // existing return dates are kept.
    exec(db, "UPDATE Stavke_Reversa SET Datum_Vracanja = coalesce(Datum_Vracanja, Datum_Dospeca) WHERE ID_Reversa % 60 <> 0");
    // Loans 60, 120, 180 and so on keep their items out. With IDs from 1 to 1,000,000 that is
    // 16,666 loans of 3 items, 49,998 in all.
    exec(db, "UPDATE Stavke_Reversa SET Datum_Vracanja = NULL WHERE ID_Reversa % 60 = 0");
    // Member 42 gets card K-0000042 and telephone 011/42.
    exec(db, "UPDATE Clan SET Broj_Karte = printf('K-%07d', ID), Telefon = '011/' || (ID % 9999)");
    exec(db, "UPDATE Pravila SET Naziv_Biblioteke = 'Narodna biblioteka', Adresa_Biblioteke = 'Kralja Petra 12, Beograd'");
    exec(db, "COMMIT");
    // The statistics are stored in the file, so every copy of it gives the query planner the same
    // ones.
    exec(db, "ANALYZE");
    sqlite3_close(db);
    QFile::rename(part, path);
    return path;
}

// The C API's side: a statement prepared and stepped as a careful hand would, reading
// every column of each row.
long long capi(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts, const std::vector<long long>& ints) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
        std::exit(1);
    }
    int n = 0;
    // Texts take the first placeholders and integers the ones after them, so {a, b} and {20} fill
    // 1, 2 and 3. SQLITE_STATIC makes no copy, which is fine as the caller's strings outlive the
    // statement.
    for (const std::string& t : texts) sqlite3_bind_text(st, ++n, t.c_str(), -1, SQLITE_STATIC);
    for (long long i : ints) sqlite3_bind_int64(st, ++n, i);
    long long sum = 0;
    // Asking for the byte length makes SQLite fetch each value, turning numbers into text. The
    // added one counts nulls and empty texts too: a row of null and 'abc' gives 1 + 4 = 5.
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c) sum += sqlite3_column_bytes(st, c) + 1;
    sqlite3_finalize(st);
    return sum;
}

using Fixture = bench::DeskFile;

std::string cutoff() { return kToday.toString(Qt::ISODate).toStdString(); }

// Both sides run the same SQL, since the C API gets its text from the list's own PageSql. The
// model sides return their row counts, the others the bytes read.
void Overdue(benchmark::State& state) {
    Fixture f;
    desk::OverdueFilter byDays, byMember;
    byMember.sort = desk::OverdueColumn::Member;
    // Ascending, to match the Qt::AscendingOrder that ModelSort asks for; otherwise the pair would
    // compare different orders.
    byMember.descending = false;
    desk::OverdueList list(f.conn.Handle(), kToday, desk::OverdueList::Inspect(f.conn.Handle()));
    const std::string firstSql = list.PageSql(byDays), memberSql = list.PageSql(byMember);
    desk::OverdueModel sorted(f.conn);
    sorted.Load(byDays, kToday);
    std::vector<bench::Side> sides;
    sides.push_back({"Model", [&] {
                         // A new model for every sample, so nothing read by the sample before can
                         // shorten this one.
                         desk::OverdueModel model(f.conn);
                         model.Load(byDays, kToday);
                         return static_cast<long long>(model.rowCount());
                     }});
    sides.push_back({"CApi", [&] { return capi(f.raw, firstSql, {cutoff()}, {100, 0}); }});
    sides.push_back({"ModelSort", [&] {
                         sorted.sort(int(desk::OverdueColumn::Member), Qt::AscendingOrder);
                         // The step after each sample loads the list by days again, so every sort
                         // starts from the same state and the reload isn't timed.
                         return static_cast<long long>(sorted.rowCount());
                     },
                     [&] { sorted.Load(byDays, kToday); }});
    sides.push_back({"CApiSort", [&] { return capi(f.raw, memberSql, {cutoff()}, {100, 0}); }});
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_ms", 1e3, {{"Model", "CApi"}, {"ModelSort", "CApiSort"}});
    // Reads the whole overdue list, so it comes after the timing.
    state.counters["overdue_items"] = static_cast<double>(list.All(byDays).size());
}

// Pairs each figure with its own query, taken from the same Statistics object, so a change to a
// query reaches both sides.
void Figures(benchmark::State& state) {
    Fixture f;
    desk::Statistics stats(f.conn.Handle());
    const QDate from(2023, 1, 1), to(2023, 12, 31);
    // The raw queries take the day after the period as their end, where the methods take its last
    // day: 2024-01-01 against 31 December 2023.
    const std::string a = "2023-01-01", b = "2024-01-01";
    // For 1 January 2025 these are 2024-12-25 and 2024-12-02.
    const std::string week = kToday.addDays(-7).toString(Qt::ISODate).toStdString(),
                      month = kToday.addDays(-30).toString(Qt::ISODate).toStdString();
    std::vector<bench::Side> sides;
    sides.push_back({"Months", [&] { return stats.LoansPerMonth(2023).loans[0]; }});
    sides.push_back({"MonthsSql", [&] { return capi(f.raw, stats.MonthsSql(), {a, b}, {}); }});
    sides.push_back({"Most", [&] { return static_cast<long long>(stats.MostLent(from, to, 20).size()); }});
    sides.push_back({"MostSql", [&] { return capi(f.raw, stats.MostSql(), {a, b}, {20}); }});
    sides.push_back({"Least", [&] { return static_cast<long long>(stats.LeastLent(from, to, 20).size()); }});
    sides.push_back({"LeastSql", [&] { return capi(f.raw, stats.LeastSql(), {a, b}, {20}); }});
    sides.push_back({"Active", [&] { return stats.ActiveMembers(from, to); }});
    sides.push_back({"ActiveSql", [&] { return capi(f.raw, stats.ActiveSql(), {a, b}, {}); }});
    sides.push_back({"Buckets", [&] { return stats.OverdueByDays(kToday).longer; }});
    // The five values fill the placeholders in order, week and month twice each and today last.
    // This list must follow the order of the placeholders in BucketsSql.
    sides.push_back({"BucketsSql", [&] { return capi(f.raw, stats.BucketsSql(), {week, week, month, month, cutoff()}, {}); }});
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_ms", 1e3,
                           {{"Months", "MonthsSql"}, {"Most", "MostSql"}, {"Least", "LeastSql"}, {"Active", "ActiveSql"},
                            {"Buckets", "BucketsSql"}});
}

void Letters(benchmark::State& state) {
    Fixture f;
    std::vector<desk::Letter> letters = desk::MakeLetters(f.conn.Handle(), kToday, {});
    // Only ever shortens the list; with fewer overdue members than asked for, the letters counter
    // shows the real number.
    if (letters.size() > size_t(gLetters)) letters.resize(size_t(gLetters));
    const desk::Library library = desk::Library::Read(f.conn.Handle());
    QTemporaryDir dir;
    int pages = 0;
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        // The time covers laying out the documents and writing the PDF, while finding the overdue
        // items and making the letters is done beforehand.
        t.start();
        const QString path = dir.filePath(QStringLiteral("opomene.pdf"));
        QFile::remove(path);
        pages = desk::WritePdf(path, desk::LetterPage(), desk::LetterDocuments(library, letters), true);
        seconds = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
    }
    state.counters["letters"] = double(letters.size());
    state.counters["pages"] = pages;
    // Uses the time of the last iteration, which is right because main registers a single one.
    // 1,000 pages in 4 seconds would give 250.
    state.counters["pages_per_s"] = pages / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    // These figures are for the file; a server named in the environment would take the tables
    // there instead.
    qunsetenv("PROJEKAT_SERVER");
    gLoans = bench::TakeLoansArgument(argc, argv, gLoans);
    const QString samples = bench::TakeArgument(argc, argv, "samples");
    if (!samples.isEmpty()) gSamples = std::max(1, samples.toInt());
    const QString letters = bench::TakeArgument(argc, argv, "letters");
    if (!letters.isEmpty()) gLetters = std::max(1, letters.toInt());
    // Qt reads the platform when the application object is made, so this must come before it.
    // Offscreen lets the program run without a display, and a platform already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bench::Sizes sizes = bench::Sizes::ForLoans(gLoans);
    const QString cached = reportsDatabase(sizes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Projekat.mdb"));
    // The benchmarks work on a copy, so nothing they write reaches the cached file that later runs
    // start from.
    if (!QFile::copy(cached, path)) return 1;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QDir::setCurrent(dir.path());
    std::printf("%d loans, %d items; %.1f MB; load average %s\n", sizes.loans, sizes.loans * sizes.itemsPerLoan,
                double(QFileInfo(path).size()) / 1e6, qPrintable(bench::LoadAverages()));

    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("Overdue", Overdue)->Unit(ms)->Iterations(gSamples);
    benchmark::RegisterBenchmark("Figures", Figures)->Unit(ms)->Iterations(gSamples);
    // Manual time makes the library use what Letters reports through SetIterationTime instead of
    // its own clock.
    benchmark::RegisterBenchmark("Letters", Letters)->Unit(ms)->UseManualTime()->Iterations(1);
    benchmark::Initialize(&argc, argv);
    bench::Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios at %d loans (lower is better; load average now %s):\n", gLoans, qPrintable(bench::LoadAverages()));
    bench::PrintCounter(reporter, "overdue items", "Overdue/overdue_items", "50,000 at 1M loans");
    // A counter's name is the benchmark, then the two sides of a pair given to SetTurnCounters;
    // renaming a side there means changing it here.
    bench::PrintCounter(reporter, "overdue list, first screen / C API first 100 rows", "Overdue/Model/CApi", "<= 1.5");
    bench::PrintCounter(reporter, "overdue list, sort by member / same ORDER BY LIMIT 100", "Overdue/ModelSort/CApiSort", "<= 2");
    bench::PrintSides(reporter, "overdue", "Overdue", {"Model", "CApi", "ModelSort", "CApiSort"}, "_ms", "ms, median");
    bench::PrintCounter(reporter, "loans per month / its GROUP BY", "Figures/Months/MonthsSql", "<= 1.5");
    bench::PrintCounter(reporter, "most lent titles / its GROUP BY", "Figures/Most/MostSql", "<= 1.5");
    bench::PrintCounter(reporter, "least lent titles / its GROUP BY", "Figures/Least/LeastSql", "<= 1.5");
    bench::PrintCounter(reporter, "active members / its query", "Figures/Active/ActiveSql", "<= 1.5");
    bench::PrintCounter(reporter, "overdue by days late / its query", "Figures/Buckets/BucketsSql", "<= 1.5");
    // Lists only the desk's own times, without those of the raw queries.
    bench::PrintSides(reporter, "figures", "Figures", {"Months", "Most", "Least", "Active", "Buckets"}, "_ms", "ms, median (< 1000)");
    bench::PrintCounter(reporter, "letters painted", "Letters/letters", "-");
    bench::PrintCounter(reporter, "letters to PDF, pages per second", "Letters/pages_per_s", "reported");
    return 0;
}
