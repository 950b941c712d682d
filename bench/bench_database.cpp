// The data layer against its references, measured in one run and reported as ratios:
// opening the four linked tables (vs stepping the rows with SQLite's C API, and vs
// QSqlTableModel), moving through loans with the linked tables following (vs the
// indexed SELECTs per move), storing new loans one Post at a time (vs the same inserts
// through the C API), and the memory the open tables hold (vs QSqlTableModel, and vs
// the file's size). Build it as Release.
#include "bench/BenchDatabase.h"
#include "tests/LinkedTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlTableModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kTables[] = {"Revers", "Clan", "Stavke_Reversa", "Naslov"};
constexpr int kMoves = 10000;
constexpr int kStores = 1000;

// The browser's four tables, connected.
struct Desk : testing::LinkedTables {
    Desk() { conn.Open(); }
};

struct RawDb {
    sqlite3* db = nullptr;
    RawDb() {
        if (sqlite3_open_v2("Projekat.mdb", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::abort();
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

std::size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

std::vector<std::unique_ptr<QSqlTableModel>> openModels() {
    std::vector<std::unique_ptr<QSqlTableModel>> models;
    for (const char* name : kTables) {
        auto m = std::make_unique<QSqlTableModel>(nullptr, QSqlDatabase::database());
        m->setTable(QString::fromLatin1(name));
        if (!m->select()) std::abort();
        while (m->canFetchMore()) m->fetchMore();
        models.push_back(std::move(m));
    }
    return models;
}

// --- open

void Open_Linked(benchmark::State& state) {
    Desk desk;
    for (auto _ : state) {
        desk.OpenAll();
        state.PauseTiming();
        desk.CloseAll();
        state.ResumeTiming();
    }
}

void Open_CApiFloor(benchmark::State& state) {
    RawDb raw;
    for (auto _ : state) {
        long long sum = 0;
        for (const char* name : kTables) {
            sqlite3_stmt* st = raw.prepare(("SELECT * FROM \"" + std::string(name) + "\"").c_str());
            sum += stepAll(st);
            sqlite3_finalize(st);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void Open_QSqlTableModel(benchmark::State& state) {
    for (auto _ : state) {
        auto models = openModels();
        state.PauseTiming();
        models.clear();
        state.ResumeTiming();
    }
}

// --- move

void Move_Linked(benchmark::State& state) {
    Desk desk;
    desk.OpenAll();
    long long rows = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMoves; ++i) {
            if (desk.reversi.Eof())
                desk.reversi.First();
            else
                desk.reversi.Next();
            rows += desk.clanovi.RecordCount() + desk.stavke.RecordCount() + desk.naslovi.RecordCount();
        }
    }
    benchmark::DoNotOptimize(rows);
}

void Move_Selects(benchmark::State& state) {
    RawDb raw;
    std::vector<std::pair<long long, long long>> loans;  // ID, ID_Clana
    {
        sqlite3_stmt* st = raw.prepare("SELECT ID, ID_Clana FROM Revers");
        while (sqlite3_step(st) == SQLITE_ROW) loans.emplace_back(sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1));
        sqlite3_finalize(st);
    }
    sqlite3_stmt* member = raw.prepare("SELECT * FROM Clan WHERE ID = ?");
    sqlite3_stmt* items = raw.prepare("SELECT * FROM Stavke_Reversa WHERE ID_Reversa = ?");
    sqlite3_stmt* title = raw.prepare("SELECT * FROM Naslov WHERE ID = ?");
    size_t at = 0;
    long long sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMoves; ++i) {
            const auto& [id, memberId] = loans[at];
            at = (at + 1) % loans.size();
            sqlite3_bind_int64(member, 1, memberId);
            sum += stepAll(member);
            // The items, keeping the first one's title for the title grid.
            sqlite3_bind_int64(items, 1, id);
            long long firstTitle = -1;
            while (sqlite3_step(items) == SQLITE_ROW) {
                if (firstTitle < 0) firstTitle = sqlite3_column_int64(items, 1);
                sum += sqlite3_column_int64(items, 0) + sqlite3_column_bytes(items, 2);
            }
            sqlite3_reset(items);
            sqlite3_bind_int64(title, 1, firstTitle);
            sum += stepAll(title);
        }
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(member);
    sqlite3_finalize(items);
    sqlite3_finalize(title);
}

// --- store
//
// The two take turns in batches, so that a change in the disk's load (fsync dominates
// a commit) weighs on both alike; wall and CPU time are kept apart.

struct Clock {
    double wall = 0, cpu = 0;
    static double now(clockid_t id) {
        timespec t{};
        clock_gettime(id, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    template <class F>
    void time(F&& f) {
        const double w = now(CLOCK_MONOTONIC), c = now(CLOCK_THREAD_CPUTIME_ID);
        f();
        wall += now(CLOCK_MONOTONIC) - w;
        cpu += now(CLOCK_THREAD_CPUTIME_ID) - c;
    }
};

void Store(benchmark::State& state) {
    constexpr int kBatch = 50;
    Desk desk;
    desk.OpenAll();
    RawDb raw;
    sqlite3_stmt* insert = raw.prepare("INSERT INTO Revers (ID_Clana, Datum) VALUES (?, ?)");
    Clock post, capi;
    int n = 0;
    long long ids = 0;
    for (auto _ : state) {
        for (int done = 0; done < kStores; done += kBatch) {
            capi.time([&] {
                for (int i = 0; i < kBatch; ++i) {
                    if (sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
                    sqlite3_bind_int(insert, 1, 1 + (++n % 20000));
                    sqlite3_bind_text(insert, 2, "2024-03-05", -1, SQLITE_STATIC);
                    if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
                    sqlite3_reset(insert);
                    ids += sqlite3_last_insert_rowid(raw.db);
                    if (sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
                }
            });
            post.time([&] {
                for (int i = 0; i < kBatch; ++i) {
                    desk.reversi.Append();
                    desk.reversi.FieldByName(QStringLiteral("ID_Clana"))->SetValue(1 + (++n % 20000));
                    desk.reversi.FieldByName(QStringLiteral("Datum"))->SetText(QStringLiteral("5.3.2024"));
                    desk.reversi.Post();
                }
            });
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

// --- memory

void Memory(benchmark::State& state) {
    double ours = 0, qt = 0;
    for (auto _ : state) {
        {
            Desk desk;
            const std::size_t before = heapInUse();
            desk.OpenAll();
            ours = static_cast<double>(heapInUse() - before);
        }
        const std::size_t before = heapInUse();
        auto models = openModels();
        qt = static_cast<double>(heapInUse() - before);
    }
    const double file = static_cast<double>(QFileInfo(QStringLiteral("Projekat.mdb")).size());
    state.counters["tables_MB"] = ours / 1e6;
    state.counters["QSqlTableModel_MB"] = qt / 1e6;
    state.counters["file_MB"] = file / 1e6;
    state.counters["vs_QSqlTableModel"] = ours / qt;
    state.counters["vs_file"] = ours / file;
}

// Keeps each run's time per iteration, for the ratios printed at the end.
class Collecting : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;  // mean over the repetitions
    std::map<std::string, double> counters;  // of the last repetition
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations <= 0) continue;
            Mean& m = runs_[r.run_name.function_name];
            m.sum += r.real_accumulated_time / static_cast<double>(r.iterations);
            seconds[r.run_name.function_name] = m.sum / ++m.count;
            for (const auto& [name, counter] : r.counters) counters[r.run_name.function_name + "/" + name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    struct Mean {
        double sum = 0;
        int count = 0;
    };
    std::map<std::string, Mean> runs_;
};

void ratio(const Collecting& c, const char* what, const char* ours, const char* reference, const char* target) {
    const auto a = c.seconds.find(ours), b = c.seconds.find(reference);
    if (a == c.seconds.end() || b == c.seconds.end()) return;
    std::printf("%-40s %8.2f   (%s; target %s)\n", what, a->second / b->second, ours, target);
}

}  // namespace

BENCHMARK(Open_CApiFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Open_Linked)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Open_QSqlTableModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Move_Selects)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Move_Linked)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Store)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QString path = dir.filePath(QStringLiteral("Projekat.mdb"));
    std::printf("Generating %s ...\n", qPrintable(path));
    bench::MakeBenchDatabase(path);
    QDir::setCurrent(dir.path());
    QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    qdb.setDatabaseName(path);
    if (!qdb.open()) return 1;

    benchmark::Initialize(&argc, argv);
    Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (lower is better):\n");
    ratio(reporter, "open four linked tables / C API floor", "Open_Linked", "Open_CApiFloor", "<= 2");
    ratio(reporter, "open four linked tables / QSqlTableModel", "Open_Linked", "Open_QSqlTableModel", "< 1");
    ratio(reporter, "10,000 moves / indexed SELECTs per move", "Move_Linked", "Move_Selects", "<= 0.5");
    for (const char* r : {"wall_ratio", "cpu_ratio"})
        if (reporter.counters.count(std::string("Store/") + r))
            std::printf("%-40s %8.2f   (Store %s; target <= 1.2)\n", "1,000 Posts / C API inserts",
                        reporter.counters[std::string("Store/") + r], r);
    for (const char* r : {"vs_QSqlTableModel", "vs_file"})
        if (reporter.counters.count(std::string("Memory/") + r))
            std::printf("%-40s %8.2f   (Memory %s; target %s)\n", "memory of the open tables",
                        reporter.counters[std::string("Memory/") + r], r, r[3] == 'Q' ? "< 1" : "<= 4");
    benchmark::Shutdown();
    qdb.close();
    return 0;
}
