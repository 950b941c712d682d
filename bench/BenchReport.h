#pragma once
// What the benchmarks print after Google Benchmark's table: each figure as a ratio to a
// reference measured in the same run, and the counters the benchmarks set themselves.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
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

}  // namespace bench
