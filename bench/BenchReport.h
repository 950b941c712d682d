#pragma once
// What the benchmarks print after Google Benchmark's table: each figure as a ratio to a
// reference measured in the same run, and the counters the benchmarks set themselves.

#include <benchmark/benchmark.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Keeps each run's time per iteration, for the ratios printed at the end.
class Collecting : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;   // mean over the repetitions
    std::map<std::string, double> counters;  // of the last repetition, as "Run/counter"
    void ReportRuns(const std::vector<Run>& runs) override;
    const double* Counter(const std::string& name) const;

private:
    struct Mean {
        double sum = 0;
        int count = 0;
    };
    std::map<std::string, Mean> runs_;
};

// "what  ratio  (ours / reference; target ...)"; nothing when either did not run.
void PrintRatio(const Collecting& c, const char* what, const char* ours, const char* reference, const char* target);
// "what  value  (name; target ...)"; nothing when the counter was not set.
void PrintCounter(const Collecting& c, const char* what, const std::string& name, const char* target);

// "label: SIDE  value  (what)" for the counters RUN/SIDE + unit that were set.
void PrintSides(const Collecting& c, const char* label, const char* run, std::initializer_list<const char*> sides,
                const char* unit, const char* what);

// Wall time and this thread's CPU time, summed over the calls timed.
struct Timer {
    double wall = 0, cpu = 0;
    template <class F>
    void Time(F&& f) {
        const double w = now(false), c = now(true);
        f();
        wall += now(false) - w;
        cpu += now(true) - c;
    }

private:
    static double now(bool threadCpu);
};

// Sides measured in turns: each iteration is one sample of every side, so that a drift
// in the machine's load weighs on all alike (on a shared machine separate benchmarks
// minutes apart may see different loads). The order is shuffled anew for each sample
// (the same shuffles in every run), so that no side always comes after the same one:
// one that leaves the caches cold or much memory to give back would weigh on its
// follower only. The figures are medians over the samples; a ratio is the median of
// the samples' ratios.
struct Side {
    const char* name;
    std::function<long long()> timed;
    std::function<void()> untimed = {};  // after each sample
    std::vector<double> seconds = {};
};

void TakeTurns(benchmark::State& state, std::vector<Side>& sides);

// Counters NAME + unit (the median sample in seconds, times scale) and "A/B" (the median
// ratio of A's samples to B's) for each pair whose sides both ran.
void SetTurnCounters(benchmark::State& state, const std::vector<Side>& sides, const char* unit, double scale,
                     std::initializer_list<std::pair<const char*, const char*>> ratios);

}  // namespace bench
