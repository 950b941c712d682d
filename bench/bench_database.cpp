// The data layer against its references, measured in one run and reported as ratios.
//
//   bench_database [--loans=N] [--samples=S] [--first-open-samples=F] [benchmark options]
//
// N loans (100000 unless given); S samples of each side of the warm open and the moves
// (15 unless given), taken in turns (see bench::TakeTurns); F fresh processes of each
// side for the first open (7 unless given).
//
// The database has N loans, N/5 members, N/2 titles and 3 items per loan; it is made
// once per size in the build tree and copied for each run, since the stores write to it.
//
// Opening: the browser's four linked tables opened and the first loan's details read,
// against SQLite's C API stepping the loans table alone (opened as the data layer opens
// it, without the API's mutex), against stepping all four tables, and against the lazy
// browser a Qt developer writes with QSqlTableModel (and the same fetching every row). The warm figure repeats the open
// in one process; the first open is measured in a fresh process per sample (as the user
// meets it), once with the file in the page cache and once with its pages dropped
// before each sample. The heap after the first open is measured in
// that fresh process.
//
// Moving (1,000 moves a sample): onto loans not shown since the open, and back and forth
// between two shown, each with its three detail tables following, against one indexed
// SELECT per detail table. Storing: 1,000 Posts against the same inserts through the C API.
//
// Another desk's stores (20 samples): another connection updates 100 of the 200 loans
// the desk has read, each a transaction of its own; the desk sees the file's data
// version move and reads again the rows it shows (the loans' run read, the current
// loan's details), against reading those 100 loans by key with the C API (one prepared
// statement). The rows and statements the desk read are reported too.
//
// Rows kept: the loans and members read whole, as a table without a usable key or index
// is, the heap they take against the bytes of their values.
//
// Build it as Release.
#include "bench/BenchDatabase.h"
#include "bench/BenchDesk.h"
#include "bench/BenchReport.h"
#include "database/ChangeWatch.h"
#include "database/engine/Engine.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlTableModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kTables[] = {"Revers", "Clan", "Stavke_Reversa", "Naslov"};
constexpr int kMoves = 1000;  // a sample
constexpr int kStores = 1000;

int gLoans = 100000;
int gFirstOpenSamples = 7;
int gSamples = 15;

// The C API opened as the data layer opens its file: from one thread, so without
// SQLite's per-call mutex.
struct RawDb {
    sqlite3* db = nullptr;
    RawDb() {
        if (sqlite3_open_v2("Projekat.mdb", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    }
    ~RawDb() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const char* sql) const {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
        return st;
    }
};

// Reads every column of every row the statement yields, as a program must to keep them.
long long stepAll(sqlite3_stmt* st) {
    long long sum = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: sum += sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: sum += static_cast<long long>(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT:
                sum += *sqlite3_column_text(st, c);
                sum += sqlite3_column_bytes(st, c);
                break;
            default: break;
            }
        }
    }
    sqlite3_reset(st);
    return sum;
}

long long stepTable(const RawDb& raw, const char* name) {
    sqlite3_stmt* st = raw.prepare(("SELECT * FROM \"" + std::string(name) + "\"").c_str());
    const long long sum = stepAll(st);
    sqlite3_finalize(st);
    return sum;
}

// The browser a Qt developer writes with QSqlTableModel: the loans selected (the driver
// fetches the first rows, a view asks for more as it scrolls), each detail filtered on
// its master's first row, and what the grids show read. all: every row of every table
// fetched, as the earlier reference did.
std::vector<std::unique_ptr<QSqlTableModel>> openModels(bool all = false) {
    std::vector<std::unique_ptr<QSqlTableModel>> models;
    const auto number = [&](int model, int column) {
        return QString::number(models[static_cast<size_t>(model)]->data(models[static_cast<size_t>(model)]->index(0, column)).toLongLong());
    };
    for (const char* name : kTables) {
        auto m = std::make_unique<QSqlTableModel>(nullptr, QSqlDatabase::database());
        m->setTable(QString::fromLatin1(name));
        if (!all) {
            if (models.size() == 1) m->setFilter(QStringLiteral("ID = ") + number(0, 1));
            if (models.size() == 2) m->setFilter(QStringLiteral("ID_Reversa = ") + number(0, 0));
            if (models.size() == 3) m->setFilter(QStringLiteral("ID = ") + number(2, 1));
        }
        if (!m->select()) std::abort();
        while (all && m->canFetchMore()) m->fetchMore();
        long long sum = 0;
        for (int r = 0; r < std::min(m->rowCount(), bench::kShownRows); ++r)
            for (int c = 0; c < m->columnCount(); ++c) sum += m->data(m->index(r, c)).toString().size();
        benchmark::DoNotOptimize(sum);
        models.push_back(std::move(m));
    }
    return models;
}

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// --- open, warm: the sides in turns (see bench::TakeTurns), the tables closed untimed

