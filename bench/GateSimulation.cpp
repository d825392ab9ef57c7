// The gate's verdicts on simulated records of known shape: false alarms of
// unchanged records and detection of slowdowns, by the run-to-run spread
// and the runs a side. Run by `scripts/bench-gate simulate`; prints markdown
// tables for docs/benchmark.md.
//
// A record: each run moves all of its calls by one log-normal factor of
// spread `between` (the machine's mood), and its calls are log-normal
// around that with a spread of their own and a tail of spikes ten times as
// long. Each trial is one comparison of one record at the defaults
// (threshold 5 %, confidence 95 %).

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "profiler/compare/RunComparison.h"
#include "SyntheticRuns.h"

namespace {

using profiler::detail::CCapturedRun;
using profiler::detail::CompareOptions;
using profiler::detail::CompareRunSets;
using profiler::detail::CRun;
using profiler::detail::Verdict;

struct Shape {
    const char* what;
    std::size_t calls;
    double medianTicks;
    double sigma;
};

const Shape kShapes[] = {
    {"200 calls of about 20,000 ticks (2 ms at 10 MHz), 20 % spread within a run", 200, 20000, 0.2},
    {"2,000 calls of about 4 ticks (400 ns at 10 MHz), 40 % spread within a run", 2000, 4, 0.4},
};

std::vector<CCapturedRun> Side(std::mt19937_64& random, const Shape& shape, std::size_t runs, double between,
                               double factor)
{
    std::normal_distribution<double> mood(0.0, between);
    std::vector<CCapturedRun> side;
    for (std::size_t r = 0; r < runs; ++r) {
        CCapturedRun run = synthetic::EmptyRun();
        synthetic::AddThread(run, "", 1);
        const double median = shape.medianTicks * std::exp(mood(random)) * factor;
        synthetic::AddPerCall(run, "Region", "Loop()",
                              synthetic::LogNormalTicks(random, shape.calls, median, shape.sigma, 0.02, 10));
        side.push_back(std::move(run));
    }
    return side;
}

std::vector<const CRun*> Pointers(const std::vector<CCapturedRun>& side)
{
    std::vector<const CRun*> pointers;
    for (const CCapturedRun& run : side)
        pointers.push_back(&run);
    return pointers;
}

struct Tally {
    int slower = 0;
    int faster = 0;
    int unsure = 0;
};

Tally Trials(std::uint64_t seed, const Shape& shape, std::size_t runs, double between, double factor, int trials)
{
    std::mt19937_64 random(seed);
    Tally tally;
    for (int trial = 0; trial < trials; ++trial) {
        const auto base = Side(random, shape, runs, between, 1);
        const auto next = Side(random, shape, runs, between, factor);
        const Verdict verdict = CompareRunSets(Pointers(base), Pointers(next), CompareOptions{}).rows.at(0).verdict;
        tally.slower += verdict == Verdict::slower;
        tally.faster += verdict == Verdict::faster;
        tally.unsure += verdict == Verdict::unsure;
    }
    return tally;
}

std::string Cell(const Tally& tally, int trials, bool withUnsure)
{
    char text[96];
    if (withUnsure)
        std::snprintf(text, sizeof text, "%.1f %% (%d unsure)", 100.0 * tally.slower / trials, tally.unsure);
    else
        std::snprintf(text, sizeof text, "%.1f %%", 100.0 * tally.slower / trials);
    return text;
}

}  // namespace

int main()
{
    const char* asked = std::getenv("PROFILER_GATE_TRIALS");
    const int trials = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 1000;
    const double spreads[] = {0.01, 0.05, 0.20};
    const std::size_t runCounts[] = {1, 3, 5, 10};
    const double changes[] = {1.03, 1.07, 1.15};
    std::uint64_t seed = 20270103;
    for (const Shape& shape : kShapes) {
        std::printf("\n%s; %d trials a cell, one record each.\n\n", shape.what, trials);
        std::printf("False alarms (unchanged records called `slower`):\n\n");
        std::printf("| spread between runs | 1 run a side | 3 runs | 5 runs | 10 runs |\n|---|---|---|---|---|\n");
        for (double between : spreads) {
            std::printf("| %.0f %% |", 100 * between);
            for (std::size_t runs : runCounts)
                std::printf(" %s |", Cell(Trials(++seed, shape, runs, between, 1, trials), trials, true).c_str());
            std::printf("\n");
        }
        std::printf("\nDetection (records made slower called `slower`):\n\n");
        std::printf("| spread between runs | slower by | 1 run a side | 3 runs | 5 runs | 10 runs |\n"
                    "|---|---|---|---|---|---|\n");
        for (double between : spreads) {
            for (double factor : changes) {
                std::printf("| %.0f %% | +%.0f %% |", 100 * between, 100 * (factor - 1));
                for (std::size_t runs : runCounts)
                    std::printf(" %s |",
                                Cell(Trials(++seed, shape, runs, between, factor, trials), trials, false).c_str());
                std::printf("\n");
            }
        }
        std::fflush(stdout);
    }
    return 0;
}
