// bench_desk_server [--loans=N] [--samples=S]: the desk window's scans on a database server.
//
// The server is the one PROJEKAT_TEST_SERVER names (start one with scripts/pg-server). The
// rows are bench_desk's file for N loans (100,000 unless given), copied by projekat-db
// (the desk's additions with them) into a database of the run's own, dropped at the end.
//
// - An issue scan (the checks, the item stored in a transaction that holds the title, the
//   member's items read again) against libpq by hand: a prepared SELECT per check (the
//   title, its open item, the member's count, the member's late items), BEGIN, the INSERT,
//   COMMIT and the panel's SELECT.
// - A return scan against BEGIN, the SELECT that shows who had it, the UPDATE and COMMIT.
// - The member search of a keystroke against one prefix SELECT with LIMIT 50.
// Sides take turns; figures are medians of S samples (100 unless given).

#include "bench/BenchReport.h"
#include "bench/DeskData.h"
#include "database/Connection.h"
#include "database/DeskSchema.h"
#include "desk/Circulation.h"
#include "desk/MemberSearch.h"
#include "desk/Rules.h"
#include "tests/ServerSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Main may replace both numbers from the command line, and does so before any benchmark is
// registered. Scan and Return size their lists of titles from gSamples, so it must not change once
// they run.
int gLoans = 100000;
int gSamples = 100;
const QDate kToday(2025, 1, 6);
const qint64 kMember = 7;
// Stays empty until main has copied the rows to the server. Every Fixture connects with it, so
// none may be made earlier.
std::string gConnInfo;

// A failed statement ends the whole run, so no figure is ever taken from a side that did only part
// of its work.
[[noreturn]] void die(const char* what, const char* why) {
    std::fprintf(stderr, "bench_desk_server: %s: %s\n", what, why);
    std::exit(1);
}

// libpq as a program of its own would use it: statements prepared once, values in text form.
struct Pq {
    PGconn* c;
    // Numbers the statements s1, s2 and so on. A name must be unique within its connection, since
    // PostgreSQL refuses to prepare one that is already taken.
    int made = 0;
    explicit Pq(const std::string& conninfo) : c(PQconnectdb(conninfo.c_str())) {
        // PQconnectdb hands back an object even when the connection fails, so only the status
        // tells whether it can be used.
        if (PQstatus(c) != CONNECTION_OK) die("connect", PQerrorMessage(c));
    }
    ~Pq() { PQfinish(c); }
    // The object owns its connection. A copy would lead to a second PQfinish on the same one.
    Pq(const Pq&) = delete;
    Pq& operator=(const Pq&) = delete;
    // The null parameter types leave it to the server to infer each type from the SQL, which is
    // why run can send IDs and dates as text. The returned name is what run takes.
    std::string prepare(const char* sql, int params) {
        const std::string name = "s" + std::to_string(++made);
        PGresult* r = PQprepare(c, name.c_str(), sql, params, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) die(sql, PQerrorMessage(c));
        PQclear(r);
        return name;
    }
    // Runs a prepared statement; every value of its rows read.
    long long run(const std::string& name, std::initializer_list<std::string> values) {
        std::vector<const char*> v;
        // Only pointers are kept here. They stay valid because the caller's list of strings lives
        // until run has returned.
        for (const std::string& s : values) v.push_back(s.c_str());
        PGresult* r = PQexecPrepared(c, name.c_str(), static_cast<int>(v.size()), v.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        // A SELECT ends in PGRES_TUPLES_OK, an INSERT or UPDATE without RETURNING in
        // PGRES_COMMAND_OK; both count as success.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) die(name.c_str(), PQerrorMessage(c));
        // Adds each value's length plus one, so even an empty or null value counts. A row holding
        // "12" and "abc" gives 3 + 4 = 7; a statement without rows gives 0.
        long long sum = 0;
        for (int row = 0; row < PQntuples(r); ++row)
            for (int col = 0; col < PQnfields(r); ++col) sum += PQgetlength(r, row, col) + 1;
        PQclear(r);
        return sum;
    }
    // For statements that return no rows, such as BEGIN, COMMIT and ANALYZE. A SELECT would end
    // the run here, since its status is a different one.
    void exec(const char* sql) {
        PGresult* r = PQexec(c, sql);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) die(sql, PQerrorMessage(c));
        PQclear(r);
    }
    // With out set, picks titles that have an item not yet returned, otherwise titles that have
    // none. They come as ID and code in ID order, at most count of them and fewer if the table has
    // no more.
    std::vector<std::pair<long long, std::string>> titles(bool out, int count) {
        const std::string sql = std::string("SELECT n.\"ID\", n.\"Sifra_Naslova\" FROM \"Naslov\" n WHERE ") + (out ? "" : "NOT ") +
                                "EXISTS (SELECT 1 FROM \"Stavke_Reversa\" s WHERE s.\"ID_Naslova\" = n.\"ID\" AND "
                                "s.\"Datum_Vracanja\" IS NULL) ORDER BY n.\"ID\" LIMIT " + std::to_string(count);
        PGresult* r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) die("titles", PQerrorMessage(c));
        std::vector<std::pair<long long, std::string>> codes;
        // ID and code are copied out of the result, which PQclear then frees.
        for (int row = 0; row < PQntuples(r); ++row) codes.emplace_back(std::atoll(PQgetvalue(r, row, 0)), PQgetvalue(r, row, 1));
        PQclear(r);
        return codes;
    }
};

