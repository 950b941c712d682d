// Start-up cost, as the user meets it: a whole process, from exec until its main window
// is mapped, the program against a minimal Qt program showing one QMainWindow (built in
// the same tree with the same flags). They run in turns, many times, on a private
// X server; the figure is the ratio of the medians. Children are started with the
// executables and libraries in the page cache (after a few runs that are not counted).
// Beside them run the program's own main window alone (the same visible window without
// the hidden ones: the start-up the program would have if they cost nothing), and the
// bare window with one label: the bare one sets up no fonts before it is mapped, and no
// window with text can do without, so its ratio tells how much of the program's is the
// fonts'.
//
//   bench_startup [--startup-runs=N] [benchmark options]    (N = 40 unless given)
//
// Beside it, the shares of the program's windows measured inside this process, warm,
// against the program's own in-process start-up.
#include "bench/BenchDatabase.h"
#include "bench/XServer.h"
#include "browser/Unit2.h"
#include "database/Connection.h"
#include "editor/Unit3.h"
#include "shell/Forms.h"
#include "shell/Unit1.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int gStartupRuns = 40;

// --- whole processes

bench::XServer* gServer = nullptr;
std::string gServerError = "not started";

// Runs the executable on the private server and returns the seconds from just before
// exec until its first window is mapped; negative when it maps none in time.
double timeToMapped(const char* path) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
    env.push_back("DISPLAY=" + gServer->Display());
    env.emplace_back("QT_QPA_PLATFORM=xcb");
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int rc = posix_spawn(&pid, path, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    const xcb_window_t window = gServer->WaitForMap(20000);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (window == 0) return -1;
    gServer->WaitForDestroy(window, 5000);
    return seconds;
}

void StartUp_Processes(benchmark::State& state) {
    if (!gServer) {
        state.SkipWithError(gServerError.c_str());
        return;
    }
    // The program, the bare window and the window with text; each round starts with
    // the next of them, so that a shared machine's load falls on all alike.
    const char* const children[] = {PROJEKAT_PROGRAM, PROJEKAT_BARE_WINDOW, PROJEKAT_TEXT_WINDOW, PROJEKAT_MAIN_WINDOW};
    constexpr int kChildren = 4;
    // Not counted: brings the executables and their libraries into the page cache.
    for (int i = 0; i < 3; ++i)
        for (const char* child : children)
            if (timeToMapped(child) < 0) {
                state.SkipWithError("a child showed no window");
                return;
            }
    std::vector<double> times[kChildren], ratios, ownRatios;
    int first = 0;
    for (auto _ : state) {
        double t[kChildren];
        for (int turn = 0; turn < kChildren; ++turn) {
            const int child = (first + turn) % kChildren;
            t[child] = timeToMapped(children[child]);
            if (t[child] < 0) {
                state.SkipWithError("a child showed no window");
                return;
            }
        }
        first = (first + 1) % kChildren;
        for (int child = 0; child < kChildren; ++child) times[child].push_back(t[child]);
        ratios.push_back(t[0] / t[1]);
        ownRatios.push_back(t[0] / t[3]);
        state.SetIterationTime(t[0]);
    }
    const double program = bench::Median(times[0]), bare = bench::Median(times[1]), text = bench::Median(times[2]);
    state.counters["program_ms"] = program * 1e3;
    state.counters["bare_ms"] = bare * 1e3;
    state.counters["text_ms"] = text * 1e3;
    state.counters["ratio"] = program / bare;
    state.counters["text_ratio"] = text / bare;
    state.counters["main_window_ms"] = bench::Median(times[3]) * 1e3;
    state.counters["vs_main_window"] = bench::Median(ownRatios);
    state.counters["pair_ratio_med"] = bench::Median(ratios);
    state.counters["pair_ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["pair_ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}

// --- inside this process, warm

void BM_ProgramStartUp(benchmark::State& state) {
    for (auto _ : state) {
        CreateForms();
        Form1->show();
        QCoreApplication::processEvents();
        DestroyForms();
    }
}

// The main window's own share of the start-up: it alone, created and shown.
void BM_MainWindowAlone(benchmark::State& state) {
    for (auto _ : state) {
        db::Connection connection;
        TForm1 w(&connection);
        w.show();
        QCoreApplication::processEvents();
    }
}

// The browser's and the editor's shares: one more of each created, hidden as at
// start-up, beside the program's windows (the editor binds to the browser's loans,
// the tables to the main window's connection).
template <class Make>
void BM_WindowAlone(benchmark::State& state, Make make) {
    CreateForms();
    for (auto _ : state) {
        auto w = make();
        QCoreApplication::processEvents();
    }
    DestroyForms();
}

// Keeps the figures of each benchmark to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            times_[r.run_name.function_name] = r.GetAdjustedRealTime();
            for (const auto& [name, counter] : r.counters) counters_[r.run_name.function_name + "/" + name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nLoad average now %s\n", qPrintable(bench::LoadAverages()));
        const auto c = counters_.find("StartUp_Processes/ratio");
        if (c != counters_.end())
            std::printf("start-up, exec until mapped: program / bare QMainWindow (medians): %.2fx (target <= 1.5x)\n",
                        c->second);
        const auto m = counters_.find("StartUp_Processes/vs_main_window");
        if (m != counters_.end())
            std::printf("start-up, exec until mapped: program / its main window alone (median of pairs): %.2fx (target <= 1.05x)\n",
                        m->second);
        const auto t = counters_.find("StartUp_Processes/text_ratio");
        if (t != counters_.end())
            std::printf("  of which any text costs: the same window with one label / bare (medians): %.2fx\n",
                        t->second);
        share("BM_MainWindowAlone", "main window alone / program's in-process start-up");
        share("BM_BrowserAlone", "browser alone, hidden / program's in-process start-up");
        share("BM_EditorAlone", "editor alone, hidden / program's in-process start-up");
    }

private:
    void share(const std::string& name, const char* label) const {
        const auto whole = times_.find("BM_ProgramStartUp");
        const auto it = times_.find(name);
        if (whole != times_.end() && it != times_.end() && whole->second > 0)
            std::printf("%s: %.2f\n", label, it->second / whole->second);
    }
    std::map<std::string, double> times_;
    std::map<std::string, double> counters_;
};

}  // namespace

int main(int argc, char** argv) {
    const QString runs = bench::TakeArgument(argc, argv, "startup-runs");
    if (!runs.isEmpty()) gStartupRuns = std::max(1, runs.toInt());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform warns on every window shown; the table is what counts.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    // The children run in an empty folder: nothing they look for at start-up is there.
    QTemporaryDir folder;
    if (!folder.isValid() || chdir(folder.path().toLocal8Bit().constData()) != 0) return 1;
    bench::XServer server;
    gServerError = server.Start();
    if (gServerError.empty()) gServer = &server;
    std::printf("Load average %s\n", qPrintable(bench::LoadAverages()));

    benchmark::RegisterBenchmark("StartUp_Processes", StartUp_Processes)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(gStartupRuns);
    benchmark::RegisterBenchmark("BM_ProgramStartUp", BM_ProgramStartUp)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_MainWindowAlone", BM_MainWindowAlone)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_BrowserAlone", [](benchmark::State& state) {
        BM_WindowAlone(state, [] { return std::make_unique<TForm2>(Form1->ADOConnection1); });
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_EditorAlone", [](benchmark::State& state) {
        BM_WindowAlone(state, [] { return std::make_unique<TForm3>(Form2->dsReversi, Form1->ADOConnection1); });
    })->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    gServer = nullptr;
    return 0;
}
