// bench_desk [--loans=N] [--samples=S]: the desk window's work on the file.
//
// N loans (1,000,000 unless given; members N/5, titles N/2, 3 items a loan), upgraded for
// the desk, every card numbered, the items of one loan in sixty still out. Made once per
// size in the build tree.
//
// - The upgrade of a fresh copy of the plain file: the copy beside it and the additions, in
//   seconds, with the process's peak memory (nothing is read into memory whole).
// - A scan answered at the issue tab (the checks, the item stored, the member's items read
//   again for the panel) against the same done by hand with SQLite's C API: a prepared
//   SELECT per check (the title, its open item, the member's count, the member's late
//   items), BEGIN IMMEDIATE, the INSERT, COMMIT, and the panel's SELECT.
// - A return scan against BEGIN IMMEDIATE, the SELECT that shows who had it, the indexed
//   UPDATE and COMMIT.
// - The member search of a keystroke against one prefix SELECT with LIMIT 50 on the
//   folded surnames' index.
// Sides take turns (bench::TakeTurns); figures are medians of S samples (200 unless given).

#include "bench/BenchDatabase.h"
#include "bench/BenchReport.h"
#include "bench/DeskData.h"
#include "bench/DeskFile.h"
#include "database/Connection.h"
#include "database/DeskSchema.h"
#include "database/engine/sqlite/SqliteEngine.h"
#include "desk/Circulation.h"
#include "desk/MemberSearch.h"
#include "desk/Rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int gLoans = 1000000;
int gSamples = 200;
const QDate kToday(2025, 1, 6);
const qint64 kMember = 7;

struct Statement {
    sqlite3_stmt* st = nullptr;
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
            std::exit(1);
        }
    }
    ~Statement() { sqlite3_finalize(st); }
    Statement& Text(int i, const std::string& t) {
        sqlite3_bind_text(st, i, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Int(int i, long long v) {
        sqlite3_bind_int64(st, i, v);
        return *this;
    }
    // Steps every row, reading every column; the sum keeps the reads.
    long long Rows() {
        long long sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c) sum += sqlite3_column_bytes(st, c) + 1;
        sqlite3_reset(st);
        return sum;
    }
};

struct Fixture : bench::DeskFile {
    // Codes of titles with an open item (out) or none (free).
    std::vector<std::pair<long long, std::string>> Titles(bool out, int count) {
        Statement q(raw, std::string("SELECT n.ID, n.Sifra_Naslova FROM Naslov n WHERE ") + (out ? "" : "NOT ") +
                             "EXISTS (SELECT 1 FROM Stavke_Reversa s WHERE s.ID_Naslova = n.ID AND s.Datum_Vracanja IS NULL) "
                             "ORDER BY n.ID LIMIT ?");
        q.Int(1, count);
        std::vector<std::pair<long long, std::string>> codes;
        while (sqlite3_step(q.st) == SQLITE_ROW)
            codes.emplace_back(sqlite3_column_int64(q.st, 0), reinterpret_cast<const char*>(sqlite3_column_text(q.st, 1)));
        sqlite3_reset(q.st);
        return codes;
    }
};

const char kOpenItem[] =
    "SELECT s.ID_Reversa, r.ID_Clana, r.Datum, s.Datum_Dospeca, c.Ime, c.Prezime FROM Stavke_Reversa s "
    "JOIN Revers r ON r.ID = s.ID_Reversa LEFT JOIN Clan c ON c.ID = r.ID_Clana "
    "WHERE s.ID_Naslova = ? AND s.Datum_Vracanja IS NULL";
const char kMemberItems[] =
    "SELECT s.ID_Reversa, s.ID_Naslova, r.Datum, s.Datum_Dospeca, s.Broj_Produzenja, n.Sifra_Naslova, n.Naziv, n.Ime_Autora "
    "FROM Revers r JOIN Stavke_Reversa s ON s.ID_Reversa = r.ID LEFT JOIN Naslov n ON n.ID = s.ID_Naslova "
    "WHERE r.ID_Clana = ? AND s.Datum_Vracanja IS NULL";