// Two separate connections to the same database: the program's own for the desk side and plain
// libpq for the other. What one side commits, the other sees.
struct Fixture {
    db::Connection conn;
    Pq pq{gConnInfo};
    Fixture() {
        // The string names a file, but main has put the server's address in PROJEKAT_SERVER by
        // now, and that takes the tables there.
        conn.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Projekat.mdb"));
        conn.Open();
    }
};

// Finds the open item of a title, meaning one without a return date. Scan uses it as a check
// before issuing, Return to show who had the title. The LEFT JOIN keeps the item even if its
// member's row is gone.
const char kOpenItem[] =
    "SELECT s.\"ID_Reversa\", r.\"ID_Clana\", r.\"Datum\", s.\"Datum_Dospeca\", c.\"Ime\", c.\"Prezime\" FROM \"Stavke_Reversa\" s "
    "JOIN \"Revers\" r ON r.\"ID\" = s.\"ID_Reversa\" LEFT JOIN \"Clan\" c ON c.\"ID\" = r.\"ID_Clana\" "
    "WHERE s.\"ID_Naslova\" = $1 AND s.\"Datum_Vracanja\" IS NULL";

void Scan(benchmark::State& state) {
    Fixture f;
    desk::Circulation c(f.conn);
    const desk::Rules rules = desk::Rules::Read(f.conn);
    const desk::Member member = *c.MemberById(kMember);
    // Two titles for each sample, one per side, and two more: 202 for 100 samples. The first goes
    // to the issue just below.
    const auto free = f.pq.titles(false, 2 * gSamples + 2);
    desk::Visit visit;
    // An untimed first issue, so that visit.loan names a loan the LibPq side can add its items to.
    // This item is not given back between samples.
    c.Issue(visit, member, *c.TitleByCode(QString::fromStdString(free[0].second)), std::nullopt, rules, kToday);
    // Title 0 is already lent. Both sides work from this one counter, so a title used by one is
    // not handed to the other.
    size_t next = 1;
    const std::string title = f.pq.prepare("SELECT \"ID\", \"Naziv\", \"Ime_Autora\" FROM \"Naslov\" WHERE \"Sifra_Naslova\" = $1", 1);
    const std::string open = f.pq.prepare(kOpenItem, 1);
    const std::string count = f.pq.prepare(
        "SELECT count(*) FROM \"Revers\" r JOIN \"Stavke_Reversa\" s ON s.\"ID_Reversa\" = r.\"ID\" "
        "WHERE r.\"ID_Clana\" = $1 AND s.\"Datum_Vracanja\" IS NULL",
        1);
    const std::string late = f.pq.prepare(
        "SELECT n.\"Naziv\", s.\"Datum_Dospeca\" FROM \"Revers\" r JOIN \"Stavke_Reversa\" s ON s.\"ID_Reversa\" = r.\"ID\" "
        "LEFT JOIN \"Naslov\" n ON n.\"ID\" = s.\"ID_Naslova\" WHERE r.\"ID_Clana\" = $1 AND s.\"Datum_Vracanja\" IS NULL "
        "AND s.\"Datum_Dospeca\" < $2",
        2);
    const std::string insert = f.pq.prepare(
        "INSERT INTO \"Stavke_Reversa\" (\"ID_Reversa\", \"ID_Naslova\", \"Datum_Dospeca\", \"Broj_Produzenja\") "
        "VALUES ($1, $2, $3, 0)",
        3);
    const std::string panel = f.pq.prepare(
        "SELECT s.\"ID_Reversa\", s.\"ID_Naslova\", r.\"Datum\", s.\"Datum_Dospeca\", s.\"Broj_Produzenja\", "
        "n.\"Sifra_Naslova\", n.\"Naziv\", n.\"Ime_Autora\" FROM \"Revers\" r JOIN \"Stavke_Reversa\" s "
        "ON s.\"ID_Reversa\" = r.\"ID\" LEFT JOIN \"Naslov\" n ON n.\"ID\" = s.\"ID_Naslova\" "
        "WHERE r.\"ID_Clana\" = $1 AND s.\"Datum_Vracanja\" IS NULL",
        1);
    // The null test limits the update to the open item; earlier returns of the same title keep
    // their dates.
    const std::string giveBack =
        f.pq.prepare("UPDATE \"Stavke_Reversa\" SET \"Datum_Vracanja\" = $1 WHERE \"ID_Naslova\" = $2 AND \"Datum_Vracanja\" IS NULL", 2);
    const std::string today = kToday.toString(Qt::ISODate).toStdString(), m = std::to_string(kMember);
    long long lastTitle = 0;
    // Runs after a sample, outside its time, and gives back the title just issued. Without it the
    // member's items would pile up, and the count and the panel would have more to read with each
    // sample. The side must set lastTitle first.
    const auto returnLast = [&] { f.pq.run(giveBack, {today, std::to_string(lastTitle)}); };
    std::vector<bench::Side> sides;
    sides.push_back(bench::DeskScan(c, member, visit, rules, kToday, free, next, lastTitle, returnLast));
    sides.push_back({"LibPq",
                     [&] {
                         const auto& [id, code] = free.at(next++);
                         lastTitle = id;
                         const std::string t = std::to_string(id);
                         // The four checks only read, so it makes no difference in which order the
                         // sum evaluates them.
                         long long sum = f.pq.run(title, {code}) + f.pq.run(open, {t}) + f.pq.run(count, {m}) +
                                         f.pq.run(late, {m, today});
                         f.pq.exec("BEGIN");
                         // The due date is two weeks after kToday: 6 January plus 14 days is 20
                         // January.
                         sum += f.pq.run(insert, {std::to_string(visit.loan), t, "2025-01-20"});
                         f.pq.exec("COMMIT");
                         return sum + f.pq.run(panel, {m});
                     },
                     returnLast});
    bench::TakeTurns(state, sides);
    // Seconds times 1e3 give milliseconds. The pair yields the ratio that main prints as
    // Scan/Desk/LibPq.
    bench::SetTurnCounters(state, sides, "_ms", 1e3, {{"Desk", "LibPq"}});
}

