// The browser's tables on a database server against their references, measured in one
// run and reported as ratios.
//
//   bench_server [--loans=N] [benchmark options]     (N = 100000 unless given)
//
// The server is the one PROJEKAT_TEST_SERVER names (a libpq connection string), else a
// throwaway one started for the run with scripts/pg-server and removed at its end. The
// rows are the file benchmark's for that size (N/5 members, N/2 titles, 3 items per
// loan), copied by projekat-db into a database of the run's own, dropped at the end.
//
// The program's side is the browser's four linked tables, pointed at the server by
// PROJEKAT_SERVER in an empty folder; where the data layer cannot reach a server it is
// left out and only the references are measured.
//
// Opening: the four tables opened and the first loan's details shown, against libpq
// reading the loans whole in one round trip and the first loan's member, items and first
// item's title itself, its results in text and in binary form, and against QSqlTableModel
// over Qt's PostgreSQL driver, the peer a Qt program would pick.
// Moving: onto a loan not shown yet and back onto one shown, the three details following,
// against one prepared SELECT per detail over the same socket, and against QSqlTableModel
// re-selecting each with a filter.
// Storing: new loans Posted, each in a transaction of its own, against libpq's inserts
// with their commits, and against QSqlTableModel's inserts submitted one by one.
//
// Build it as Release.
#include "bench/BenchDatabase.h"
#include "bench/BenchDesk.h"
#include "bench/BenchReport.h"
#include "tests/ServerSupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kMoves = 1000;
constexpr int kStores = 1000, kBatch = 50;
// QSqlTableModel reads its whole table again after each submit: fewer of its stores
// are timed (this many per batch of the others), and the figures are per store.
constexpr int kModelBatch = 2;

int gLoans = 100000;
std::string gConnInfo;  // the run's database
bool gProgram = false;  // whether the data layer reaches the server

[[noreturn]] void die(const char* what, const char* why) {
    std::fprintf(stderr, "bench_server: %s: %s\n", what, why);
    std::exit(1);
}

// --- libpq, as a program of its own would use it

// Result formats of PQexecParams and PQexecPrepared.
enum Format { kText = 0, kBinary = 1 };

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

struct Pq {
    PGconn* c;
    explicit Pq(const std::string& conninfo) : c(PQconnectdb(conninfo.c_str())) {
        if (PQstatus(c) != CONNECTION_OK) die("connect", PQerrorMessage(c));
    }
    ~Pq() { PQfinish(c); }
    Pq(const Pq&) = delete;
    Pq& operator=(const Pq&) = delete;

    Result check(PGresult* r, ExecStatusType want, const char* what) const {
        if (PQresultStatus(r) != want) die(what, PQerrorMessage(c));
        return Result(r, &PQclear);
    }
    void exec(const char* sql) const { check(PQexec(c, sql), PGRES_COMMAND_OK, sql); }
    Result select(const char* sql, Format format) const {
        return check(PQexecParams(c, sql, 0, nullptr, nullptr, nullptr, nullptr, format), PGRES_TUPLES_OK, sql);
    }
    void prepare(const char* name, const char* sql, int params) const {
        check(PQprepare(c, name, sql, params, nullptr), PGRES_COMMAND_OK, sql);
    }
    // A prepared statement of one parameter, bound in text form as the program binds.
    Result run(const char* name, long long param, Format format, ExecStatusType want = PGRES_TUPLES_OK) const {
        const std::string text = std::to_string(param);
        const char* values[] = {text.c_str()};
        return check(PQexecPrepared(c, name, 1, values, nullptr, nullptr, format), want, name);
    }
};

constexpr Oid kInt4 = 23, kDate = 1082;

std::int32_t binaryInt4(const char* v) {
    std::uint32_t n;
    std::memcpy(&n, v, 4);
    return static_cast<std::int32_t>(ntohl(n));
}

