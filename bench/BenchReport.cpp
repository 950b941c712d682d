#include "bench/BenchReport.h"

#include <cstdio>
#include <ctime>

namespace bench {

void Collecting::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& r : runs) {
        if (r.run_type != Run::RT_Iteration || r.iterations <= 0) continue;
        Mean& m = runs_[r.run_name.function_name];
        m.sum += r.real_accumulated_time / static_cast<double>(r.iterations);
        seconds[r.run_name.function_name] = m.sum / ++m.count;
        for (const auto& [name, counter] : r.counters) counters[r.run_name.function_name + "/" + name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
}

const double* Collecting::Counter(const std::string& name) const {
    const auto it = counters.find(name);
    return it == counters.end() ? nullptr : &it->second;
}

void PrintRatio(const Collecting& c, const char* what, const char* ours, const char* reference, const char* target) {
    const auto a = c.seconds.find(ours), b = c.seconds.find(reference);
    if (a == c.seconds.end() || b == c.seconds.end()) return;
    std::printf("%-52s %8.2f   (%s / %s; target %s)\n", what, a->second / b->second, ours, reference, target);
}

void PrintCounter(const Collecting& c, const char* what, const std::string& name, const char* target) {
    if (const double* v = c.Counter(name)) std::printf("%-52s %8.2f   (%s; target %s)\n", what, *v, name.c_str(), target);
}

double Timer::now(bool threadCpu) {
    timespec t{};
    clock_gettime(threadCpu ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace bench
