// The browser's tables on a database server against their references, measured in one
// run and reported as ratios.
//
//   bench_server [--loans=N] [--samples=S] [benchmark options]
//
// N loans (100000 unless given); S samples of each side for the opening and the moves
// (30 unless given), taken in turns.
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
// Opening, over the server's socket and again over TCP on localhost (a throwaway server
// of the run's own listens there too; a server given by PROJEKAT_TEST_SERVER is reached
// over TCP when PROJEKAT_TEST_SERVER_TCP names it so): the four tables opened and the first loan's details shown (the server's rows
// in binary form, as the program reads them, and in text form), against libpq reading
// the loans whole in one round trip and the first loan's member, items and first item's
// title itself, its results in text and in binary form, and against QSqlTableModel over
// Qt's PostgreSQL driver, the peer a Qt program would pick.
// Moving (100 moves a sample): onto a loan not shown yet and back onto one shown, the
// three details following, against one prepared SELECT per detail over the same socket,
// and against QSqlTableModel re-selecting each with a filter.
// What crosses the network at the open (over TCP): the bytes the program receives
// against those of the first screen's rows alone (the first 20 loans by key and the
// first loan's details) and those of the whole loans table; and the peak resident
// memory of a fresh process that opens, against one that reads the first screen's rows
// with libpq.
// Rows kept: the loans and members read whole, the heap they take and the peak on the
// way, against the bytes of their values.
// Over a link of 10 ms each way (a relay of the test support's): a Post, a move and an
// open against one round trip over the same link.
// Storing (50 stores a sample, 20 samples): new loans Posted, each in a transaction of
// its own, against libpq's inserts with their commits (see Store); and QSqlTableModel's
// inserts submitted one by one, on their own (see StoreModel).
//
// Another desk's stores (20 samples): another connection updates 100 loans the desk
// has read, each a store of its own; the desk takes the server's notices and reads the
// rows changed, until the last of them shows (the notices in its socket already: their
// delivery by the server is not timed). Against reading those 100 rows by key
// with libpq (one prepared statement); the rows the desk read are reported too.
//
// Build it as Release.
#include "bench/BenchDatabase.h"
#include "bench/BenchDesk.h"
#include "bench/BenchReport.h"
#include "database/ChangeWatch.h"
#include "database/engine/postgres/PostgresEngine.h"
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
#include <poll.h>
#include <sys/ioctl.h>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <linux/tcp.h>  // tcp_info with its byte counts
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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

constexpr int kMovesPerSample = 100;
constexpr int kStores = 1000, kBatch = 50;
// QSqlTableModel reads its whole table again after each submit: a sample of its stores
// (StoreModel) holds this many, and it takes fewer samples; its figures are per 1,000
// stores as the others'.
constexpr int kModelBatch = 2, kModelSamples = 5;

int gLoans = 100000;
int gSamples = 30;
std::string gConnInfo;     // the run's database
std::string gTcpConnInfo;  // the same over TCP; empty when the server is not reached so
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

// What an open keeps, let go of untimed as the program's tables are closed untimed.
struct Kept {
    Result loans{nullptr, &PQclear};
    std::unique_ptr<QSqlTableModel> model;
    std::optional<ModelDetails> details;
    void Clear() {
        loans.reset();
        model.reset();
        details.reset();
    }
};

long long openLibpq(const Pq& pq, Format format, Kept& kept) {
    kept.loans = pq.select("SELECT * FROM \"Revers\"", format);
    const PGresult* r = kept.loans.get();
    return readAll(r) + readDetails(pq, intAt(r, 0, 0), intAt(r, 0, 1), format);
}

// The loans selected as a view shows them: what the driver fetches at once, no more
// asked for (Qt's PostgreSQL driver has the whole result by then).
long long openModels(Kept& kept) {
    kept.model = model("Revers");
    QSqlTableModel& loans = *kept.model;
    if (!loans.select()) die("QSqlTableModel", qPrintable(loans.lastError().text()));
    return readShown(loans) + kept.details.emplace().Follow(loans.data(loans.index(0, 0)), loans.data(loans.index(0, 1)));
}

// The program's tables pointed at the server by that string while they are made.
struct DeskAt {
    explicit DeskAt(const std::string& conninfo) : saved(qgetenv("PROJEKAT_SERVER")) {
        qputenv("PROJEKAT_SERVER", QByteArray::fromStdString(conninfo));
    }
    ~DeskAt() { qputenv("PROJEKAT_SERVER", saved); }
    QByteArray saved;
};

