// The comparison's statistics: each fast way pinned to a plain one, and the
// verdicts on simulated runs of known shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "profiler/output/compare/HolmCorrection.h"
#include "profiler/output/compare/MeanChange.h"
#include "profiler/output/compare/NormalQuantile.h"
#include "profiler/output/compare/RunComparison.h"
#include "profiler/output/compare/ShiftEstimate.h"
#include "profiler/output/compare/StudentT.h"
#include "SyntheticRuns.h"

using namespace profiler::detail;

namespace {

TEST(NormalQuantile, MatchesTheTablesValues)
{
    EXPECT_NEAR(NormalQuantile(0.975), 1.959963985, 1e-8);
    EXPECT_NEAR(NormalQuantile(0.5), 0.0, 1e-12);
    EXPECT_NEAR(NormalQuantile(0.005), -2.575829304, 1e-8);
    EXPECT_NEAR(NormalQuantile(1 - 2.5e-5), 4.055626981, 1e-7);
    EXPECT_NEAR(TwoSidedNormalP(1.959963985), 0.05, 1e-9);
}

// The binned shift agrees with every pair listed, to its bin width, on
// continuous durations, on durations of a few ticks (ties everywhere) and
// on heavy tails.
TEST(ShiftEstimate, BinnedAgreesWithEveryPairListed)
{
    struct Case {
        const char* what;
        double median;
        double sigma;
        double spikeShare;
        double factor;
        std::size_t n;
        std::size_t m;
    };
    const Case cases[] = {
        {"continuous", 1e6, 0.2, 0, 1, 400, 300},
        {"few ticks", 3, 0.6, 0, 1, 500, 500},
        {"spike tail", 5e4, 0.1, 0.05, 20, 300, 400},
    };
    std::mt19937_64 random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto base = synthetic::LogNormalTicks(random, c.n, c.median, c.sigma, c.spikeShare, c.factor);
        const auto next = synthetic::LogNormalTicks(random, c.m, c.median * 1.03, c.sigma, c.spikeShare, c.factor);
        const ShiftEstimate exact = EstimateShiftExact(base, next, 0.95);
        const ShiftEstimate binned = EstimateShiftBinned(base, next, 0.95);
        const double tolerance = 1.5 * binned.binWidth + 1e-12;
        EXPECT_NEAR(binned.logShift, exact.logShift, tolerance);
        EXPECT_NEAR(binned.logLow, exact.logLow, tolerance);
        EXPECT_NEAR(binned.logHigh, exact.logHigh, tolerance);
        EXPECT_NEAR(binned.p, exact.p, 0.02 + 0.1 * exact.p);
    }
}

// By hand: base {1, 2, 3} ticks as logs, new {2, 4, 6}: every new call is
// twice a base call, so the median pairwise log ratio is log 2.
TEST(ShiftEstimate, ExactWayOnAKnownSet)
{
    const ShiftEstimate shift = EstimateShiftExact({10, 20, 30}, {20, 40, 60}, 0.95);
    EXPECT_NEAR(shift.logShift, std::log(2.0), 1e-12);
    // n = m = 3: the interval spans every pair (no rank inside it).
    EXPECT_NEAR(shift.logLow, std::log(20.0 / 30), 1e-12);
    EXPECT_NEAR(shift.logHigh, std::log(6.0), 1e-12);
}

TEST(MeanChange, WithoutItsSumOfSquaresAMeanIsNotJudged)
{
    const MeanSamples kept{100, 1000, 10000};   // all 10
    const MeanSamples lost{100, 1200, 0};
    EXPECT_TRUE(EstimateMeanChange(kept, kept, 0.95).defined);
    EXPECT_FALSE(EstimateMeanChange(kept, lost, 0.95).defined);
    EXPECT_FALSE(EstimateMeanChange(lost, kept, 0.95).defined);
}