void Scan(benchmark::State& state) {
    Fixture f;
    desk::Circulation c(f.conn);
    const desk::Rules rules = desk::Rules::Read(f.conn);
    const desk::Member member = *c.MemberById(kMember);
    const auto free = f.Titles(false, 2 * gSamples + 2);
    desk::Visit visit;
    // The visit's loan made beforehand, as for a visit's second item on.
    c.Issue(visit, member, *c.TitleByCode(QString::fromStdString(free[0].second)), std::nullopt, rules, kToday);
    size_t next = 1;
    Statement title(f.raw, "SELECT ID, Naziv, Ime_Autora FROM Naslov WHERE Sifra_Naslova = ?");
    Statement open(f.raw, kOpenItem);
    Statement count(f.raw,
                    "SELECT count(*) FROM Revers r JOIN Stavke_Reversa s ON s.ID_Reversa = r.ID "
                    "WHERE r.ID_Clana = ? AND s.Datum_Vracanja IS NULL");
    Statement late(f.raw,
                   "SELECT n.Naziv, s.Datum_Dospeca FROM Revers r JOIN Stavke_Reversa s ON s.ID_Reversa = r.ID "
                   "LEFT JOIN Naslov n ON n.ID = s.ID_Naslova WHERE r.ID_Clana = ? AND s.Datum_Vracanja IS NULL "
                   "AND s.Datum_Dospeca < ?");
    Statement begin(f.raw, "BEGIN IMMEDIATE"), commit(f.raw, "COMMIT");
    Statement insert(f.raw,
                     "INSERT INTO Stavke_Reversa (ID_Reversa, ID_Naslova, Datum_Dospeca, Broj_Produzenja) VALUES (?, ?, ?, 0)");
    Statement panel(f.raw, kMemberItems);
    Statement giveBack(f.raw, "UPDATE Stavke_Reversa SET Datum_Vracanja = ? WHERE ID_Naslova = ? AND Datum_Vracanja IS NULL");
    const std::string today = kToday.toString(Qt::ISODate).toStdString();
    long long lastTitle = 0;
    const auto returnLast = [&] { giveBack.Text(1, today).Int(2, lastTitle).Rows(); };
    std::vector<bench::Side> sides;
    sides.push_back(bench::DeskScan(c, member, visit, rules, kToday, free, next, lastTitle, returnLast));
    sides.push_back({"CApi",
                     [&] {
                         const auto& [id, code] = free.at(next++);
                         lastTitle = id;
                         long long sum = title.Text(1, code).Rows();
                         sum += open.Int(1, id).Rows();
                         sum += count.Int(1, kMember).Rows();
                         sum += late.Int(1, kMember).Text(2, today).Rows();
                         begin.Rows();
                         sum += insert.Int(1, visit.loan).Int(2, id).Text(3, "2025-01-20").Rows();
                         commit.Rows();
                         return sum + panel.Int(1, kMember).Rows();
                     },
                     returnLast});
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_ms", 1e3, {{"Desk", "CApi"}});
}

void Return(benchmark::State& state) {
    Fixture f;
    desk::Circulation c(f.conn);
    const auto out = f.Titles(true, 2 * gSamples + 2);
    size_t next = 0;
    Statement begin(f.raw, "BEGIN IMMEDIATE"), commit(f.raw, "COMMIT");
    Statement who(f.raw, kOpenItem);
    Statement back(f.raw, "UPDATE Stavke_Reversa SET Datum_Vracanja = ? WHERE ID_Naslova = ? AND Datum_Vracanja IS NULL");
    Statement reopen(f.raw, "UPDATE Stavke_Reversa SET Datum_Vracanja = NULL WHERE ID_Naslova = ? AND Datum_Vracanja = ?");
    const std::string today = kToday.toString(Qt::ISODate).toStdString();
    long long lastTitle = 0;
    const auto outAgain = [&] { reopen.Int(1, lastTitle).Text(2, today).Rows(); };
    std::vector<bench::Side> sides;
    sides.push_back(bench::DeskReturn(c, kToday, out, next, lastTitle, outAgain));
    sides.push_back({"CApi",
                     [&] {
                         const auto& [id, code] = out.at(next++);
                         lastTitle = id;
                         begin.Rows();
                         const long long sum = who.Int(1, id).Rows();
                         back.Text(1, today).Int(2, id).Rows();
                         commit.Rows();
                         return sum;
                     },
                     outAgain});
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_ms", 1e3, {{"Desk", "CApi"}});
}

void search(benchmark::State& state, const QStringList& typed) {
    Fixture f;
    desk::MemberSearch search(&f.conn);
    const QByteArray folded = db::desk::FoldedSql(f.conn.Handle(), "\"Prezime\"");
    Statement prefix(f.raw, ("SELECT ID, Ime, Prezime, Broj_Karte, Adresa FROM Clan WHERE " + folded + " >= ? AND " + folded +
                             " < ? ORDER BY " + folded + ", ID LIMIT 50")
                                .toStdString());
    int k = 0;
    std::vector<bench::Side> sides;
    sides.push_back(bench::DeskSearch(search, typed, k));
    sides.push_back({"CApi", [&] {
                         const QString t = db::desk::Fold(typed[k++ % typed.size()]);
                         return prefix.Text(1, t.toStdString()).Text(2, db::desk::PrefixEnd(t).toStdString()).Rows();
                     }});
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_ms", 1e3, {{"Desk", "CApi"}});
}