void Open(benchmark::State& state, const std::string* conninfo) {
    if (conninfo->empty()) {
        state.SkipWithError("the server is not reached over TCP here");
        return;
    }
    const Pq pq(*conninfo);
    prepareDetails(pq);
    std::optional<bench::Desk> desk, textDesk;
    std::vector<bench::Side> sides;
    if (gProgram) {
        const DeskAt at(*conninfo);
        desk.emplace();
        sides.push_back({"Program", [&] { return bench::ShowOpened(*desk); }, [&] { desk->CloseAll(); }});
        // The same with the server's rows in text form.
        textDesk.emplace();
        dynamic_cast<pg::Database&>(textDesk->conn.Handle()).SetBinaryRows(false);
        sides.push_back({"ProgramText", [&] { return bench::ShowOpened(*textDesk); }, [&] { textDesk->CloseAll(); }});
    }
    Kept kept;
    const auto clear = [&] { kept.Clear(); };
    sides.push_back({"LibpqText", [&] { return openLibpq(pq, kText, kept); }, clear});
    sides.push_back({"LibpqBinary", [&] { return openLibpq(pq, kBinary, kept); }, clear});
    sides.push_back({"QSqlTableModel", [&] { return openModels(kept); }, clear});
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_ms", 1e3,
                {{"Program", "LibpqBinary"}, {"Program", "LibpqText"}, {"Program", "QSqlTableModel"},
                 {"ProgramText", "LibpqText"}, {"ProgramText", "Program"},
                 {"LibpqText", "LibpqBinary"}, {"QSqlTableModel", "LibpqBinary"}});
}

// --- what crosses the network, and the memory it takes

// Bytes this process has received on all its TCP connections.
double tcpBytesReceived() {
    double sum = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        tcp_info info{};
        socklen_t length = sizeof info;
        if (getsockopt(name.toInt(), IPPROTO_TCP, TCP_INFO, &info, &length) == 0) sum += static_cast<double>(info.tcpi_bytes_received);
    }
    return sum;
}

template <class F>
double bytesOf(F&& f) {
    const double before = tcpBytesReceived();
    f();
    return tcpBytesReceived() - before;
}

// What the first screen shows, read by libpq: the first rows of the loans by key and the
// first loan's details.
long long readFirstScreen(const Pq& pq, Format format) {
    const Result loans = pq.select("SELECT * FROM \"Revers\" ORDER BY \"ID\" LIMIT 20", format);
    return readAll(loans.get()) + readDetails(pq, intAt(loans.get(), 0, 0), intAt(loans.get(), 0, 1), format);
}

void Bytes(benchmark::State& state) {
    if (gTcpConnInfo.empty()) {
        state.SkipWithError("the server is not reached over TCP here");
        return;
    }
    double program = 0, screen = 0, whole = 0;
    for (auto _ : state) {
        if (gProgram) {
            const DeskAt at(gTcpConnInfo);
            bench::Desk desk;  // connected: its greeting is not the open's
            program = bytesOf([&] { benchmark::DoNotOptimize(bench::ShowOpened(desk)); });
        }
        const Pq pq(gTcpConnInfo);
        prepareDetails(pq);
        screen = bytesOf([&] { benchmark::DoNotOptimize(readFirstScreen(pq, kBinary)); });
        whole = bytesOf([&] { benchmark::DoNotOptimize(readAll(pq.select("SELECT * FROM \"Revers\"", kBinary).get())); });
    }
    if (gProgram) state.counters["program_MB"] = program / 1e6;
    state.counters["screen_kB"] = screen / 1e3;
    state.counters["loans_MB"] = whole / 1e6;
    if (gProgram) state.counters["program/screen"] = program / screen;
}

// "--peak=program|libpq": opens over TCP as that side does, prints its peak memory.
int peakChild(const QString& what) {
    if (what == QLatin1String("program")) {
        auto* desk = new bench::Desk;  // never deleted: the process ends right after
        benchmark::DoNotOptimize(bench::ShowOpened(*desk));
    } else {
        auto* pq = new Pq(qEnvironmentVariable("PROJEKAT_SERVER").toStdString());
        prepareDetails(*pq);
        benchmark::DoNotOptimize(readFirstScreen(*pq, kBinary));
    }
    std::printf("%f\n", bench::PeakResidentMb());
    std::fflush(stdout);
    std::_Exit(0);
}

double runPeakChild(const char* what) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PROJEKAT_SERVER"), QString::fromStdString(gTcpConnInfo));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak=%1").arg(QLatin1String(what))});
    double mb = 0;
    if (!child.waitForFinished(10 * 60 * 1000) || child.exitCode() != 0 ||
        std::sscanf(child.readAllStandardOutput().constData(), "%lf", &mb) != 1)
        die("peak child", what);
    return mb;
}

