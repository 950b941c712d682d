// What the user waits for at the first screen: from the click on "Otvori Bazu" until
// the four grids are drawn in a real window, and the memory the process then holds, at
// several sizes, against the browser a Qt developer writes in an afternoon: four
// QTableViews over QSqlTableModels, whose rows are fetched as the views scroll, the
// three details filtered on the first loan.
//
//   bench_screen [--sizes=10000,300000,3000000] [--samples=S] [benchmark options]
//
// Each size is N loans with a library's proportions (N/5 members, N/2 titles, 3 items
// per loan), a file made once in the build tree (10M loans: about 1.5 GB, a minute or
// two; --sizes=10000,300000,3000000,10000000 to include it). Each sample (S = 5 unless
// given) is a fresh process on a private X server, the file in the page cache, the
// program and the reference in turns. A child times from the click until the event loop
// has drawn the last of the four grids (and handed the window to the X server), then
// reports that and its peak resident memory.
//
// Build it as Release.
#include "bench/BenchDatabase.h"
#include "bench/XServer.h"
#include "browser/Unit2.h"
#include "controls/DataGrid.h"
#include "shell/Forms.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlTableModel>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int gSamples = 5;
bench::XServer* gServer = nullptr;

// --- the children

// Tells when each of the watched widgets has been painted since Arm.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const std::vector<QWidget*>& widgets) : widgets_(widgets) {
        for (QWidget* w : widgets_) w->installEventFilter(this);
    }
    void Arm() { painted_.clear(); }
    bool All() const { return painted_.size() == widgets_.size(); }
    // Runs the event loop until every widget has been painted, at most 60 s.
    bool WaitAll() {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!All() && Clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // What was painted is handed to the X server in the same turn of the loop; what
        // came with it (the scroll bars' ranges, a second layout) is drawn now too.
        QCoreApplication::processEvents();
        return All();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted_[watched] = true;
        return false;
    }

private:
    std::vector<QWidget*> widgets_;
    std::map<QObject*, bool> painted_;
};

// Shows the window, lets it settle, clicks, waits for the grids; prints seconds and KB.
template <class Click>
int measureClick(QWidget& window, const std::vector<QWidget*>& grids, Click&& click) {
    PaintWatch watch(grids);
    window.show();
    if (!watch.WaitAll()) return 3;  // the empty grids' first drawing
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    watch.Arm();
    const Clock::time_point start = Clock::now();
    click();
    if (!watch.WaitAll()) return 4;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.9f %f\n", seconds, bench::PeakResidentMb());
    std::fflush(stdout);
    return 0;
}

int programChild() {
    CreateForms();
    std::vector<QWidget*> grids;
    for (const char* name : {"DBGrid1", "DBGrid2", "DBGrid3", "DBGrid4"}) {
        auto* grid = Form2->findChild<DataGrid*>(QLatin1String(name));
        if (!grid) return 2;
        grids.push_back(grid->viewport());
    }
    auto* open = Form2->findChild<QPushButton*>(QStringLiteral("Button1"));
    if (!open) return 2;
    return measureClick(*Form2, grids, [&] { open->click(); });
}

// The reference: the same four grids as a Qt developer lays them out.
struct LazyBrowser : QWidget {
    QPushButton open{QStringLiteral("Otvori Bazu"), this};
    QTableView views[4];
    std::unique_ptr<QSqlTableModel> models[4];

    LazyBrowser() {
        resize(837, 573);
        open.setGeometry(192, 64, 75, 25);
        const QRect places[4] = {{40, 152, 281, 120}, {368, 152, 417, 120}, {32, 368, 297, 120}, {368, 368, 433, 120}};
        for (int i = 0; i < 4; ++i) {
            views[i].setParent(this);
            views[i].setGeometry(places[i]);
        }
    }
    QString number(int model, int column) const {
        return QString::number(models[model]->data(models[model]->index(0, column)).toLongLong());
    }
    // "Otvori Bazu": connects, selects the loans (the driver fetches the first rows only,
    // the view asks for more as it scrolls) and each detail filtered on its master's
    // first row.
    void Open() {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QStringLiteral("Projekat.mdb"));
        if (!db.open()) std::abort();
        const char* tables[4] = {"Revers", "Clan", "Stavke_Reversa", "Naslov"};
        for (int i = 0; i < 4; ++i) {
            models[i] = std::make_unique<QSqlTableModel>(nullptr, db);
            models[i]->setTable(QLatin1String(tables[i]));
        }
        const auto select = [&](int i) {
            if (!models[i]->select()) std::abort();
            views[i].setModel(models[i].get());
        };
        select(0);
        models[1]->setFilter(QStringLiteral("ID = ") + number(0, 1));
        select(1);
        models[2]->setFilter(QStringLiteral("ID_Reversa = ") + number(0, 0));
        select(2);
        models[3]->setFilter(QStringLiteral("ID = ") + number(2, 1));
        select(3);
    }
};

int referenceChild() {
    auto* browser = new LazyBrowser;  // never deleted: the process ends right after
    std::vector<QWidget*> grids;
    for (QTableView& v : browser->views) grids.push_back(v.viewport());
    return measureClick(*browser, grids, [&] { browser->Open(); });
}

