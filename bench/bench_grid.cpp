// The data grid on 100,000 loans (or --loans=N) against the same grid on 1,000, measured
// in one run: if nothing walks every row, opening (beyond reading the table) and
// scrolling cost the same whatever the table's size. Reported as ratios, lower is
// better; 1 is the target.
#include "bench/BenchDatabase.h"
#include "controls/DataGrid.h"
#include "database/Connection.h"
#include "database/DataSource.h"
#include "database/Dataset.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

// A loans table of a given size in its own folder, shown in a grid.
struct Desk {
    QTemporaryDir dir;
    db::Connection connection;
    db::TableDataset loans;
    db::DataSource source;
    DataGrid grid;

    explicit Desk(int rows) {
        bench::MakeBenchDatabase(dir.filePath(QStringLiteral("Projekat.mdb")), {10, 10, rows, 0});
        QDir::setCurrent(dir.path());
        connection.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=Projekat.mdb"));
        connection.Open();  // the file is looked up now, in this folder
        loans.SetConnection(&connection);
        loans.SetTableName(QStringLiteral("Revers"));
        source.SetDataSet(&loans);
        grid.resize(281, 120);
        grid.show();
    }
    void Paint() { grid.viewport()->repaint(); }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(&grid, &press);
        Paint();
    }
};

using Clock = std::chrono::steady_clock;
template <class F>
double Seconds(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Made in main and gone before the application object is.
std::unique_ptr<Desk> gLarge, gSmall;
Desk& Large() { return *gLarge; }
Desk& Small() { return *gSmall; }

// Opening with the grid bound, over opening the bare table: what the grid adds.
void Open_GridOverTable(benchmark::State& state) {
    Desk& d = Large();
    double withGrid = 0, bare = 0;
    for (auto _ : state) {
        d.grid.SetDataSource(nullptr);
        bare += Seconds([&] { d.loans.Open(); });
        d.loans.Close();
        d.grid.SetDataSource(&d.source);
        withGrid += Seconds([&] {
            d.loans.Open();
            d.Paint();
        });
        d.loans.Close();
    }
    state.counters["ratio"] = withGrid / bare;
}

// Paging down and jumping to the ends, painted each time: 100,000 rows over 1,000.
void Scroll_LargeOverSmall(benchmark::State& state) {
    Desk& large = Large();
    Desk& small = Small();
    for (Desk* d : {&large, &small}) {
        d->grid.SetDataSource(&d->source);
        d->loans.Open();
    }
    const auto scroll = [](Desk& d) {
        return Seconds([&] {
            for (int i = 0; i < 20; ++i) d.Key(Qt::Key_PageDown);
            d.Key(Qt::Key_End, Qt::ControlModifier);
            for (int i = 0; i < 20; ++i) d.Key(Qt::Key_PageUp);
            d.Key(Qt::Key_Home, Qt::ControlModifier);
        });
    };
    double onLarge = 0, onSmall = 0;
    for (auto _ : state) {
        onLarge += scroll(large);
        onSmall += scroll(small);
    }
    state.counters["ratio"] = onLarge / onSmall;
}

}  // namespace

BENCHMARK(Open_GridOverTable)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Scroll_LargeOverSmall)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    // These figures are the file's: a server named in the environment would take the
    // grid's tables there instead.
    qunsetenv("PROJEKAT_SERVER");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int loans = bench::TakeLoansArgument(argc, argv, 100000);
    QApplication app(argc, argv);
    gLarge = std::make_unique<Desk>(loans);
    gSmall = std::make_unique<Desk>(1000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gSmall.reset();
    gLarge.reset();
    return 0;
}