void Peak(benchmark::State& state) {
    if (gTcpConnInfo.empty() || !gProgram) {
        state.SkipWithError("the program does not reach the server over TCP here");
        return;
    }
    std::vector<double> program, libpq;
    for (auto _ : state) {
        program.push_back(runPeakChild("program"));
        libpq.push_back(runPeakChild("libpq"));
    }
    state.counters["program_MB"] = bench::Median(program);
    state.counters["libpq_screen_MB"] = bench::Median(libpq);
}

// --- rows kept: the loans and members read whole from the server, as a table without a
// usable key or index is: the heap they take once open and the peak on the way, against
// the bytes of their values (8 for a number, a text's own bytes; a date as its text)

void Rows(benchmark::State& state) {
    if (!gProgram) {
        state.SkipWithError("the data layer does not reach the server here");
        return;
    }
    const Pq pq(gConnInfo);
    const Result sums = pq.select("SELECT (SELECT sum(8 + CASE WHEN \"ID_Clana\" IS NULL THEN 0 ELSE 8 END + "
                                  "coalesce(octet_length(\"Datum\"::text), 0)) FROM \"Revers\") + "
                                  "(SELECT sum(8 + coalesce(octet_length(\"Ime\"), 0) + coalesce(octet_length(\"Prezime\"), 0) + "
                                  "coalesce(octet_length(\"Adresa\"), 0)) FROM \"Clan\")",
                                  kText);
    const double values = std::strtod(PQgetvalue(sums.get(), 0, 0), nullptr);
    double kept = 0, peak = 0;
    for (auto _ : state) {
        const DeskAt at(gConnInfo);
        bench::Desk desk;
        bench::WholeTables tables(desk.conn);
        const std::size_t before = bench::HeapInUse();
        const double resident = bench::ResidentMb();
        const bool peaks = bench::ResetPeakResident();
        benchmark::DoNotOptimize(tables.Open());
        kept = static_cast<double>(bench::HeapInUse() - before);
        peak = peaks ? (bench::PeakResidentMb() - resident) * 1e6 : 0;
    }
    state.counters["kept_MB"] = kept / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["values_MB"] = values / 1e6;
    state.counters["vs_values"] = kept / values;
    state.counters["peak_vs_values"] = peak / values;
}

// --- move: onto the next loan, its three details following

void Move(benchmark::State& state) {
    const Pq pq(gConnInfo);
    prepareDetails(pq);
    const auto keys = loanKeys(pq);
    auto loans = model("Revers");
    selectAll(*loans);
    ModelDetails details;
    size_t at = 0;
    int modelAt = 0;

    std::optional<bench::OnNewLoans> onNew;
    std::optional<bench::OnShownLoans> onShown;
    std::vector<bench::Side> sides;
    if (gProgram) {
        onNew.emplace();
        onShown.emplace();
        sides.push_back({"ProgramNew", [&] { return onNew->Moves(kMovesPerSample); }, [&] { onNew->Renew(kMovesPerSample); }});
        sides.push_back({"ProgramBack", [&] { return onShown->Moves(kMovesPerSample); }});
    }
    sides.push_back({"LibpqSelects", [&] {
                         long long sum = 0;
                         for (int i = 0; i < kMovesPerSample; ++i) {
                             const auto& [id, member] = keys[at];
                             at = (at + 1) % keys.size();
                             sum += readDetails(pq, id, member, kText);
                         }
                         return sum;
                     }});
    sides.push_back({"QSqlTableModel", [&] {
                         long long sum = 0;
                         for (int i = 0; i < kMovesPerSample; ++i) {
                             sum += details.Follow(loans->data(loans->index(modelAt, 0)), loans->data(loans->index(modelAt, 1)));
                             modelAt = (modelAt + 1) % loans->rowCount();
                         }
                         return sum;
                     }});
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_us", 1e6 / kMovesPerSample,
                {{"ProgramNew", "LibpqSelects"}, {"ProgramBack", "LibpqSelects"}, {"ProgramNew", "QSqlTableModel"},
                 {"QSqlTableModel", "LibpqSelects"}});
}

// --- store
//
// Samples of a batch of new loans per side, taken in turns as the opening's are. Each
// Post stores a loan in a transaction of its own and the browser then shows its member
// and its items. The references store the same loans with their commits: as BEGIN, the
// insert and COMMIT; as the insert alone (one statement is a transaction of its own);
// and as the insert alone and then the member shown read (a program of its own knows a
// new loan has no items yet).