// Mirrors Scan the other way round: each sample closes the open item of a fresh title, and
// outAgain reopens it afterwards, untimed, so the number of open items stays level.
void Return(benchmark::State& state) {
    Fixture f;
    desk::Circulation c(f.conn);
    const auto out = f.pq.titles(true, 2 * gSamples + 2);
    size_t next = 0;
    const std::string who = f.pq.prepare(kOpenItem, 1);
    const std::string back =
        f.pq.prepare("UPDATE \"Stavke_Reversa\" SET \"Datum_Vracanja\" = $1 WHERE \"ID_Naslova\" = $2 AND \"Datum_Vracanja\" IS NULL", 2);
    // Matches only an item returned on kToday, so a return of the same title on another day stays
    // closed. Its values go title first, then date, the reverse of the statement above.
    const std::string reopen =
        f.pq.prepare("UPDATE \"Stavke_Reversa\" SET \"Datum_Vracanja\" = NULL WHERE \"ID_Naslova\" = $1 AND \"Datum_Vracanja\" = $2", 2);
    const std::string today = kToday.toString(Qt::ISODate).toStdString();
    long long lastTitle = 0;
    const auto outAgain = [&] { f.pq.run(reopen, {std::to_string(lastTitle), today}); };
    std::vector<bench::Side> sides;
    sides.push_back(bench::DeskReturn(c, kToday, out, next, lastTitle, outAgain));
    sides.push_back({"LibPq",
                     [&] {
                         const auto& [id, code] = out.at(next++);
                         lastTitle = id;
                         f.pq.exec("BEGIN");
                         // Must come before the UPDATE: once the item has a return date, this
                         // query no longer finds it.
                         const long long sum = f.pq.run(who, {std::to_string(id)});
                         f.pq.run(back, {today, std::to_string(id)});
                         f.pq.exec("COMMIT");
                         return sum;
                     },
                     outAgain});
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_ms", 1e3, {{"Desk", "LibPq"}});
}