void Open(benchmark::State& state) {
    bench::Desk desk;
    RawDb raw;
    std::vector<std::unique_ptr<QSqlTableModel>> models;
    std::vector<bench::Side> sides;
    sides.push_back({"Linked", [&] { return bench::ShowOpened(desk); }, [&] { desk.CloseAll(); }});
    sides.push_back({"CApiLoans", [&] { return stepTable(raw, "Revers"); }});
    sides.push_back({"CApiFourTables", [&] {
                         long long sum = 0;
                         for (const char* name : kTables) sum += stepTable(raw, name);
                         return sum;
                     }});
    sides.push_back({"QtLazy", [&] {
                         models = openModels();
                         return 0LL;
                     },
                     [&] { models.clear(); }});
    sides.push_back({"QSqlTableModelAll", [&] {
                         models = openModels(true);
                         return 0LL;
                     },
                     [&] { models.clear(); }});
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_ms", 1e3,
                           {{"Linked", "CApiLoans"}, {"Linked", "CApiFourTables"}, {"Linked", "QtLazy"},
                            {"Linked", "QSqlTableModelAll"}});
}

// --- open, first in a fresh process
//
// The child ("--first-open=linked|capi", run in the database's folder) measures itself
// from before connecting to after reading what is shown, prints seconds and heap bytes,
// and leaves without tearing anything down.

int firstOpenChild(const QString& what) {
    const std::size_t heapBefore = bench::HeapInUse();
    const sqlite3_int64 sqliteBefore = sqlite3_memory_used();
    const Clock::time_point start = Clock::now();
    long long sum = 0;
    if (what == QLatin1String("linked")) {
        auto* desk = new bench::Desk;  // never deleted: the process ends right after
        desk->OpenAll();
        sum = bench::ReadShown(desk->reversi) + bench::ReadDetails(*desk);
    } else if (what == QLatin1String("capi")) {
        auto* raw = new RawDb;
        sum = stepTable(*raw, "Revers");
    } else {
        return 2;
    }
    const double seconds = secondsSince(start);
    benchmark::DoNotOptimize(sum);
    std::printf("%.9f %zu %lld\n", seconds, bench::HeapInUse() - heapBefore,
                static_cast<long long>(sqlite3_memory_used() - sqliteBefore));
    std::fflush(stdout);
    std::_Exit(0);
}

// Drops the file's pages from the page cache (clean pages only: the file is synced first).
void dropFromPageCache(const char* path) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) std::abort();
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Reads the file whole, so that what follows finds it in the page cache again.
void loadIntoPageCache(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    while (!file.read(1 << 20).isEmpty()) {
    }
}

struct ChildResult {
    double seconds = 0, heap = 0, sqliteHeap = 0;
};

ChildResult runChild(const char* what) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-open=%1").arg(QLatin1String(what))});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "first-open child \"%s\" failed\n", what);
        std::abort();
    }
    ChildResult r;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf %lf", &r.seconds, &r.heap, &r.sqliteHeap) != 3)
        std::abort();
    return r;
}