void Store(benchmark::State& state) {
    const int members = bench::Sizes::ForLoans(gLoans).members;
    int n = 0;
    auto nextMember = [&] { return 1 + (++n % members); };

    const Pq pq(gConnInfo);
    prepareDetails(pq);
    pq.prepare("insert", "INSERT INTO \"Revers\" (\"ID_Clana\", \"Datum\") VALUES ($1, '2024-03-05') RETURNING *", 1);
    std::optional<bench::Desk> desk, unnoted;
    if (gProgram) {
        desk.emplace().OpenAll();
        // The same desk with its stores not noted: the store as it was before the notes.
        unnoted.emplace().OpenAll();
        dynamic_cast<pg::Database&>(unnoted->conn.Handle()).Server().SetNoteStores(false);
    }

    long long ids = 0;
    const auto inserts = [&](bool transaction, bool member) {
        for (int i = 0; i < kBatch; ++i) {
            const long long who = nextMember();
            if (transaction) pq.exec("BEGIN");
            ids += intAt(pq.run("insert", who, kText).get(), 0, 0);
            if (transaction) pq.exec("COMMIT");
            if (member) ids += readAll(pq.run("member", who, kText).get());
        }
        return ids;
    };
    std::vector<bench::Side> sides;
    if (desk) {
        sides.push_back({"Post", [&] {
                             bench::PostLoans(*desk, kBatch, nextMember);
                             return 0LL;
                         }});
        sides.push_back({"PostUnnoted", [&] {
                             bench::PostLoans(*unnoted, kBatch, nextMember);
                             return 0LL;
                         }});
    }
    sides.push_back({"libpq", [&] { return inserts(true, false); }});
    sides.push_back({"libpqAlone", [&] { return inserts(false, false); }});
    sides.push_back({"libpqShown", [&] { return inserts(false, true); }});
    bench::TakeTurns(state, sides);
    // Per 1,000 stores: a sample holds kBatch of them.
    bench::SetTurnCounters(state, sides, "_ms", 1e3 * kStores / kBatch,
                           {{"Post", "libpq"}, {"Post", "libpqAlone"}, {"Post", "libpqShown"}, {"libpq", "libpqAlone"},
                            {"Post", "PostUnnoted"}});
    benchmark::DoNotOptimize(ids);
}

// --- changes found by their key
//
// A loan's date changed and a loan's items deleted, as the browser stores them (the key
// compared with =, the other columns guarded), against libpq's statements by the key
// alone, and against the same with the key compared null-safely (IS NOT DISTINCT FROM,
// the guards' earlier form), which the server cannot look up in the key's index.

constexpr int kUpdates = 10;

// A prepared statement run with text parameters.
Result runWith(const Pq& pq, const char* name, const std::vector<std::string>& params, ExecStatusType want) {
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    return pq.check(PQexecPrepared(pq.c, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr, kText),
                    want, name);
}

void Update(benchmark::State& state) {
    if (!gProgram) {
        state.SkipWithError("no program side");
        return;
    }
    const Pq pq(gConnInfo);
    pq.prepare("update", "UPDATE \"Revers\" SET \"Datum\" = $1 WHERE \"ID\" = $2 RETURNING *", 2);
    pq.prepare("updateOld", "UPDATE \"Revers\" SET \"Datum\" = $1 WHERE \"ID\" IS NOT DISTINCT FROM $2 RETURNING *", 2);
    bench::Desk desk;
    desk.OpenAll();
    const std::string loan = std::to_string(loanKeys(pq).back().first);
    int n = 0;
    const auto date = [&] { return (++n % 2) ? QStringLiteral("6.3.2024") : QStringLiteral("5.3.2024"); };
    const auto libpq = [&](const char* name) {
        long long sum = 0;
        for (int i = 0; i < kUpdates; ++i)
            sum += PQntuples(runWith(pq, name, {(n++ % 2) ? "2024-03-06" : "2024-03-05", loan}, PGRES_TUPLES_OK).get());
        return sum;
    };
    std::vector<bench::Side> sides{{"Program", [&] {
                                        for (int i = 0; i < kUpdates; ++i) {
                                            desk.reversi.Edit();
                                            desk.reversi.FieldByName(QStringLiteral("Datum"))->SetText(date());
                                            desk.reversi.Post();
                                        }
                                        return 0LL;
                                    }},
                                   {"libpq", [&] { return libpq("update"); }},
                                   {"libpqNullSafeKey", [&] { return libpq("updateOld"); }}};
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_ms", 1e3 / kUpdates, {{"Program", "libpq"}, {"libpqNullSafeKey", "Program"}});
}