// Keystrokes of a surname with its number (these members' surnames carry one, which a
// card might too, so the card is asked as well), and of letters alone.
void Search(benchmark::State& state) {
    search(state, {QStringLiteral("p"), QStringLiteral("pr"), QStringLiteral("prezime1"), QStringLiteral("prezime12"),
                   QStringLiteral("prezime123")});
}

void SearchLetters(benchmark::State& state) {
    search(state, {QStringLiteral("p"), QStringLiteral("pr"), QStringLiteral("pre"), QStringLiteral("prez"),
                   QStringLiteral("prezime")});
}

}  // namespace

int main(int argc, char** argv) {
    qunsetenv("PROJEKAT_SERVER");
    gLoans = bench::TakeLoansArgument(argc, argv, gLoans);
    const QString samples = bench::TakeArgument(argc, argv, "samples");
    if (!samples.isEmpty()) gSamples = std::max(1, samples.toInt());
    QCoreApplication app(argc, argv);
    const bench::Sizes sizes = bench::Sizes::ForLoans(gLoans);
    QTemporaryDir dir;
    // The upgrade, once, on a fresh copy of the plain file.
    double upgradeSeconds = 0;
    {
        const QString plain = dir.filePath(QStringLiteral("plain/Projekat.mdb"));
        QDir(dir.path()).mkdir(QStringLiteral("plain"));
        if (!QFile::copy(bench::CachedBenchDatabase(sizes), plain)) return 1;
        QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner);
        auto session = sqlite::Connect(plain, 5000);
        // The peak counted from here: making the benchmark's file took memory of its own.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) clear.write("5");
        clear.close();
        QElapsedTimer timer;
        timer.start();
        db::desk::BackUp(*session);
        db::desk::Upgrade(*session);
        upgradeSeconds = double(timer.nsecsElapsed()) / 1e9;
    }
    const double upgradePeak = bench::PeakResidentMb();
    QDir(dir.filePath(QStringLiteral("plain"))).removeRecursively();
    const QString path = dir.filePath(QStringLiteral("Projekat.mdb"));
    if (!QFile::copy(bench::DeskDatabase(sizes), path)) return 1;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QDir::setCurrent(dir.path());
    std::printf("%d loans, %d items, %d members; %.1f MB; load average %s\n", sizes.loans, sizes.loans * sizes.itemsPerLoan,
                sizes.members, double(QFileInfo(path).size()) / 1e6, qPrintable(bench::LoadAverages()));

    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("Scan", Scan)->Unit(ms)->Iterations(gSamples);
    benchmark::RegisterBenchmark("Return", Return)->Unit(ms)->Iterations(gSamples);
    benchmark::RegisterBenchmark("Search", Search)->Unit(ms)->Iterations(gSamples);
    benchmark::RegisterBenchmark("SearchLetters", SearchLetters)->Unit(ms)->Iterations(gSamples);
    benchmark::Initialize(&argc, argv);
    bench::Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios at %d loans (lower is better; load average now %s):\n", gLoans, qPrintable(bench::LoadAverages()));
    bench::PrintCounter(reporter, "issue scan (checks, store, panel) / C API by hand", "Scan/Desk/CApi", "<= 2");
    bench::PrintSides(reporter, "issue scan", "Scan", {"Desk", "CApi"}, "_ms", "ms, median (< 20 on the file)");
    bench::PrintCounter(reporter, "return scan / UPDATE + SELECT by hand", "Return/Desk/CApi", "<= 2");
    bench::PrintSides(reporter, "return scan", "Return", {"Desk", "CApi"}, "_ms", "ms, median");
    bench::PrintCounter(reporter, "member search per keystroke / one prefix SELECT LIMIT 50", "Search/Desk/CApi", "<= 1.5");
    bench::PrintSides(reporter, "member search", "Search", {"Desk", "CApi"}, "_ms", "ms, median");
    bench::PrintCounter(reporter, "member search, letters only / one prefix SELECT LIMIT 50", "SearchLetters/Desk/CApi", "<= 1.5");
    bench::PrintSides(reporter, "member search, letters only", "SearchLetters", {"Desk", "CApi"}, "_ms", "ms, median");
    std::printf("upgrade of the plain file (copy + additions)  %.1f s  (peak memory of the process %.0f MB)\n", upgradeSeconds,
                upgradePeak);
    return 0;
}