TEST(HolmCorrection, StepsDownAsHolmsTableDoes)
{
    const std::vector<double> adjusted = HolmAdjusted({0.01, 0.04, 0.03, 0.005});
    // Sorted 0.005, 0.01, 0.03, 0.04 times 4, 3, 2, 1, kept rising.
    EXPECT_DOUBLE_EQ(adjusted[3], 0.02);
    EXPECT_DOUBLE_EQ(adjusted[0], 0.03);
    EXPECT_DOUBLE_EQ(adjusted[2], 0.06);
    EXPECT_DOUBLE_EQ(adjusted[1], 0.06);
}

// The means' interval from the kept sums matches one from the samples
// themselves, computed the plain way.
TEST(MeanChange, FromSumsMatchesTheSamples)
{
    std::mt19937_64 random(9);
    const auto base = synthetic::LogNormalTicks(random, 5000, 1000, 0.3);
    const auto next = synthetic::LogNormalTicks(random, 4000, 1100, 0.3);
    auto sums = [](const std::vector<std::int64_t>& s) {
        MeanSamples m;
        for (std::int64_t t : s) {
            ++m.count;
            m.sum += static_cast<double>(t);
            m.sumSquares += static_cast<double>(t) * static_cast<double>(t);
        }
        return m;
    };
    auto plain = [](const std::vector<std::int64_t>& s, double& mean, double& variance) {
        mean = 0;
        for (std::int64_t t : s)
            mean += static_cast<double>(t) / static_cast<double>(s.size());
        variance = 0;
        for (std::int64_t t : s)
            variance += (static_cast<double>(t) - mean) * (static_cast<double>(t) - mean) / static_cast<double>(s.size() - 1);
    };
    double m1, v1, m2, v2;
    plain(base, m1, v1);
    plain(next, m2, v2);
    const double a = v1 / (base.size() * m1 * m1);
    const double b = v2 / (next.size() * m2 * m2);
    const double se = std::sqrt(a + b);
    const double degrees = (a + b) * (a + b) / (a * a / (base.size() - 1.0) + b * b / (next.size() - 1.0));
    const MeanChange change = EstimateMeanChange(sums(base), sums(next), 0.95);
    ASSERT_TRUE(change.defined);
    EXPECT_NEAR(change.degrees, degrees, 1e-6 * degrees);
    EXPECT_NEAR(change.logShift, std::log(m2 / m1), 1e-12);
    EXPECT_NEAR(change.logHigh - change.logShift, StudentQuantile(0.95, degrees) * se, 1e-9);
    EXPECT_NEAR(change.p, TwoSidedStudentP(std::log(m2 / m1) / se, degrees), 1e-9);
}

// Runs of many records, durations log-normal with a tail of spikes ten times
// as long.
struct Region {
    std::size_t calls;
    double median;
    double sigma;
};

CCapturedRun SimulatedRun(std::mt19937_64& random, const std::vector<Region>& regions, double factor)
{
    CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, "", 1);
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const Region& r = regions[i];
        synthetic::AddPerCall(run, "Region" + std::to_string(i), "Loop()",
                              synthetic::LogNormalTicks(random, r.calls, r.median * factor, r.sigma, 0.02, 10));
    }
    return run;
}

TEST(CompareVerdicts, TwoRunsOfTheSameDistributionRarelyFailTheGate)
{
    std::mt19937_64 random(20261222);
    int failed = 0;
    const int trials = 200;
    for (int trial = 0; trial < trials; ++trial) {
        std::vector<Region> regions;
        // Few calls and a wide spread: where noise reaches the threshold.
        for (int i = 0; i < 1000; ++i)
            regions.push_back({static_cast<std::size_t>(10 + random() % 40), 500.0 + static_cast<double>(random() % 100000), 0.4});
        const CCapturedRun base = SimulatedRun(random, regions, 1);
        const CCapturedRun next = SimulatedRun(random, regions, 1);
        failed += CompareRuns(base, next, CompareOptions{}).anySlower;
    }
    EXPECT_LE(failed, trials * 5 / 100);
}