void ItemDelete(benchmark::State& state) {
    if (!gProgram) {
        state.SkipWithError("no program side");
        return;
    }
    const Pq pq(gConnInfo);
    pq.prepare("items", "SELECT \"ID_Naslova\" FROM \"Stavke_Reversa\" WHERE \"ID_Reversa\" = $1", 1);
    pq.prepare("delete", "DELETE FROM \"Stavke_Reversa\" WHERE \"ID_Reversa\" = $1 AND \"ID_Naslova\" = $2", 2);
    pq.prepare("deleteOld",
               "DELETE FROM \"Stavke_Reversa\" WHERE \"ID_Reversa\" IS NOT DISTINCT FROM $1 AND \"ID_Naslova\" IS NOT "
               "DISTINCT FROM $2",
               2);
    // Each sample deletes the items of one loan that has the usual number of them: the
    // desk those of its current loan, the references those of the last loans; the next
    // such loan is found untimed.
    const int perLoan = bench::Sizes::ForLoans(gLoans).itemsPerLoan;
    bench::Desk desk;
    desk.OpenAll();
    const auto nextDeskLoan = [&] {
        while (desk.stavke.RecordCount() != perLoan) desk.reversi.Next();
    };
    nextDeskLoan();
    const std::vector<std::pair<long long, long long>> loans = loanKeys(pq);
    size_t next = loans.size();
    struct Items {
        std::string loan;
        std::vector<std::string> titles;
    };
    const auto nextLoan = [&] {
        for (;;) {
            Items found{std::to_string(loans.at(--next).first), {}};
            const Result r = runWith(pq, "items", {found.loan}, PGRES_TUPLES_OK);
            for (int i = 0; i < PQntuples(r.get()); ++i) found.titles.emplace_back(PQgetvalue(r.get(), i, 0));
            if (static_cast<int>(found.titles.size()) == perLoan) return found;
        }
    };
    Items byKey = nextLoan(), nullSafe = nextLoan();
    const auto libpq = [&](const char* name, const Items& items) {
        long long deleted = 0;
        for (const std::string& title : items.titles)
            deleted += std::atol(PQcmdTuples(runWith(pq, name, {items.loan, title}, PGRES_COMMAND_OK).get()));
        return deleted;
    };
    std::vector<bench::Side> sides{{"Program",
                                    [&] {
                                        long long deleted = 0;
                                        for (; desk.stavke.RecordCount() > 0; ++deleted) desk.stavke.Delete();
                                        return deleted;
                                    },
                                    [&] {
                                        desk.reversi.Next();
                                        nextDeskLoan();
                                    }},
                                   {"libpq", [&] { return libpq("delete", byKey); }, [&] { byKey = nextLoan(); }},
                                   {"libpqNullSafeKey", [&] { return libpq("deleteOld", nullSafe); },
                                    [&] { nullSafe = nextLoan(); }}};
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_ms", 1e3 / perLoan, {{"Program", "libpq"}, {"libpqNullSafeKey", "Program"}});
}

// --- another desk's stores

constexpr int kOthersStores = 100, kRefreshSamples = 200;

// Statements run and rows read by the desk.
struct Reads : db::engine::Trace {
    long long rows = 0, runs = 0;
    void Executed(std::string_view) override { ++runs; }
    void RowRead(std::string_view) override { ++rows; }
};

