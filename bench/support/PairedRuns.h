// A benchmark's verdict: several paired runs (ours, then the peer's, again
// and again, so that both sides see the same moments of a busy machine),
// the median of each of their ratios set against its goal. Each run prints
// its figures; then comes a line "median of N paired runs against PEER: M
// (goal <= G, met|missed)" for each goal (for a goal that every run must
// meet, "the most of N paired runs against PEER: M (median D, goal <= G in
// every run, met|missed)"), with several goals a line "ratios PEER M, ..."
// of every goal's median, and last "ratio M" of the first, its median.
// The exit code is 0 when every goal is met, 2 when one is missed and 1 when
// a run failed or its output was wrong (then no ratio is printed).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// What a ratio (ours over a peer's) must not exceed.
struct Goal {
    std::string against;
    double most = 1.0;
    // Every run's ratio must meet it, not only their median.
    bool everyRun = false;
};

// The ratios of one paired run, one a goal in the goals' order; ok false
// when a side failed or was wrong.
struct PairedRun {
    bool ok = false;
    std::vector<double> ratios;
};

// The runs of a benchmark: MELODARA_BENCH_RUNS, else the default given.
inline int PairedRunCount(int byDefault)
{
    const char* set = std::getenv("MELODARA_BENCH_RUNS");
    return std::max(1, set ? std::atoi(set) : byDefault);
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Runs the pair the given times and judges each ratio's median against its
// goal; the benchmark's exit code.
inline int JudgeMedian(int runs, const std::vector<Goal>& goals, const std::function<PairedRun()>& pair)
{
    std::vector<std::vector<double>> ratios(goals.size());
    for (int i = 0; i < runs; ++i) {
        std::printf("run %d of %d\n", i + 1, runs);
        const PairedRun run = pair();
        std::fflush(stdout);
        if (!run.ok || run.ratios.size() != goals.size())
            return 1;
        for (std::size_t g = 0; g < goals.size(); ++g)
            ratios[g].push_back(run.ratios[g]);
    }
    bool met = true;
    for (std::size_t g = 0; g < goals.size(); ++g) {
        const double median = Median(ratios[g]);
        if (goals[g].everyRun) {
            const double most = *std::max_element(ratios[g].begin(), ratios[g].end());
            met = met && most <= goals[g].most;
            std::printf("the most of %d paired runs against %s: %.3f (median %.3f, goal <= %.3f in every run, %s)\n",
                        runs, goals[g].against.c_str(), most, median, goals[g].most,
                        most <= goals[g].most ? "met" : "missed");
            continue;
        }
        met = met && median <= goals[g].most;
        std::printf("median of %d paired runs against %s: %.3f (goal <= %.3f, %s)\n", runs, goals[g].against.c_str(),
                    median, goals[g].most, median <= goals[g].most ? "met" : "missed");
    }
    if (goals.size() > 1) {
        std::printf("ratios");
        for (std::size_t g = 0; g < goals.size(); ++g)
            std::printf("%s %s %.3f", g ? "," : "", goals[g].against.c_str(), Median(ratios[g]));
        std::printf("\n");
    }
    std::printf("ratio %.3f\n", Median(ratios.front()));
    return met ? 0 : 2;
}