// One cell as a program keeping it must read it: integers and dates as numbers, text as bytes.
long long cellValue(const PGresult* r, int row, int column, Oid type, bool binary) {
    if (PQgetisnull(r, row, column)) return 0;
    const char* v = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    if (type == kInt4 || type == kDate) {
        if (binary) return binaryInt4(v);  // a date: days from 2000-01-01
        if (type == kInt4) return std::strtol(v, nullptr, 10);
        // yyyy-mm-dd
        return std::strtol(v, nullptr, 10) * 416 + std::strtol(v + 5, nullptr, 10) * 32 + std::strtol(v + 8, nullptr, 10);
    }
    return length + (length > 0 ? v[0] : 0);
}

long long readAll(const PGresult* r) {
    const int rows = PQntuples(r), columns = PQnfields(r);
    const bool binary = PQbinaryTuples(r) != 0;
    std::vector<Oid> types(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) types[static_cast<size_t>(c)] = PQftype(r, c);
    long long sum = 0;
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < columns; ++c) sum += cellValue(r, row, c, types[static_cast<size_t>(c)], binary);
    return sum;
}

long long intAt(const PGresult* r, int row, int column) {
    return PQntuples(r) > row ? cellValue(r, row, column, kInt4, PQbinaryTuples(r) != 0) : -1;
}

// The three details of a loan with the statements the desk prepares (see prepareDetails).
long long readDetails(const Pq& pq, long long loan, long long member, Format format) {
    long long sum = readAll(pq.run("member", member, format).get());
    const Result items = pq.run("items", loan, format);
    sum += readAll(items.get());
    return sum + readAll(pq.run("title", intAt(items.get(), 0, 1), format).get());
}

void prepareDetails(const Pq& pq) {
    pq.prepare("member", "SELECT * FROM \"Clan\" WHERE \"ID\" = $1", 1);
    pq.prepare("items", "SELECT * FROM \"Stavke_Reversa\" WHERE \"ID_Reversa\" = $1", 1);
    pq.prepare("title", "SELECT * FROM \"Naslov\" WHERE \"ID\" = $1", 1);
}

// The loans' ID and ID_Clana, in the order the server gives them.
std::vector<std::pair<long long, long long>> loanKeys(const Pq& pq) {
    const Result r = pq.select("SELECT \"ID\", \"ID_Clana\" FROM \"Revers\"", kText);
    std::vector<std::pair<long long, long long>> keys;
    for (int row = 0; row < PQntuples(r.get()); ++row) keys.emplace_back(intAt(r.get(), row, 0), intAt(r.get(), row, 1));
    return keys;
}

// --- QSqlTableModel over Qt's driver

QString quoted(const char* name) { return QStringLiteral("\"%1\"").arg(QLatin1String(name)); }

QString equals(const char* column, const QVariant& value) {
    return QStringLiteral("%1 = %2").arg(quoted(column)).arg(value.toLongLong());
}

std::unique_ptr<QSqlTableModel> model(const char* table) {
    auto m = std::make_unique<QSqlTableModel>(nullptr, QSqlDatabase::database());
    m->setTable(quoted(table));
    return m;
}

void selectAll(QSqlTableModel& m) {
    if (!m.select()) die("QSqlTableModel", qPrintable(m.lastError().text()));
    while (m.canFetchMore()) m.fetchMore();
}

long long readShown(const QSqlTableModel& m) {
    long long sum = 0;
    const int rows = std::min(m.rowCount(), bench::kShownRows), columns = m.columnCount();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) sum += m.data(m.index(r, c)).toString().size();
    return sum;
}

// The details of the loan in row of loans, re-selected with filters, as a Qt program
// following the current loan would.
struct ModelDetails {
    std::unique_ptr<QSqlTableModel> member = model("Clan"), items = model("Stavke_Reversa"), title = model("Naslov");

    long long Follow(const QVariant& loan, const QVariant& memberId) {
        member->setFilter(equals("ID", memberId));
        selectAll(*member);
        items->setFilter(equals("ID_Reversa", loan));
        selectAll(*items);
        title->setFilter(equals("ID", items->data(items->index(0, 1))));
        selectAll(*title);
        return readShown(*member) + readShown(*items) + readShown(*title);
    }
};