// Each iteration is one sample of each, in alternating order so that a drift in the
// machine's load weighs on both alike. Times are the medians over the samples.
void FirstOpen(benchmark::State& state, bool coldFile) {
    std::vector<double> linked, capi, ratios, heap, sqliteHeap;
    bool linkedFirst = true;
    for (auto _ : state) {
        ChildResult l, c;
        for (int turn = 0; turn < 2; ++turn) {
            if (coldFile) dropFromPageCache("Projekat.mdb");
            if ((turn == 0) == linkedFirst)
                l = runChild("linked");
            else
                c = runChild("capi");
        }
        linkedFirst = !linkedFirst;
        linked.push_back(l.seconds);
        capi.push_back(c.seconds);
        ratios.push_back(l.seconds / c.seconds);
        heap.push_back(l.heap);
        sqliteHeap.push_back(l.sqliteHeap);
        state.SetIterationTime(l.seconds);
    }
    if (coldFile) loadIntoPageCache("Projekat.mdb");
    state.counters["linked_ms"] = bench::Median(linked) * 1e3;
    state.counters["capi_ms"] = bench::Median(capi) * 1e3;
    state.counters["ratio"] = bench::Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["heap_MB"] = bench::Median(heap) / 1e6;
    state.counters["sqlite_MB"] = bench::Median(sqliteHeap) / 1e6;
    state.counters["heap_vs_file"] =
        bench::Median(heap) / static_cast<double>(QFileInfo(QStringLiteral("Projekat.mdb")).size());
}

// --- move: the sides in turns, kMoves a sample

// One indexed SELECT per detail table, onto the next loan each time.
class Selects {
public:
    Selects() {
        {
            sqlite3_stmt* st = raw_.prepare("SELECT ID, ID_Clana FROM Revers");
            while (sqlite3_step(st) == SQLITE_ROW)
                loans_.emplace_back(sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1));
            sqlite3_finalize(st);
        }
        member_ = raw_.prepare("SELECT * FROM Clan WHERE ID = ?");
        items_ = raw_.prepare("SELECT * FROM Stavke_Reversa WHERE ID_Reversa = ?");
        title_ = raw_.prepare("SELECT * FROM Naslov WHERE ID = ?");
    }
    ~Selects() {
        sqlite3_finalize(member_);
        sqlite3_finalize(items_);
        sqlite3_finalize(title_);
    }
    Selects(const Selects&) = delete;
    Selects& operator=(const Selects&) = delete;

    long long Moves(int n) {
        long long sum = 0;
        for (int i = 0; i < n; ++i) {
            const auto& [id, memberId] = loans_[at_];
            at_ = (at_ + 1) % loans_.size();
            sqlite3_bind_int64(member_, 1, memberId);
            sum += stepAll(member_);
            // The items, keeping the first one's title for the title grid.
            sqlite3_bind_int64(items_, 1, id);
            long long firstTitle = -1;
            while (sqlite3_step(items_) == SQLITE_ROW) {
                if (firstTitle < 0) firstTitle = sqlite3_column_int64(items_, 1);
                sum += sqlite3_column_int64(items_, 0) + sqlite3_column_bytes(items_, 2);
            }
            sqlite3_reset(items_);
            sqlite3_bind_int64(title_, 1, firstTitle);
            sum += stepAll(title_);
        }
        return sum;
    }

private:
    RawDb raw_;
    std::vector<std::pair<long long, long long>> loans_;  // ID, ID_Clana
    sqlite3_stmt *member_ = nullptr, *items_ = nullptr, *title_ = nullptr;
    size_t at_ = 0;
};

void Move(benchmark::State& state) {
    // The SELECTs' lookups touch pages all over the file, which the linked tables read whole.
    loadIntoPageCache("Projekat.mdb");
    bench::OnNewLoans onNew;
    bench::OnShownLoans onShown;
    Selects selects;
    std::vector<bench::Side> sides;
    sides.push_back({"New", [&] { return onNew.Moves(kMoves); }, [&] { onNew.Renew(kMoves); }});
    sides.push_back({"Back", [&] { return onShown.Moves(kMoves); }});
    sides.push_back({"Selects", [&] { return selects.Moves(kMoves); }});
    bench::TakeTurns(state, sides);
    bench::SetTurnCounters(state, sides, "_us", 1e6 / kMoves, {{"New", "Selects"}, {"Back", "Selects"}});
}

// --- store
//
// The two take turns in batches, so that a change in the disk's load (fsync dominates
// a commit) weighs on both alike; wall and CPU time are kept apart.