void Refresh(benchmark::State& state) {
    if (!gProgram) {
        state.SkipWithError("no program side");
        return;
    }
    const Pq other(gConnInfo), pq(gConnInfo);
    bench::Desk desk;
    desk.OpenAll();
    // The loans the desk shows: the first 200, of which the other desk changes every other one.
    desk.reversi.ReadRows(0, 2 * kOthersStores - 1);
    std::vector<long long> changed;
    const int id = desk.reversi.FieldByName(QStringLiteral("ID"))->Index();
    const int date = desk.reversi.FieldByName(QStringLiteral("Datum"))->Index();
    for (int r = 0; r < 2 * kOthersStores; r += 2) changed.push_back(desk.reversi.ValueAt(r, id).toLongLong());
    other.prepare("store", "UPDATE \"Revers\" SET \"Datum\" = $2 WHERE \"ID\" = $1", 2);
    std::string byKey = "SELECT * FROM \"Revers\" WHERE \"ID\" IN (";
    for (int i = 1; i <= kOthersStores; ++i) byKey += (i > 1 ? ", $" : "$") + std::to_string(i);
    pq.prepare("byKey", (byKey + ")").c_str(), kOthersStores);
    std::vector<std::string> keyTexts;
    for (long long k : changed) keyTexts.push_back(std::to_string(k));
    std::vector<const char*> keyValues;
    for (const std::string& k : keyTexts) keyValues.push_back(k.c_str());

    int sample = 0;
    int noticeBytes = 0;
    for (const std::string& k : keyTexts)
        noticeBytes += 1 + 4 + 4 + int(std::strlen(pg::Database::kChangeChannel)) + 1 + int(std::strlen("Revers\n") + k.size()) + 1;
    QDate day(2030, 1, 1);
    const auto store = [&] {
        day = day.addDays(1);
        const std::string text = day.toString(Qt::ISODate).toStdString();
        for (long long k : changed) {
            const std::string key = std::to_string(k);
            const char* values[] = {key.c_str(), text.c_str()};
            other.check(PQexecPrepared(other.c, "store", 2, values, nullptr, nullptr, 0), PGRES_COMMAND_OK, "store");
        }
        // Every notice in the desk's socket before the next sample is timed: what the
        // server's sending costs is not the desk's work (bytes of the notices as the
        // protocol frames them, waited for up to a second).
        const int fd = desk.conn.Handle().ChangeSocket();
        for (int tries = 0; tries < 1000; ++tries) {
            int ready = 0;
            if (::ioctl(fd, FIONREAD, &ready) != 0 || ready >= noticeBytes) break;
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 1);
        }
    };
    store();
    Reads reads;
    desk.conn.Handle().SetTrace(&reads);
    const int last = 2 * (kOthersStores - 1);
    std::vector<bench::Side> sides;
    sides.push_back({"Program",
                     [&] {
                         // Until the last store shows: the notices waited for, taken, the rows read.
                         const QDate want = day;
                         for (int tries = 0; tries < 1000 && desk.reversi.ValueAt(last, date).toDate() != want; ++tries) {
                             pollfd p{desk.conn.Handle().ChangeSocket(), POLLIN, 0};
                             ::poll(&p, 1, 1000);
                             desk.conn.Changes().CheckNow();
                         }
                         if (desk.reversi.ValueAt(last, date).toDate() != want) die("refresh", "the other desk's store did not show");
                         ++sample;
                         return 0LL;
                     },
                     store});
    sides.push_back({"ByKey", [&] {
                         return readAll(pq.check(PQexecPrepared(pq.c, "byKey", kOthersStores, keyValues.data(), nullptr,
                                                                nullptr, kBinary),
                                                 PGRES_TUPLES_OK, "byKey")
                                            .get());
                     }});
    bench::TakeTurns(state, sides);
    desk.conn.Handle().SetTrace(nullptr);
    bench::SetTurnCounters(state, sides, "_ms", 1e3, {{"Program", "ByKey"}});
    state.counters["rows_read"] = sample > 0 ? double(reads.rows) / sample : 0;
    state.counters["statements"] = sample > 0 ? double(reads.runs) / sample : 0;
}

// --- over a slow link
//
// Through a relay that holds each chunk 10 ms each way, as a branch's link would: a new
// loan Posted, a move onto a loan not shown yet and the four tables opened, each against
// one round trip over the same link (libpq's SELECT 1): the ratio is what it costs in
// round trips.

constexpr int kLinkDelayMs = 10;

void Delayed(benchmark::State& state) {
    if (!gProgram) {
        state.SkipWithError("no program side");
        return;
    }
    testing::Relay link(QString::fromStdString(gConnInfo));
    link.SetDelay(kLinkDelayMs);
    const std::string through = link.ConnInfo().toStdString();
    const Pq pq(through);
    std::optional<bench::Desk> desk;
    {
        const DeskAt at(through);
        desk.emplace().OpenAll();
    }
    const int members = bench::Sizes::ForLoans(gLoans).members;
    int n = 0;
    std::vector<bench::Side> sides;
    sides.push_back({"Post", [&] {
                         bench::PostLoans(*desk, 1, [&] { return 1 + (++n % members); });
                         return 0LL;
                     }});
    sides.push_back({"Move", [&] { return bench::NextLoan(*desk); }});
    sides.push_back({"Open", [&] {
                         desk->CloseAll();
                         desk->OpenAll();
                         return bench::ReadDetails(*desk);
                     }});
    sides.push_back({"Trip", [&] { return static_cast<long long>(PQntuples(pq.select("SELECT 1", kText).get())); }});
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_ms", 1e3, {{"Post", "Trip"}, {"Move", "Trip"}, {"Open", "Trip"}});
    desk.reset();
}

// QSqlTableModel's inserts, submitted one by one, on their own: it reads the whole table
// again after each, which would leave the caches cold and much memory to give back for
// whichever side came next among the others.
void StoreModel(benchmark::State& state) {
    const int members = bench::Sizes::ForLoans(gLoans).members;
    int n = 0;
    // As the browser shows them: the loans selected, new ones appended.
    auto loans = model("Revers");
    loans->setEditStrategy(QSqlTableModel::OnManualSubmit);
    selectAll(*loans);
    std::vector<bench::Side> sides{{"QSqlTableModel", [&] {
        for (int i = 0; i < kModelBatch; ++i) {
            QSqlRecord record = loans->record();
            record.setGenerated(QStringLiteral("ID"), false);  // the server numbers it
            record.setValue(QStringLiteral("ID_Clana"), 1 + (++n % members));
            record.setValue(QStringLiteral("Datum"), QDate(2024, 3, 5));
            if (!loans->insertRecord(-1, record) || !loans->submitAll())
                die("QSqlTableModel", qPrintable(loans->lastError().text()));
        }
        return 0LL;
    }}};
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_ms", 1e3 * kStores / kModelBatch, {});
}