// --- open, warm

void Open_Program(benchmark::State& state) { bench::OpenLinked(state); }

void openLibpq(benchmark::State& state, Format format) {
    const Pq pq(gConnInfo);
    prepareDetails(pq);
    long long sum = 0;
    for (auto _ : state) {
        const Result loans = pq.select("SELECT * FROM \"Revers\"", format);
        sum += readAll(loans.get());
        sum += readDetails(pq, intAt(loans.get(), 0, 0), intAt(loans.get(), 0, 1), format);
    }
    benchmark::DoNotOptimize(sum);
}

void Open_LibpqText(benchmark::State& state) { openLibpq(state, kText); }
void Open_LibpqBinary(benchmark::State& state) { openLibpq(state, kBinary); }

void Open_QSqlTableModel(benchmark::State& state) {
    long long sum = 0;
    for (auto _ : state) {
        auto loans = model("Revers");
        selectAll(*loans);
        ModelDetails details;
        sum += readShown(*loans) + details.Follow(loans->data(loans->index(0, 0)), loans->data(loans->index(0, 1)));
        state.PauseTiming();
        loans.reset();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sum);
}

// --- move: onto the next loan, its three details following

void Move_ProgramNew(benchmark::State& state) { bench::MoveNew(state, kMoves); }
void Move_ProgramBack(benchmark::State& state) { bench::MoveBack(state, kMoves); }

void Move_LibpqSelects(benchmark::State& state) {
    const Pq pq(gConnInfo);
    prepareDetails(pq);
    const auto loans = loanKeys(pq);
    size_t at = 0;
    long long sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMoves; ++i) {
            const auto& [id, member] = loans[at];
            at = (at + 1) % loans.size();
            sum += readDetails(pq, id, member, kText);
        }
    }
    benchmark::DoNotOptimize(sum);
}

void Move_QSqlTableModel(benchmark::State& state) {
    auto loans = model("Revers");
    selectAll(*loans);
    ModelDetails details;
    int at = 0;
    long long sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMoves; ++i) {
            sum += details.Follow(loans->data(loans->index(at, 0)), loans->data(loans->index(at, 1)));
            at = (at + 1) % loans->rowCount();
        }
    }
    benchmark::DoNotOptimize(sum);
}

// --- store
//
// The sides take turns in batches, so that a change in the machine's load weighs on all
// alike. Wall time is what a desk waits; CPU time is this process's share of it.

struct Stores {
    bench::Timer timer;
    int count = 0;
    void Report(benchmark::State& state, const char* name) const {
        state.counters[std::string(name) + "_ms"] = timer.wall / count * 1e6;  // per 1,000
        state.counters[std::string(name) + "_cpu_ms"] = timer.cpu / count * 1e6;
    }
};

void Store(benchmark::State& state) {
    const int members = bench::Sizes::ForLoans(gLoans).members;
    int n = 0;
    auto nextMember = [&] { return 1 + (++n % members); };

    const Pq pq(gConnInfo);
    pq.prepare("insert", "INSERT INTO \"Revers\" (\"ID_Clana\", \"Datum\") VALUES ($1, '2024-03-05') RETURNING \"ID\"", 1);
    // As the browser shows them: the loans selected, new ones appended.
    auto loans = model("Revers");
    loans->setEditStrategy(QSqlTableModel::OnManualSubmit);
    selectAll(*loans);

    std::optional<bench::Desk> desk;
    if (gProgram) desk.emplace().OpenAll();

    Stores program, libpq, qt;
    long long ids = 0;
    for (auto _ : state) {
        for (int done = 0; done < kStores; done += kBatch) {
            if (desk) {
                program.timer.Time([&] { bench::PostLoans(*desk, kBatch, nextMember); });
                program.count += kBatch;
            }
            libpq.timer.Time([&] {
                for (int i = 0; i < kBatch; ++i) {
                    pq.exec("BEGIN");
                    ids += intAt(pq.run("insert", nextMember(), kText).get(), 0, 0);
                    pq.exec("COMMIT");
                }
            });
            libpq.count += kBatch;
            qt.timer.Time([&] {
                for (int i = 0; i < kModelBatch; ++i) {
                    QSqlRecord record = loans->record();
                    record.setGenerated(QStringLiteral("ID"), false);  // the server numbers it
                    record.setValue(QStringLiteral("ID_Clana"), nextMember());
                    record.setValue(QStringLiteral("Datum"), QDate(2024, 3, 5));
                    if (!loans->insertRecord(-1, record) || !loans->submitAll())
                        die("QSqlTableModel", qPrintable(loans->lastError().text()));
                }
            });
            qt.count += kModelBatch;
        }
    }
    benchmark::DoNotOptimize(ids);
    if (desk) program.Report(state, "Post");
    libpq.Report(state, "libpq");
    qt.Report(state, "QSqlTableModel");
}

