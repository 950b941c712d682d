/*
 * Gathers benchmark results and prints them as ratios and figures. Collecting takes in runs as the
 * library reports them, and the Print functions later look them up by name, printing nothing for
 * an absent one. TakeTurns appends one wall-time sample per side in each iteration;
 * SetTurnCounters, called after it, turns the samples into counters that reach Collecting with the
 * run.
 */
#include "bench/BenchReport.h"

#include "bench/BenchDatabase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

namespace bench {

void Collecting::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& r : runs) {
        // Aggregate rows would count the repetitions again, and a run without iterations would
        // divide by zero.
        if (r.run_type != Run::RT_Iteration || r.iterations <= 0) continue;
        Mean& m = runs_[r.run_name.function_name];
        m.sum += r.real_accumulated_time / static_cast<double>(r.iterations);
        // A running mean: repetitions of 2 s and 4 s an iteration leave 2, then 3.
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

void PrintSides(const Collecting& c, const char* label, const char* run, std::initializer_list<const char*> sides,
                const char* unit, const char* what) {
    // The key has the form SetTurnCounters produces: Open, Linked and _ms give "Open/Linked_ms".
    for (const char* side : sides)
        if (const double* v = c.Counter(std::string(run) + "/" + side + unit))
            std::printf("%-52s %8.2f   (%s)\n", (std::string(label) + ": " + side).c_str(), *v, what);
}

double Timer::now(bool threadCpu) {
    // Thread CPU time leaves out waiting, such as for the disk; the monotonic clock includes it
    // and does not jump when the system time is set.
    timespec t{};
    clock_gettime(threadCpu ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void TakeTurns(benchmark::State& state, std::vector<Side>& sides) {
    std::vector<size_t> order(sides.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::mt19937 shuffles(20261222);
    long long sum = 0;
    for (auto _ : state) {
        // Only the indices are shuffled, so the sides stay put and sample i of each belongs to
        // iteration i.
        std::shuffle(order.begin(), order.end(), shuffles);
        for (size_t k : order) {
            Side& side = sides[k];
            Timer t;
            t.Time([&] { sum += side.timed(); });
            side.seconds.push_back(t.wall);
            if (side.untimed) side.untimed();
        }
    }
    benchmark::DoNotOptimize(sum);
}

namespace {

const Side* find(const std::vector<Side>& sides, const char* name) {
    for (const Side& s : sides)
        if (!std::strcmp(s.name, name)) return &s;
    return nullptr;
}

}  // namespace

void SetTurnCounters(benchmark::State& state, const std::vector<Side>& sides, const char* unit, double scale,
                     std::initializer_list<std::pair<const char*, const char*>> ratios) {
    for (const Side& s : sides) state.counters[std::string(s.name) + unit] = Median(s.seconds) * scale;
    for (const auto& [a, b] : ratios) {
        const Side *x = find(sides, a), *y = find(sides, b);
        if (!x || !y) continue;
        std::vector<double> r;
        // Pairs samples of the same iteration: {2, 9, 4} against {1, 3, 4} gives 2, 3, 1 and so a
        // median of 2, where dividing the medians would give 4 / 3.
        for (size_t i = 0; i < x->seconds.size(); ++i) r.push_back(x->seconds[i] / y->seconds[i]);
        state.counters[std::string(a) + "/" + b] = Median(r);
    }
}

}  // namespace bench