void Store(benchmark::State& state) {
    constexpr int kBatch = 50;
    bench::Desk desk;
    desk.OpenAll();
    RawDb raw;
    sqlite3_stmt* insert = raw.prepare("INSERT INTO Revers (ID_Clana, Datum) VALUES (?, ?)");
    const int members = bench::Sizes::ForLoans(gLoans).members;
    bench::Timer post, capi;
    int n = 0;
    long long ids = 0;
    for (auto _ : state) {
        for (int done = 0; done < kStores; done += kBatch) {
            capi.Time([&] {
                for (int i = 0; i < kBatch; ++i) {
                    if (sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
                    sqlite3_bind_int(insert, 1, 1 + (++n % members));
                    sqlite3_bind_text(insert, 2, "2024-03-05", -1, SQLITE_STATIC);
                    if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
                    sqlite3_reset(insert);
                    ids += sqlite3_last_insert_rowid(raw.db);
                    if (sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
                }
            });
            post.Time([&] { bench::PostLoans(desk, kBatch, [&] { return 1 + (++n % members); }); });
        }
    }
    benchmark::DoNotOptimize(ids);
    sqlite3_finalize(insert);
    const double runs = static_cast<double>(state.iterations());
    state.counters["Post_ms"] = post.wall / runs * 1e3;
    state.counters["CApi_ms"] = capi.wall / runs * 1e3;
    state.counters["wall_ratio"] = post.wall / capi.wall;
    state.counters["cpu_ratio"] = post.cpu / capi.cpu;
}

// --- another desk's stores

constexpr int kOthersStores = 100, kRefreshSamples = 20;

struct Reads : db::engine::Trace {
    long long rows = 0, runs = 0;
    void Executed(std::string_view) override { ++runs; }
    void RowRead(std::string_view) override { ++rows; }
};

void Refresh(benchmark::State& state) {
    bench::Desk desk;
    desk.OpenAll();
    desk.reversi.ReadRows(0, 2 * kOthersStores - 1);
    const int id = desk.reversi.FieldByName(QStringLiteral("ID"))->Index();
    const int date = desk.reversi.FieldByName(QStringLiteral("Datum"))->Index();
    std::vector<long long> changed;
    for (int r = 0; r < 2 * kOthersStores; r += 2) changed.push_back(desk.reversi.ValueAt(r, id).toLongLong());
    RawDb other;
    sqlite3_stmt* update = other.prepare("UPDATE Revers SET Datum = ? WHERE ID = ?");
    std::string byKey = "SELECT * FROM Revers WHERE ID IN (";
    for (int i = 0; i < kOthersStores; ++i) byKey += i > 0 ? ", ?" : "?";
    RawDb raw;
    sqlite3_stmt* read = raw.prepare((byKey + ")").c_str());
    for (int i = 0; i < kOthersStores; ++i) sqlite3_bind_int64(read, i + 1, changed[static_cast<size_t>(i)]);
    QDate day(2030, 1, 1);
    const auto store = [&] {
        day = day.addDays(1);
        const QByteArray text = day.toString(Qt::ISODate).toLatin1();
        for (long long k : changed) {
            sqlite3_bind_text(update, 1, text.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 2, k);
            if (sqlite3_step(update) != SQLITE_DONE) std::abort();
            sqlite3_reset(update);
        }
    };
    store();
    Reads reads;
    desk.conn.Handle().SetTrace(&reads);
    int samples = 0;
    const int last = 2 * (kOthersStores - 1);
    std::vector<bench::Side> sides;
    sides.push_back({"Program",
                     [&] {
                         desk.conn.Changes().CheckNow();
                         if (desk.reversi.ValueAt(last, date).toDate() != day) std::abort();
                         ++samples;
                         return 0LL;
                     },
                     store});
    sides.push_back({"ByKey", [&] { return stepAll(read); }});
    bench::TakeTurns(state, sides);
    desk.conn.Handle().SetTrace(nullptr);
    sqlite3_finalize(update);
    sqlite3_finalize(read);
    bench::SetTurnCounters(state, sides, "_ms", 1e3, {{"Program", "ByKey"}});
    state.counters["rows_read"] = samples > 0 ? double(reads.rows) / samples : 0;
    state.counters["statements"] = samples > 0 ? double(reads.runs) / samples : 0;
}

// --- memory, warm: the open repeated in this process, against the lazy QSqlTableModel browser

void Memory(benchmark::State& state) {
    double ours = 0, qt = 0;
    for (auto _ : state) {
        {
            bench::Desk desk;
            const std::size_t before = bench::HeapInUse();
            desk.OpenAll();
            benchmark::DoNotOptimize(bench::ReadShown(desk.reversi) + bench::ReadDetails(desk));
            ours = static_cast<double>(bench::HeapInUse() - before);
        }
        const std::size_t before = bench::HeapInUse();
        auto models = openModels();
        qt = static_cast<double>(bench::HeapInUse() - before);
    }
    const double file = static_cast<double>(QFileInfo(QStringLiteral("Projekat.mdb")).size());
    state.counters["tables_MB"] = ours / 1e6;
    state.counters["QtLazy_MB"] = qt / 1e6;
    state.counters["file_MB"] = file / 1e6;
    state.counters["vs_QtLazy"] = ours / qt;
    state.counters["vs_file"] = ours / file;
}

// --- rows kept: tables read whole (as a table without a usable key or index is), the
// heap they take against the bytes of their values (8 for a number, a text's own bytes)

long long valueBytes(const RawDb& raw, const char* table, std::initializer_list<const char*> columns) {
    std::string sql = "SELECT 0";
    for (const char* c : columns)
        sql += std::string(" + sum(CASE typeof(\"") + c + "\") WHEN 'integer' THEN 8 WHEN 'real' THEN 8 WHEN 'null' THEN 0 " +
               "ELSE length(CAST(\"" + c + "\" AS BLOB)) END)";
    sql += std::string(" FROM \"") + table + "\"";
    sqlite3_stmt* st = raw.prepare(sql.c_str());
    const long long bytes = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    return bytes;
}

void Rows(benchmark::State& state) {
    const RawDb raw;
    const double values = static_cast<double>(valueBytes(raw, "Revers", {"ID", "ID_Clana", "Datum"}) +
                                              valueBytes(raw, "Clan", {"ID", "Ime", "Prezime", "Adresa"}));
    double kept = 0;
    for (auto _ : state) {
        bench::Desk desk;
        bench::WholeTables tables(desk.conn);
        const std::size_t before = bench::HeapInUse();
        benchmark::DoNotOptimize(tables.Open());
        kept = static_cast<double>(bench::HeapInUse() - before);
    }
    state.counters["kept_MB"] = kept / 1e6;
    state.counters["values_MB"] = values / 1e6;
    state.counters["vs_values"] = kept / values;
}

void registerBenchmarks() {
    using benchmark::RegisterBenchmark;
    const auto ms = benchmark::kMillisecond;
    RegisterBenchmark("Open", Open)->Unit(ms)->Iterations(gSamples);
    RegisterBenchmark("FirstOpen_CachedFile", FirstOpen, false)->Unit(ms)->UseManualTime()->Iterations(gFirstOpenSamples);
    RegisterBenchmark("FirstOpen_ColdFile", FirstOpen, true)->Unit(ms)->UseManualTime()->Iterations(gFirstOpenSamples);
    RegisterBenchmark("Move", Move)->Unit(ms)->Iterations(gSamples);
    RegisterBenchmark("Memory", Memory)->Unit(ms)->Iterations(1);
    RegisterBenchmark("Rows", Rows)->Unit(ms)->Iterations(1);
    RegisterBenchmark("Refresh", Refresh)->Unit(ms)->Iterations(kRefreshSamples);
    // Last: it adds loans to the file.
    RegisterBenchmark("Store", Store)->Unit(ms)->Iterations(3);
}

}  // namespace

int main(int argc, char** argv) {
    // These figures are the file's: a server named in the environment would take the desk
    // (and the fresh processes it starts) there instead.
    qunsetenv("PROJEKAT_SERVER");
    const QString child = bench::TakeArgument(argc, argv, "first-open");
    if (!child.isEmpty()) {
        QCoreApplication app(argc, argv);
        return firstOpenChild(child);
    }
    gLoans = bench::TakeLoansArgument(argc, argv, gLoans);
    const QString firstOpenSamples = bench::TakeArgument(argc, argv, "first-open-samples");
    if (!firstOpenSamples.isEmpty()) gFirstOpenSamples = std::max(1, firstOpenSamples.toInt());
    const QString samples = bench::TakeArgument(argc, argv, "samples");
    if (!samples.isEmpty()) gSamples = std::max(1, samples.toInt());

    QCoreApplication app(argc, argv);
    const bench::Sizes sizes = bench::Sizes::ForLoans(gLoans);
    const QString cached = bench::CachedBenchDatabase(sizes);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QString path = dir.filePath(QStringLiteral("Projekat.mdb"));
    if (!QFile::copy(cached, path)) return 1;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QDir::setCurrent(dir.path());
    std::printf("%d loans, %d members, %d titles, %d items per loan; %.1f MB; load average %s\n", sizes.loans,
                sizes.members, sizes.titles, sizes.itemsPerLoan, static_cast<double>(QFileInfo(path).size()) / 1e6,
                qPrintable(bench::LoadAverages()));
    QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    qdb.setDatabaseName(path);
    if (!qdb.open()) return 1;

    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    bench::Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios at %d loans (lower is better; load average now %s):\n", gLoans,
                qPrintable(bench::LoadAverages()));
    bench::PrintCounter(reporter, "open + first details / C API, loans table, warm", "Open/Linked/CApiLoans", "<= 1.3");
    bench::PrintCounter(reporter, "open + first details / C API, four tables, warm", "Open/Linked/CApiFourTables", "-");
    bench::PrintCounter(reporter, "open four linked tables / lazy QSqlTableModel browser, warm", "Open/Linked/QtLazy", "<= 1.5");
    bench::PrintCounter(reporter, "  same / QSqlTableModel fetching every row", "Open/Linked/QSqlTableModelAll", "-");
    bench::PrintSides(reporter, "open, warm", "Open", {"Linked", "CApiLoans", "CApiFourTables", "QtLazy", "QSqlTableModelAll"}, "_ms",
                      "ms, median");
    bench::PrintCounter(reporter, "first open in a fresh process / C API, loans", "FirstOpen_CachedFile/ratio", "<= 1.3");
    bench::PrintCounter(reporter, "  same, file dropped from the page cache", "FirstOpen_ColdFile/ratio", "-");
    bench::PrintCounter(reporter, "heap after the first open, MB", "FirstOpen_CachedFile/heap_MB", "<= 0.3x before");
    bench::PrintCounter(reporter, "heap after the first open / file size", "FirstOpen_CachedFile/heap_vs_file", "<= 0.3x before");
    bench::PrintCounter(reporter, "moves onto new loans / indexed SELECTs", "Move/New/Selects", "<= 1.5");
    bench::PrintCounter(reporter, "moves back onto shown loans / SELECTs", "Move/Back/Selects", "as before");
    bench::PrintSides(reporter, "move", "Move", {"New", "Back", "Selects"}, "_us", "us per move, median");
    bench::PrintCounter(reporter, "1,000 Posts / C API inserts, CPU", "Store/cpu_ratio", "<= 1.2");
    bench::PrintCounter(reporter, "1,000 Posts / C API inserts, wall", "Store/wall_ratio", "-");
    bench::PrintCounter(reporter, "memory of the open tables / lazy QSqlTableModel browser, warm", "Memory/vs_QtLazy", "<= 1.2");
    bench::PrintCounter(reporter, "memory of the open tables / file size, warm", "Memory/vs_file", "-");
    bench::PrintCounter(reporter, "loans and members read whole: heap / their values' bytes", "Rows/vs_values", "-");
    bench::PrintCounter(reporter, "  heap they take, MB", "Rows/kept_MB", "-");
    bench::PrintCounter(reporter, "another desk's 100 stores shown / reading them by key", "Refresh/Program/ByKey", "-");
    bench::PrintCounter(reporter, "  rows the desk read (the 200 loans shown, details)", "Refresh/rows_read", "-");
    bench::PrintCounter(reporter, "  statements the desk ran", "Refresh/statements", "-");
    bench::PrintSides(reporter, "another desk's stores", "Refresh", {"Program", "ByKey"}, "_ms", "ms, median");
    benchmark::Shutdown();
    qdb.close();
    return 0;
}