// --- the run's database

// The server's connection string split into the driver's settings.
void openQtDatabase(const std::string& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (!options) die("connection string", error ? error : "unreadable");
    QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        const QString value = QString::fromUtf8(o->val);
        if (!std::strcmp(o->keyword, "host")) qdb.setHostName(value);
        if (!std::strcmp(o->keyword, "port")) qdb.setPort(value.toInt());
        if (!std::strcmp(o->keyword, "user")) qdb.setUserName(value);
        if (!std::strcmp(o->keyword, "dbname")) qdb.setDatabaseName(value);
    }
    PQconninfoFree(options);
    if (!qdb.open()) die("QPSQL", qPrintable(qdb.lastError().text()));
}

// The file's rows moved onto the server by the desk's own tool.
void fill(const testing::ServerDatabase& database, const QString& file) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(PROJEKAT_DB_TOOL), {QStringLiteral("copy"), file, database.ConnInfo()});
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        die("projekat-db copy", "failed");
    // What the server's autovacuum would soon do: the planner's statistics.
    database.Exec(QStringLiteral("VACUUM ANALYZE"));
}

// Whether the browser's tables, pointed at the run's database, open on it. The folder is
// empty, so that no file can stand in for the server.
bool programReachesServer() {
    qputenv("PROJEKAT_SERVER", QByteArray::fromStdString(gConnInfo));
    try {
        bench::Desk desk;
        desk.reversi.Open();
        if (desk.reversi.RecordCount() == gLoans) return true;
        std::printf("The program's side is left out: its loans table has %d rows, not %d.\n", desk.reversi.RecordCount(), gLoans);
    } catch (const std::exception& e) {
        std::printf("The program's side is left out: the data layer does not open the server here (%s).\n", e.what());
    }
    return false;
}

void registerBenchmarks() {
    using benchmark::RegisterBenchmark;
    const auto ms = benchmark::kMillisecond;
    if (gProgram) RegisterBenchmark("Open_Program", Open_Program)->Unit(ms)->MinTime(2.0);
    RegisterBenchmark("Open_LibpqText", Open_LibpqText)->Unit(ms)->MinTime(2.0);
    RegisterBenchmark("Open_LibpqBinary", Open_LibpqBinary)->Unit(ms)->MinTime(2.0);
    RegisterBenchmark("Open_QSqlTableModel", Open_QSqlTableModel)->Unit(ms)->MinTime(2.0);
    if (gProgram) {
        RegisterBenchmark("Move_ProgramNew", Move_ProgramNew)->Unit(ms)->MinTime(1.0);
        RegisterBenchmark("Move_ProgramBack", Move_ProgramBack)->Unit(ms)->MinTime(1.0);
    }
    RegisterBenchmark("Move_LibpqSelects", Move_LibpqSelects)->Unit(ms)->MinTime(1.0);
    RegisterBenchmark("Move_QSqlTableModel", Move_QSqlTableModel)->Unit(ms)->MinTime(1.0);
    // Last: it adds loans.
    RegisterBenchmark("Store", Store)->Unit(ms)->Iterations(1);
}