void Search(benchmark::State& state) {
    Fixture f;
    desk::MemberSearch search(&f.conn);
    // The same folded expression serves the range and the ordering, so rows are compared and
    // sorted by one rule. The range is half-open: from the folded text up to, but not including,
    // PrefixEnd of it.
    const QByteArray folded = db::desk::FoldedSql(f.conn.Handle(), "\"Prezime\"");
    const std::string prefix = f.pq.prepare(("SELECT \"ID\", \"Ime\", \"Prezime\", \"Broj_Karte\", \"Adresa\" FROM \"Clan\" WHERE " +
                                             folded + " >= $1 AND " + folded + " < $2 ORDER BY " + folded + ", \"ID\" LIMIT 50")
                                                .constData(),
                                            2);
    const QStringList typed{QStringLiteral("p"), QStringLiteral("pr"), QStringLiteral("pre"), QStringLiteral("prez"),
                            QStringLiteral("prezime")};
    // Counts keystrokes through the typed texts; the remainder wraps it, so after "prezime" at 4 a
    // count of 5 starts again at "p".
    int k = 0;
    std::vector<bench::Side> sides;
    sides.push_back(bench::DeskSearch(search, typed, k));
    sides.push_back({"LibPq", [&] {
                         const QString t = db::desk::Fold(typed[k++ % typed.size()]);
                         return f.pq.run(prefix, {t.toStdString(), db::desk::PrefixEnd(t).toStdString()});
                     }});
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_ms", 1e3, {{"Desk", "LibPq"}});
}

}  // namespace

int main(int argc, char** argv) {
    gLoans = bench::TakeLoansArgument(argc, argv, gLoans);
    const QString samples = bench::TakeArgument(argc, argv, "samples");
    // Text that is no number reads as 0 and is raised to 1, so at least one sample is taken.
    if (!samples.isEmpty()) gSamples = std::max(1, samples.toInt());
    QCoreApplication app(argc, argv);
    if (testing::TestServer().isEmpty()) die("PROJEKAT_TEST_SERVER", "names no server (scripts/pg-server start DIR)");
    const bench::Sizes sizes = bench::Sizes::ForLoans(gLoans);
    const QString file = bench::DeskDatabase(sizes);
    testing::ServerDatabase database(QString(), false);
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(PROJEKAT_DB_TOOL), {QStringLiteral("copy"), file, database.ConnInfo()});
    // Waits at most 30 minutes. A tool that never started also ends here, since waitForFinished
    // then returns false.
    if (!tool.waitForFinished(30 * 60 * 1000) || tool.exitCode() != 0) die("projekat-db copy", "failed");
    gConnInfo = database.ConnInfo().toStdString();
    {
        // The planner needs statistics on the freshly copied rows before either side is timed. The
        // block closes this connection before the benchmarks begin.
        Pq analyze(gConnInfo);
        analyze.exec("ANALYZE");
    }
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    // Has to be set before the first Fixture opens its connection, which happens only when the
    // benchmarks run.
    qputenv("PROJEKAT_SERVER", database.ConnInfo().toUtf8());
    std::printf("%d loans, %d items, %d members on %s; load average %s\n", sizes.loans, sizes.loans * sizes.itemsPerLoan,
                sizes.members, qPrintable(testing::TestServer()), qPrintable(bench::LoadAverages()));
    const auto ms = benchmark::kMillisecond;
    // A fixed number of iterations is essential: left to choose its own, the library could ask for
    // more titles than Scan and Return fetched.
    benchmark::RegisterBenchmark("Scan", Scan)->Unit(ms)->Iterations(gSamples);
    benchmark::RegisterBenchmark("Return", Return)->Unit(ms)->Iterations(gSamples);
    benchmark::RegisterBenchmark("Search", Search)->Unit(ms)->Iterations(gSamples);
    benchmark::Initialize(&argc, argv);
    bench::Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios at %d loans on the server (lower is better; load average now %s):\n", gLoans,
                qPrintable(bench::LoadAverages()));
    bench::PrintCounter(reporter, "issue scan (checks, store, panel) / libpq by hand", "Scan/Desk/LibPq", "<= 2");
    bench::PrintSides(reporter, "issue scan", "Scan", {"Desk", "LibPq"}, "_ms", "ms, median");
    bench::PrintCounter(reporter, "return scan / UPDATE + SELECT by hand", "Return/Desk/LibPq", "<= 2");
    bench::PrintSides(reporter, "return scan", "Return", {"Desk", "LibPq"}, "_ms", "ms, median");
    bench::PrintCounter(reporter, "member search per keystroke / one prefix SELECT LIMIT 50", "Search/Desk/LibPq", "<= 1.5");
    bench::PrintSides(reporter, "member search", "Search", {"Desk", "LibPq"}, "_ms", "ms, median");
    return 0;
}
