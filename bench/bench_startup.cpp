// Start-up cost: the program's three windows created and the main one shown, against a
// bare QMainWindow created and shown, in the same run. The ratio is printed at the end.
#include "browser/Unit2.h"
#include "editor/Unit3.h"
#include "shell/Forms.h"
#include "shell/Unit1.h"

#include <QApplication>
#include <QMainWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

void BM_BareMainWindow(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow w;
        w.show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BareMainWindow)->Unit(benchmark::kMicrosecond);

void BM_ProgramStartUp(benchmark::State& state) {
    for (auto _ : state) {
        CreateForms();
        Form1->show();
        QCoreApplication::processEvents();
        DestroyForms();
    }
}
BENCHMARK(BM_ProgramStartUp)->Unit(benchmark::kMicrosecond);

// The main window's own share of the start-up: it alone, created and shown.
void BM_MainWindowAlone(benchmark::State& state) {
    for (auto _ : state) {
        TForm1 w;
        w.show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_MainWindowAlone)->Unit(benchmark::kMicrosecond);

// The browser's and the editor's shares: one more of each created, hidden as at
// start-up, beside the program's windows (the editor binds to the browser's loans,
// the tables to the main window's connection).
template <class Window>
void BM_WindowAlone(benchmark::State& state) {
    CreateForms();
    for (auto _ : state) {
        Window w;
        QCoreApplication::processEvents();
    }
    DestroyForms();
}
BENCHMARK(BM_WindowAlone<TForm2>)->Name("BM_BrowserAlone")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowAlone<TForm3>)->Name("BM_EditorAlone")->Unit(benchmark::kMicrosecond);

// Keeps the real time per iteration of each benchmark to print the ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        ratio("BM_ProgramStartUp", "start-up / bare main window (target <= 1.2x)");
        ratio("BM_MainWindowAlone", "main window alone / bare main window");
        ratio("BM_BrowserAlone", "browser alone, hidden / bare main window");
        ratio("BM_EditorAlone", "editor alone, hidden / bare main window");
    }

private:
    void ratio(const std::string& name, const char* label) const {
        const auto bare = times_.find("BM_BareMainWindow");
        const auto it = times_.find(name);
        if (bare != times_.end() && it != times_.end() && bare->second > 0)
            std::printf("%s: %.2fx\n", label, it->second / bare->second);
    }
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform warns on every window shown; the table is what counts.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