// --- the run's database

// A port on localhost nobody listens on now (the kernel's choice), or 0.
int freeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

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
    RegisterBenchmark("Open", Open, &gConnInfo)->Unit(ms)->Iterations(gSamples);
    RegisterBenchmark("OpenTcp", Open, &gTcpConnInfo)->Unit(ms)->Iterations(gSamples);
    RegisterBenchmark("Bytes", Bytes)->Unit(ms)->Iterations(1);
    RegisterBenchmark("Peak", Peak)->Unit(ms)->Iterations(3);
    RegisterBenchmark("Rows", Rows)->Unit(ms)->Iterations(1);
    RegisterBenchmark("Move", Move)->Unit(ms)->Iterations(gSamples);
    RegisterBenchmark("Delayed", Delayed)->Unit(ms)->Iterations(gSamples);
    RegisterBenchmark("Refresh", Refresh)->Unit(ms)->Iterations(kRefreshSamples);
    RegisterBenchmark("Update", Update)->Unit(ms)->Iterations(gSamples);
    RegisterBenchmark("ItemDelete", ItemDelete)->Unit(ms)->Iterations(gSamples);
    // Last: they add loans.
    RegisterBenchmark("Store", Store)->Unit(ms)->Iterations(kStores / kBatch);
    RegisterBenchmark("StoreModel", StoreModel)->Unit(ms)->Iterations(kModelSamples);
}

void report(const bench::Collecting& c) {
    std::printf("\nRatios at %d loans on the server, medians of %d samples (stores: %d; QSqlTableModel's stores: %d) "
                "(lower is better; load average now %s):\n",
                gLoans, gSamples, kStores / kBatch, kModelSamples, qPrintable(bench::LoadAverages()));
    // What each ratio says, its counter, its target ("-": none, for the reader).
    const std::array<std::array<const char*, 3>, 37> ratios{{
        {"open + first details / libpq, binary results", "Open/Program/LibpqBinary", "<= 1.5"},
        {"open + first details / libpq, text results", "Open/Program/LibpqText", "<= 1.5"},
        {"open + first details / QSqlTableModel", "Open/Program/QSqlTableModel", "< 1"},
        {"open, rows as text / libpq, text results", "Open/ProgramText/LibpqText", "-"},
        {"open: rows as text / as binary", "Open/ProgramText/Program", "-"},
        {"open: libpq, text / binary results", "Open/LibpqText/LibpqBinary", "-"},
        {"open: QSqlTableModel / libpq, binary", "Open/QSqlTableModel/LibpqBinary", "-"},
        {"moves onto new loans / prepared SELECTs", "Move/ProgramNew/LibpqSelects", "<= 1.5"},
        {"moves back onto shown loans / prepared SELECTs", "Move/ProgramBack/LibpqSelects", "-"},
        {"moves onto new loans / QSqlTableModel", "Move/ProgramNew/QSqlTableModel", "< 1"},
        {"moves: QSqlTableModel / prepared SELECTs", "Move/QSqlTableModel/LibpqSelects", "-"},
        {"1,000 Posts / libpq: BEGIN, insert, COMMIT", "Store/Post/libpq", "<= 1.2"},
        {"1,000 Posts / libpq: the insert alone", "Store/Post/libpqAlone", "-"},
        {"1,000 Posts / libpq: the insert, the member shown", "Store/Post/libpqShown", "-"},
        {"stores: libpq BEGIN, insert, COMMIT / insert alone", "Store/libpq/libpqAlone", "-"},
        {"1,000 Posts, noted / not noted (the earlier store)", "Store/Post/PostUnnoted", "<= 1.1"},
        {"a loan's date changed / libpq's UPDATE by key", "Update/Program/libpq", "-"},
        {"libpq's UPDATE, key null-safe / a loan's date changed", "Update/libpqNullSafeKey/Program", "-"},
        {"a loan item deleted / libpq's DELETE by key", "ItemDelete/Program/libpq", "-"},
        {"libpq's DELETE, key null-safe / a loan item deleted", "ItemDelete/libpqNullSafeKey/Program", "-"},
        {"over TCP: open + first details / libpq, binary", "OpenTcp/Program/LibpqBinary", "<= 1.5"},
        {"over TCP: open + first details / QSqlTableModel", "OpenTcp/Program/QSqlTableModel", "-"},
        {"over TCP: bytes received at open / first screen's rows", "Bytes/program/screen", "<= 3"},
        {"over TCP: bytes received at open, MB", "Bytes/program_MB", "-"},
        {"over TCP: first screen's rows, kB", "Bytes/screen_kB", "-"},
        {"over TCP: the whole loans table, MB", "Bytes/loans_MB", "-"},
        {"peak memory of a fresh desk after open, MB", "Peak/program_MB", "-"},
        {"peak memory of libpq reading the first screen, MB", "Peak/libpq_screen_MB", "-"},
        {"loans and members read whole: heap / their values' bytes", "Rows/vs_values", "-"},
        {"  peak on the way there / their values' bytes", "Rows/peak_vs_values", "-"},
        {"  heap they take, MB", "Rows/kept_MB", "-"},
        {"10 ms each way: a Post / one round trip", "Delayed/Post/Trip", "<= 2"},
        {"10 ms each way: a move / one round trip", "Delayed/Move/Trip", "-"},
        {"10 ms each way: open + first details / one round trip", "Delayed/Open/Trip", "-"},
        {"another desk's 100 stores shown / reading them by key", "Refresh/Program/ByKey", "<= 2"},
        {"another desk's 100 stores: rows the desk read", "Refresh/rows_read", "-"},
        {"another desk's 100 stores: statements the desk ran", "Refresh/statements", "-"},
    }};
    for (const auto& [what, counter, target] : ratios) bench::PrintCounter(c, what, counter, target);
    bench::PrintSides(c, "open over TCP", "OpenTcp", {"Program", "ProgramText", "LibpqText", "LibpqBinary", "QSqlTableModel"}, "_ms",
                      "ms, median");
    bench::PrintSides(c, "open", "Open", {"Program", "ProgramText", "LibpqText", "LibpqBinary", "QSqlTableModel"}, "_ms",
                      "ms, median");
    bench::PrintSides(c, "move", "Move", {"ProgramNew", "ProgramBack", "LibpqSelects", "QSqlTableModel"}, "_us",
                      "us per move, median");
    bench::PrintSides(c, "store", "Store", {"Post", "PostUnnoted", "libpq", "libpqAlone", "libpqShown"}, "_ms",
                      "ms per 1,000, median");
    bench::PrintSides(c, "loan update", "Update", {"Program", "libpq", "libpqNullSafeKey"}, "_ms", "ms per update, median");
    bench::PrintSides(c, "item delete", "ItemDelete", {"Program", "libpq", "libpqNullSafeKey"}, "_ms", "ms per delete, median");
    bench::PrintSides(c, "10 ms each way", "Delayed", {"Post", "Move", "Open", "Trip"}, "_ms", "ms, median");
    bench::PrintSides(c, "another desk's stores", "Refresh", {"Program", "ByKey"}, "_ms", "ms, median");
    bench::PrintSides(c, "store", "StoreModel", {"QSqlTableModel"}, "_ms", "ms per 1,000, median, on its own");
    const double *model = c.Counter("StoreModel/QSqlTableModel_ms"), *libpq = c.Counter("Store/libpq_ms");
    if (model && libpq)
        std::printf("%-52s %8.2f   (on its own; target -)\n", "stores: QSqlTableModel / libpq", *model / *libpq);
}

}  // namespace