void report(const bench::Collecting& c) {
    std::printf("\nRatios at %d loans on the server (lower is better; load average now %s):\n", gLoans,
                qPrintable(bench::LoadAverages()));
    bench::PrintRatio(c, "open + first details / libpq, binary results", "Open_Program", "Open_LibpqBinary", "<= 1.5");
    bench::PrintRatio(c, "open + first details / libpq, text results", "Open_Program", "Open_LibpqText", "<= 1.5");
    bench::PrintRatio(c, "open + first details / QSqlTableModel", "Open_Program", "Open_QSqlTableModel", "< 1");
    bench::PrintRatio(c, "open: libpq, text / binary results", "Open_LibpqText", "Open_LibpqBinary", "-");
    bench::PrintRatio(c, "open: QSqlTableModel / libpq, binary", "Open_QSqlTableModel", "Open_LibpqBinary", "-");
    bench::PrintRatio(c, "moves onto new loans / prepared SELECTs", "Move_ProgramNew", "Move_LibpqSelects", "<= 1.5");
    bench::PrintRatio(c, "moves back onto shown loans / prepared SELECTs", "Move_ProgramBack", "Move_LibpqSelects", "-");
    bench::PrintRatio(c, "moves onto new loans / QSqlTableModel", "Move_ProgramNew", "Move_QSqlTableModel", "< 1");
    bench::PrintRatio(c, "moves: QSqlTableModel / prepared SELECTs", "Move_QSqlTableModel", "Move_LibpqSelects", "-");
    for (const char* name : {"Move_ProgramNew", "Move_ProgramBack", "Move_LibpqSelects", "Move_QSqlTableModel"})
        if (c.seconds.count(name)) std::printf("%-52s %8.1f   (us per move)\n", name, c.seconds.at(name) / kMoves * 1e6);
    const double *libpq = c.Counter("Store/libpq_ms"), *libpqCpu = c.Counter("Store/libpq_cpu_ms");
    if (!libpq || !libpqCpu) return;
    std::printf("%-52s %8.2f   (ms per 1,000)\n", "stores: libpq inserts with their commits", *libpq);
    const auto versus = [&](const char* what, const char* name, const char* target) {
        const double *wall = c.Counter(std::string("Store/") + name + "_ms"),
                     *cpu = c.Counter(std::string("Store/") + name + "_cpu_ms");
        if (wall && cpu)
            std::printf("%-52s %8.2f   (wall; CPU %.2f; target %s)\n", what, *wall / *libpq, *cpu / *libpqCpu, target);
    };
    versus("1,000 Posts / libpq inserts with their commits", "Post", "<= 1.2");
    versus("stores: QSqlTableModel / libpq inserts", "QSqlTableModel", "-");
}

}  // namespace

int main(int argc, char** argv) {
    gLoans = bench::TakeLoansArgument(argc, argv, gLoans);
    QCoreApplication app(argc, argv);

    std::optional<testing::OwnServer> ownServer;
    QString server = testing::TestServer();
    if (server.isEmpty()) {
        std::printf("Starting a throwaway server ...\n");
        std::fflush(stdout);
        server = ownServer.emplace().ConnInfo();
    }
    const bench::Sizes sizes = bench::Sizes::ForLoans(gLoans);
    const QString file = bench::CachedBenchDatabase(sizes);
    std::optional<testing::ServerDatabase> database;
    database.emplace(QString(), true, server);
    fill(*database, file);
    gConnInfo = database->ConnInfo().toStdString();
    openQtDatabase(gConnInfo);
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) die("folder", "no temporary folder");
    gProgram = programReachesServer();
    std::printf("%d loans, %d members, %d titles, %d items per loan on %s; load average %s\n", sizes.loans,
                sizes.members, sizes.titles, sizes.itemsPerLoan, qPrintable(server), qPrintable(bench::LoadAverages()));

    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    bench::Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    // The driver's connection goes before the database it is connected to.
    QSqlDatabase::database().close();
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    database.reset();
    return 0;
}