int SlowerVerdicts(double factor, int trials, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    int slower = 0;
    const std::vector<Region> region{{1000, 20000, 0.1}};
    for (int trial = 0; trial < trials; ++trial) {
        const CCapturedRun base = SimulatedRun(random, region, 1);
        const CCapturedRun next = SimulatedRun(random, region, factor);
        const Comparison comparison = CompareRuns(base, next, CompareOptions{});
        EXPECT_EQ(comparison.rows.size(), 1u);
        slower += comparison.rows[0].verdict == Verdict::slower;
    }
    return slower;
}

// Slower needs the change itself at the threshold: a region 7 % slower is
// caught nearly always with 1,000 calls of 10 % spread, one exactly 5 %
// slower about half the time.
TEST(CompareVerdicts, ARegionPastTheThresholdIsCalledSlower)
{
    EXPECT_GE(SlowerVerdicts(1.07, 200, 1), 200 * 95 / 100);
    const int atThreshold = SlowerVerdicts(1.05, 200, 3);
    EXPECT_GE(atThreshold, 200 * 30 / 100);
    EXPECT_LE(atThreshold, 200 * 70 / 100);
}

TEST(CompareVerdicts, ATwoPercentChangeIsNeverSlowerAtTheDefaultThreshold)
{
    EXPECT_EQ(SlowerVerdicts(1.02, 200, 2), 0);
}

TEST(CompareVerdicts, RecordsWithTooFewCallsAreNeverSlower)
{
    CCapturedRun base = synthetic::EmptyRun();
    CCapturedRun next = synthetic::EmptyRun();
    synthetic::AddThread(base, "", 1);
    synthetic::AddThread(next, "", 2);
    synthetic::AddPerCall(base, "f", "l", {100, 100, 100});
    synthetic::AddPerCall(next, "f", "l", {900, 900, 900});
    const Comparison comparison = CompareRuns(base, next, CompareOptions{});
    ASSERT_EQ(comparison.rows.size(), 1u);
    EXPECT_EQ(comparison.rows[0].verdict, Verdict::tooFewCalls);
    EXPECT_FALSE(comparison.anySlower);
}

// Threads match by name, unnamed ones by their order; records by their
// labels; the worst slowdown comes first, new and gone records last.
TEST(CompareVerdicts, RowsMatchByThreadNameAndLabelsWorstFirst)
{
    CCapturedRun base = synthetic::EmptyRun();
    CCapturedRun next = synthetic::EmptyRun();
    std::vector<std::int64_t> flat(200, 1000), slow(200, 1300), slower(200, 2000), fast(200, 500);
    synthetic::AddThread(base, "", 10);
    synthetic::AddPerCall(base, "main", "a", flat);
    synthetic::AddThread(base, "Loader", 11);
    synthetic::AddPerCall(base, "load", "b", flat);
    synthetic::AddPerCall(base, "old", "c", flat);
    synthetic::AddThread(base, "", 12);
    synthetic::AddPerCall(base, "second", "d", flat);

    synthetic::AddThread(next, "Loader", 21);
    synthetic::AddPerCall(next, "load", "b", slow);
    synthetic::AddPerCall(next, "fresh", "e", flat);
    synthetic::AddThread(next, "", 22);
    synthetic::AddPerCall(next, "main", "a", fast);
    synthetic::AddThread(next, "", 23);
    synthetic::AddPerCall(next, "second", "d", slower);

    const Comparison comparison = CompareRuns(base, next, CompareOptions{});
    std::vector<std::string> order;
    for (const CompareRow& row : comparison.rows)
        order.push_back(row.function + " " + VerdictText(row.verdict) + " " + row.thread);
    EXPECT_EQ(order, (std::vector<std::string>{"second slower 23", "load slower Loader (21)", "main faster 22",
                                               "fresh new Loader (21)", "old gone Loader (11)"}));
    // Within the bins' width.
    EXPECT_NEAR(comparison.rows[0].change, 1.0, 2e-3);
    EXPECT_TRUE(comparison.anySlower);
}

}  // namespace