int main(int argc, char** argv) {
    const QString peak = bench::TakeArgument(argc, argv, "peak");
    if (!peak.isEmpty()) {
        QCoreApplication app(argc, argv);
        return peakChild(peak);
    }
    gLoans = bench::TakeLoansArgument(argc, argv, gLoans);
    const QString samples = bench::TakeArgument(argc, argv, "samples");
    if (!samples.isEmpty()) gSamples = std::max(1, samples.toInt());
    QCoreApplication app(argc, argv);

    std::optional<testing::OwnServer> ownServer;
    QString server = testing::TestServer();
    // Where the server is reached over TCP: the host and port in place of the socket's.
    QString tcpServer = qEnvironmentVariable("PROJEKAT_TEST_SERVER_TCP");
    if (server.isEmpty()) {
        std::printf("Starting a throwaway server ...\n");
        std::fflush(stdout);
        const int port = freeTcpPort();
        if (port > 0) qputenv("PG_SERVER_TCP_PORT", QByteArray::number(port));
        server = ownServer.emplace().ConnInfo();
        qunsetenv("PG_SERVER_TCP_PORT");
        if (port > 0) tcpServer = QStringLiteral("host=127.0.0.1 port=%1 user=projekat").arg(port);
    }
    const bench::Sizes sizes = bench::Sizes::ForLoans(gLoans);
    const QString file = bench::CachedBenchDatabase(sizes);
    std::optional<testing::ServerDatabase> database;
    database.emplace(QString(), true, server);
    fill(*database, file);
    gConnInfo = database->ConnInfo().toStdString();
    if (!tcpServer.isEmpty()) gTcpConnInfo = testing::WithDatabase(tcpServer, database->Name()).toStdString();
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