// --- the parent

struct Sample {
    double seconds = 0, peakMb = 0;
};

Sample runChild(const QString& folder, const char* what) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(gServer->Display()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("PROJEKAT_SERVER"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child=%1").arg(QLatin1String(what))});
    Sample s;
    if (!child.waitForFinished(10 * 60 * 1000) || child.exitCode() != 0 ||
        std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf", &s.seconds, &s.peakMb) != 2) {
        std::fprintf(stderr, "bench_screen: the \"%s\" child failed (exit %d)\n", what, child.exitCode());
        std::exit(1);
    }
    return s;
}

void loadIntoPageCache(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    while (!file.read(1 << 20).isEmpty()) {
    }
}

// Results per size, for the ratios between sizes.
struct Figures {
    double program = 0, reference = 0, programMb = 0, referenceMb = 0;
};
std::map<int, Figures> gFigures;

void ClickToPainted(benchmark::State& state, int loans) {
    if (!gServer) {
        state.SkipWithError("no private X server (package xvfb)");
        return;
    }
    const QString file = bench::CachedBenchDatabase(bench::Sizes::ForLoans(loans));
    QTemporaryDir folder;
    if (!folder.isValid() || !QFile::link(file, folder.filePath(QStringLiteral("Projekat.mdb")))) std::abort();
    loadIntoPageCache(file);
    std::vector<double> program, reference, ratios, programMb, referenceMb;
    bool programFirst = true;
    for (auto _ : state) {
        Sample p, r;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == programFirst)
                p = runChild(folder.path(), "program");
            else
                r = runChild(folder.path(), "reference");
        }
        programFirst = !programFirst;
        program.push_back(p.seconds);
        reference.push_back(r.seconds);
        ratios.push_back(p.seconds / r.seconds);
        programMb.push_back(p.peakMb);
        referenceMb.push_back(r.peakMb);
        state.SetIterationTime(p.seconds);
    }
    Figures& f = gFigures[loans];
    f = {bench::Median(program), bench::Median(reference), bench::Median(programMb), bench::Median(referenceMb)};
    state.counters["program_ms"] = f.program * 1e3;
    state.counters["qt_lazy_ms"] = f.reference * 1e3;
    state.counters["ratio"] = bench::Median(ratios);
    state.counters["program_MB"] = f.programMb;
    state.counters["qt_lazy_MB"] = f.referenceMb;
    state.counters["MB_ratio"] = f.programMb / f.referenceMb;
}

std::vector<int> parseSizes(const QString& text) {
    std::vector<int> sizes;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 10) {
            std::fprintf(stderr, "--sizes wants whole numbers of at least 10, not \"%s\"\n", qPrintable(part));
            std::exit(2);
        }
        sizes.push_back(n);
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    const QString child = bench::TakeArgument(argc, argv, "child");
    if (!child.isEmpty()) {
        QApplication app(argc, argv);
        if (child == QLatin1String("program")) return programChild();
        if (child == QLatin1String("reference")) return referenceChild();
        return 2;
    }
    QString sizesText = bench::TakeArgument(argc, argv, "sizes");
    if (sizesText.isEmpty()) sizesText = QStringLiteral("10000,300000,3000000");
    const std::vector<int> sizes = parseSizes(sizesText);
    const QString samples = bench::TakeArgument(argc, argv, "samples");
    if (!samples.isEmpty()) gSamples = std::max(1, samples.toInt());
    QCoreApplication app(argc, argv);
    bench::XServer server;
    const std::string error = server.Start();
    if (error.empty())
        gServer = &server;
    else
        std::fprintf(stderr, "bench_screen: %s\n", error.c_str());
    std::printf("Load average %s\n", qPrintable(bench::LoadAverages()));
    for (int loans : sizes)
        benchmark::RegisterBenchmark(("ClickToPainted/" + std::to_string(loans)).c_str(), ClickToPainted, loans)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(gSamples);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nClick on \"Otvori Bazu\" until the four grids are drawn, medians of %d fresh processes "
                "(lower is better; load average now %s):\n",
                gSamples, qPrintable(bench::LoadAverages()));
    for (const auto& [loans, f] : gFigures)
        std::printf("%9d loans: program %8.1f ms, %7.1f MB; lazy QSqlTableModel browser %7.1f ms, %6.1f MB; "
                    "ratios %6.2fx time, %5.2fx memory (targets <= 1.5x, <= 1.2x)\n",
                    loans, f.program * 1e3, f.programMb, f.reference * 1e3, f.referenceMb, f.program / f.reference,
                    f.programMb / f.referenceMb);
    if (gFigures.size() >= 2) {
        const Figures& small = gFigures.begin()->second;
        const Figures& large = gFigures.rbegin()->second;
        std::printf("%d / %d loans: program %.2fx (target <= 1.3x), lazy browser %.2fx\n", gFigures.rbegin()->first,
                    gFigures.begin()->first, large.program / small.program, large.reference / small.reference);
    }
    benchmark::Shutdown();
    return 0;
}
