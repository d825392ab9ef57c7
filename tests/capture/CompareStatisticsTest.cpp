// The comparison's statistics: each fast way pinned to a plain one, and the
// verdicts on simulated runs of known shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "profiler/compare/HolmCorrection.h"
#include "profiler/compare/MeanChange.h"
#include "profiler/compare/NormalQuantile.h"
#include "profiler/compare/RankSumExact.h"
#include "profiler/compare/RunComparison.h"
#include "profiler/compare/RunSetChange.h"
#include "profiler/compare/ShiftEstimate.h"
#include "profiler/compare/StudentT.h"
#include "SyntheticRuns.h"
#include "profiler/output/SummaryRows.h"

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
        if (c.median > 100) {
            EXPECT_NEAR(binned.logLow, exact.logLow, tolerance);
            EXPECT_NEAR(binned.logHigh, exact.logHigh, tolerance);
        } else {
            // Calls that tie: every pair listed reaches the next step of
            // the differences (log 4/3 and the like), the bins spread theirs.
            EXPECT_LE(exact.logLow, binned.logLow + tolerance);
            EXPECT_GE(exact.logHigh, binned.logHigh - tolerance);
        }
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

// A frame set is a per-call record of its own kind on no thread: it matches
// only the set of its name, never a record of the same labels on an
// unnamed thread; its calls are its frames counted, the lost ones too, and
// only the kept ones are judged, in one run a side and in sets of runs.
TEST(CompareVerdicts, FrameSetsMatchByNameAndAreJudgedByTheirKeptFrames)
{
    const auto run = [](std::int64_t frameTicks, std::uint64_t lost) {
        CCapturedRun made = synthetic::EmptyRun();
        synthetic::AddThread(made, "", 1);
        synthetic::AddPerCall(made, "Frame", "", std::vector<std::int64_t>(200, 1000));
        made.frameSets.push_back({"Frame", 1000, std::vector<std::int64_t>(200, 0),
                                  std::vector<std::int64_t>(200, frameTicks), lost});
        return made;
    };
    const CCapturedRun base = run(1000, 0), slow = run(1300, 7);
    const Comparison comparison = CompareRuns(base, slow, CompareOptions{});
    std::vector<std::string> rows;
    for (const CompareRow& row : comparison.rows)
        rows.push_back(row.function + " [" + row.thread + "] " + (row.frames ? "frames " : "per-call ") +
                       VerdictText(row.verdict) + " " + std::to_string(row.baseCalls) + "/" +
                       std::to_string(row.newCalls) + " kept " + std::to_string(row.newSamples));
    EXPECT_EQ(rows, (std::vector<std::string>{"Frame [] frames slower 200/207 kept 200",
                                              "Frame [1] per-call same 200/200 kept 200"}));
    EXPECT_NEAR(comparison.rows[0].change, 0.3, 2e-3);
    EXPECT_TRUE(comparison.anySlower);

    std::vector<CCapturedRun> bases, slows;
    for (int r = 0; r < 5; ++r) {
        bases.push_back(run(1000 + r, 0));
        slows.push_back(run(1300 + r, 0));
    }
    std::vector<const CRun*> baseSet, slowSet;
    for (int r = 0; r < 5; ++r) {
        baseSet.push_back(&bases[r]);
        slowSet.push_back(&slows[r]);
    }
    const Comparison sets = CompareRunSets(baseSet, slowSet, CompareOptions{});
    ASSERT_FALSE(sets.rows.empty());
    EXPECT_TRUE(sets.rows[0].frames);
    EXPECT_EQ(sets.rows[0].verdict, Verdict::slower);
    EXPECT_EQ(sets.rows[0].baseRuns, 5u);
}

}  // namespace

namespace {

TEST(StudentT, MatchesTheTablesValues)
{
    struct Case {
        double confidence;
        double degrees;
        double t;
    };
    const Case cases[] = {{0.95, 1, 12.7062047}, {0.95, 8, 2.30600414}, {0.95, 30, 2.04227246},
                          {0.99, 4, 4.60409487}, {0.999, 2.5, 18.2778935}, {0.95, 1e7, 1.95996398}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const double t = StudentQuantile(c.confidence, c.degrees);
        EXPECT_NEAR(t, c.t, 1e-6 * c.t);
        EXPECT_NEAR(TwoSidedStudentP(t, c.degrees), 1 - c.confidence, 1e-9);
    }
}

// U's exact distribution against every ordering of the calls counted out.
TEST(RankSumExact, MatchesEveryOrderingCounted)
{
    for (std::size_t n = 1; n <= 6; ++n) {
        for (std::size_t m = 1; m <= 6; ++m) {
            // Each ordering: which of the n + m ranks are new calls.
            std::vector<double> ways(n * m + 1, 0);
            double orderings = 0;
            for (unsigned mask = 0; mask < (1u << (n + m)); ++mask) {
                if (static_cast<std::size_t>(__builtin_popcount(mask)) != m)
                    continue;
                std::size_t u = 0, baseBelow = 0;
                for (std::size_t rank = 0; rank < n + m; ++rank) {
                    if (mask & (1u << rank))
                        u += baseBelow;
                    else
                        ++baseBelow;
                }
                ways[u] += 1;
                orderings += 1;
            }
            double below = 0;
            for (std::size_t u = 0; 2 * u <= n * m; ++u) {
                below += ways[u];
                SCOPED_TRACE(std::to_string(n) + " x " + std::to_string(m) + ", U " + std::to_string(u));
                EXPECT_NEAR(RankSumExactP(n, m, static_cast<double>(u)), std::min(1.0, 2 * below / orderings), 1e-12);
            }
        }
    }
    // 10 a side at 95 %: the 24 lowest and highest of the 100 differences
    // lie outside the interval (the tables' critical value 23).
    EXPECT_EQ(RankSumExactReach(10, 10, 0.95), 24u);
}

// Ten calls a side where the normal approximation said p = 0.0494 while its
// interval reached below zero: the exact test's p and interval agree.
TEST(ShiftEstimate, FewCallsGetAPValueTheirIntervalAgreesWith)
{
    std::mt19937_64 random(27);
    int disagreements = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const auto base = synthetic::LogNormalTicks(random, 10, 10000, 0.8);
        const auto next = synthetic::LogNormalTicks(random, 10, 20000, 0.8);
        const ShiftEstimate shift = EstimateShift(base, next, 0.95);
        const bool rejects = shift.p < 0.05;
        const bool excludesZero = shift.logLow > 0 || shift.logHigh < 0;
        disagreements += rejects != excludesZero;
    }
    EXPECT_EQ(disagreements, 0);
}

// 1,000 samples against 10 with no change: the 10 fix the error, so the
// normal distribution's intervals are too narrow (8 % below p = 0.05).
TEST(MeanChange, TenSamplesAgainstAThousandKeepTheLevel)
{
    std::mt19937_64 random(31);
    std::normal_distribution<double> normal(1000, 100);
    auto sums = [&](std::size_t count) {
        MeanSamples s;
        for (std::size_t i = 0; i < count; ++i) {
            const double x = std::round(normal(random));
            ++s.count;
            s.sum += x;
            s.sumSquares += x * x;
        }
        return s;
    };
    int rejected = 0;
    const int trials = 10000;
    for (int trial = 0; trial < trials; ++trial)
        rejected += EstimateMeanChange(sums(1000), sums(10), 0.95).p < 0.05;
    EXPECT_LE(rejected, trials * 56 / 1000);
    EXPECT_GE(rejected, trials * 44 / 1000);
}

// Calls that tie, 5 ticks apart at 10,000: below a bin's width, told at 65
// calls a side as at 64.
TEST(ShiftEstimate, TiedCallsShowAShiftSmallerThanABin)
{
    for (std::size_t calls : {64u, 65u, 1000u}) {
        SCOPED_TRACE(calls);
        const ShiftEstimate shift =
            EstimateShift(std::vector<std::int64_t>(calls, 10000), std::vector<std::int64_t>(calls, 10005), 0.95);
        EXPECT_NEAR(shift.logShift, std::log(10005.0 / 10000), 1e-12);
        EXPECT_NEAR(shift.logLow, std::log(10005.0 / 10000), 1e-12);
        EXPECT_LT(shift.p, 1e-6);
    }
    // The counted way agrees with every pair listed where they overlap.
    std::mt19937_64 random(8);
    const auto base = synthetic::LogNormalTicks(random, 300, 40, 0.3);
    const auto next = synthetic::LogNormalTicks(random, 200, 42, 0.3);
    const ShiftEstimate exact = EstimateShiftExact(base, next, 0.95);
    const ShiftEstimate counted = EstimateShiftCounted(base, next, 0.95);
    EXPECT_DOUBLE_EQ(counted.logShift, exact.logShift);
    EXPECT_DOUBLE_EQ(counted.logLow, exact.logLow);
    EXPECT_DOUBLE_EQ(counted.logHigh, exact.logHigh);
    EXPECT_NEAR(counted.p, exact.p, 1e-12);
}

CCapturedRun OneRecordRun(const std::vector<std::int64_t>& ticks, std::int64_t frequency = 10000000)
{
    CCapturedRun run = synthetic::EmptyRun(frequency);
    synthetic::AddThread(run, "", 1);
    synthetic::AddPerCall(run, "f", "l", ticks);
    return run;
}

// 5 % is 5 % at every scale: 100 -> 105 ticks as 1000 -> 1050.
TEST(CompareVerdicts, TheThresholdsEdgeIsOneVerdictAtEveryScale)
{
    for (std::int64_t base : {100, 1000, 10000, 100000, 1000000}) {
        SCOPED_TRACE(base);
        const Comparison comparison = CompareRuns(OneRecordRun(std::vector<std::int64_t>(100, base)),
                                                  OneRecordRun(std::vector<std::int64_t>(100, base * 105 / 100)),
                                                  CompareOptions{});
        EXPECT_EQ(VerdictText(comparison.rows[0].verdict), std::string("slower"));
    }
}

struct Judged {
    double change, low, high, p, adjustedP;
    bool oneTickValue;
    const char* verdict;
    const char* rule;
};

// Slower needs the corrected p below the level (and so the interval above
// zero) and the change at the threshold; same needs the whole interval
// within the threshold; a whole interval beyond it is never same.
TEST(CompareVerdicts, SlowerNeedsTheWholeIntervalAboveZeroAndTheChangeAtTheThreshold)
{
    const char* slower = "change at the threshold or more, interval above zero";
    const char* within = "interval within the threshold";
    const char* open = "interval reaching the threshold, no change shown";
    const char* underIt = "change shown, but not whether it reaches the threshold";
    const Judged cases[] = {
        {0.08, 0.02, 0.14, 0.001, 0.001, false, "slower", slower},
        {0.05, 0.01, 0.09, 0.001, 0.001, false, "slower", slower},       // at the threshold
        {0.147, 0.140, 0.154, 1e-9, 1e-9, false, "slower", slower},     // "+14.7 % [+14.0, +15.4] %", once same
        {0.04, 0.01, 0.07, 0.001, 0.001, false, "unsure", underIt},      // real, but it may be under the threshold
        {0.04, 0.01, 0.045, 0.001, 0.001, false, "same", within},        // real, and shown under it
        {0.001, 0.001, 0.166, 0.04, 0.04, false, "unsure", underIt},     // "+0.1 % [+0.1, +16.6] %"
        {0.16, 0.021, 0.319, 0.01, 0.01, false, "slower", slower},      // "+16.0 % [+2.1, +31.9]", once same
        {0.02, -0.07, 0.16, 0.3, 0.3, false, "unsure", open},            // spans zero and the threshold
        {0.08, 0.01, 0.15, 0.001, 0.2, false, "unsure", "p not below the level after Holm's correction"},
        {0.01, -0.02, 0.04, 0.5, 0.5, false, "same", within},            // within the threshold either way
        {-0.08, -0.14, -0.02, 0.001, 0.001, false, "faster", "change at the threshold or more, interval below zero"},
        {-0.02, -0.09, 0.03, 0.3, 0.3, false, "unsure", open},
        {0.5, -0.33, 3.0, 1e-9, 1e-9, true, "unsure", "calls on one tick value: the clock cannot show the change's size"},
        {0.184, 0.128, 0.243, 1e-9, 1e-9, true, "slower", slower},      // 38 ticks to 45, every call
        {0.1, -0.3, 0.5, 0.4, 0.4, true, "unsure", "calls on one tick value: the clock cannot show the change's size"},
        {0.0, 0.0, 0.0, 1, 1, true, "same", within},                     // one tick value, unchanged
    };
    for (const Judged& c : cases) {
        SCOPED_TRACE(c.change);
        CompareRow row;
        row.judged = true;
        row.change = c.change, row.low = c.low, row.high = c.high, row.p = c.p, row.adjustedP = c.adjustedP;
        row.oneTickValue = c.oneTickValue;
        const Judgement judgement = JudgeRow(row, 5, 0.95);
        EXPECT_EQ(std::string(VerdictText(judgement.verdict)), c.verdict);
        EXPECT_EQ(std::string(judgement.rule), c.rule);
    }
    // An end at zero that zero is not in: the test rejected no change.
    CompareRow open0;
    open0.judged = true;
    open0.change = 0.06, open0.low = 0, open0.high = 0.1, open0.p = open0.adjustedP = 0.01;
    EXPECT_EQ(JudgeRow(open0, 5, 0.95).verdict, Verdict::unsure);
    open0.lowOpen = true;
    EXPECT_EQ(JudgeRow(open0, 5, 0.95).verdict, Verdict::slower);
}

// Runs with a known spread between them: each run moves all of its calls by
// one log-normal factor of spread `between`.
std::vector<CCapturedRun> RunSet(std::mt19937_64& random, std::size_t runs, std::size_t records, double between,
                                 double factor, std::size_t calls = 200, double median = 20000)
{
    std::normal_distribution<double> shift(0.0, between);
    std::vector<CCapturedRun> set;
    for (std::size_t r = 0; r < runs; ++r) {
        CCapturedRun run = synthetic::EmptyRun();
        synthetic::AddThread(run, "", 1);
        const double mood = std::exp(shift(random));
        for (std::size_t i = 0; i < records; ++i)
            synthetic::AddPerCall(run, "Region" + std::to_string(i), "Loop()",
                                  synthetic::LogNormalTicks(random, calls, median * mood * factor, 0.2, 0.02, 10));
        set.push_back(std::move(run));
    }
    return set;
}

std::vector<const CRun*> Pointers(const std::vector<CCapturedRun>& set)
{
    std::vector<const CRun*> pointers;
    for (const CCapturedRun& run : set)
        pointers.push_back(&run);
    return pointers;
}

// Runs whose mood moves a record by 5 % from run to run: five runs a side
// keep the false alarms of 1,000 records at 5 % or fewer, where one capture
// a side, blind to that noise, calls most of them slower or faster.
TEST(CompareRunSets, NoiseBetweenRunsRarelyFailsTheGate)
{
    std::mt19937_64 random(271);
    int slower = 0, oneEachChanged = 0;
    const int records = 1000;
    for (int i = 0; i < records; ++i) {
        const auto base = RunSet(random, 5, 1, 0.05, 1);
        const auto next = RunSet(random, 5, 1, 0.05, 1);
        const Comparison sets = CompareRunSets(Pointers(base), Pointers(next), CompareOptions{});
        slower += sets.rows[0].verdict == Verdict::slower;
        const Verdict one = CompareRuns(base[0], next[0], CompareOptions{}).rows[0].verdict;
        oneEachChanged += one == Verdict::slower || one == Verdict::faster;
    }
    EXPECT_LE(slower, records * 5 / 100);
    EXPECT_GE(oneEachChanged, records * 20 / 100);
}

// Five runs a side with 2 % spread between runs catch a region 10 % slower.
TEST(CompareRunSets, FiveRunsASideCatchTenPercent)
{
    std::mt19937_64 random(314);
    int slower = 0;
    const int trials = 200;
    for (int trial = 0; trial < trials; ++trial) {
        const auto base = RunSet(random, 5, 1, 0.02, 1);
        const auto next = RunSet(random, 5, 1, 0.02, 1.10);
        const Comparison comparison = CompareRunSets(Pointers(base), Pointers(next), CompareOptions{});
        EXPECT_EQ(comparison.baseRuns, 5u);
        EXPECT_EQ(comparison.rows[0].baseRuns, 5u);
        slower += comparison.rows[0].verdict == Verdict::slower;
    }
    EXPECT_GE(slower, trials * 90 / 100);
}

// Holm's correction over the records of sets: 1,000 unchanged records in one
// comparison of five runs a side.
TEST(CompareRunSets, HolmsCorrectionStaysOverTheRecords)
{
    std::mt19937_64 random(99);
    const auto base = RunSet(random, 5, 1000, 0.05, 1, 50);
    const auto next = RunSet(random, 5, 1000, 0.05, 1, 50);
    const Comparison comparison = CompareRunSets(Pointers(base), Pointers(next), CompareOptions{});
    EXPECT_EQ(comparison.judged, 1000u);
    EXPECT_FALSE(comparison.anySlower);
}

// However the confidence rises, no record becomes slower: every way of
// judging (few calls, many, tied, averaged, at the clock's resolution, sets).
TEST(CompareVerdicts, RaisingTheConfidenceNeverAddsASlower)
{
    std::mt19937_64 random(4242);
    const double levels[] = {0.5, 0.8, 0.9, 0.95, 0.99, 0.999, 0.99999};
    int everSlower = 0;
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<CCapturedRun> base(3), next(3);
        for (int side = 0; side < 2; ++side) {
            for (int r = 0; r < 3; ++r) {
                CCapturedRun run = synthetic::EmptyRun();
                synthetic::AddThread(run, "", 1);
                const double f = side == 0 ? 1 : 1.06;
                synthetic::AddPerCall(run, "few", "l", synthetic::LogNormalTicks(random, 12, 5000 * f, 0.3));
                synthetic::AddPerCall(run, "many", "l", synthetic::LogNormalTicks(random, 3000, 200000 * f, 0.3));
                synthetic::AddPerCall(run, "tied", "l", synthetic::LogNormalTicks(random, 500, 300 * f, 0.05));
                synthetic::AddPerCall(run, "ticks", "l", synthetic::LogNormalTicks(random, 500, 2.5 * f, 0.4));
                synthetic::AddAveraged(run, "mean", "l", synthetic::LogNormalTicks(random, 40, 700 * f, 0.3));
                (side == 0 ? base : next)[static_cast<std::size_t>(r)] = std::move(run);
            }
        }
        for (bool sets : {false, true}) {
            std::vector<std::string> slowerBefore;
            bool first = true;
            for (double confidence : levels) {
                const Comparison comparison =
                    sets ? CompareRunSets(Pointers(base), Pointers(next), CompareOptions{5, confidence})
                         : CompareRuns(base[0], next[0], CompareOptions{5, confidence});
                std::vector<std::string> slowerNow;
                for (const CompareRow& row : comparison.rows) {
                    if (row.verdict == Verdict::slower)
                        slowerNow.push_back(row.function);
                }
                std::sort(slowerNow.begin(), slowerNow.end());
                if (!first) {
                    EXPECT_TRUE(std::includes(slowerBefore.begin(), slowerBefore.end(), slowerNow.begin(), slowerNow.end()))
                        << "at " << confidence;
                }
                everSlower += static_cast<int>(slowerNow.size());
                slowerBefore = slowerNow;
                first = false;
            }
        }
    }
    EXPECT_GT(everSlower, 0);
}

// One median for the summary and the comparison: of calls of 100, 100, 300
// and 300 ticks, and of odd counts and ties, the comparison's median call
// is the summary's, by nearest rank (ticks well above the clock's
// resolution, where a record is judged by its trimmed mean).
TEST(CompareVerdicts, TheMedianCallIsTheSummarysMedian)
{
    const std::vector<std::vector<std::int64_t>> cases = {
        {100, 100, 300, 300},
        {300, 100, 100, 300, 200},
        {700},
        {500, 900},
        {100, 200, 300, 400, 500, 600, 700, 800, 900, 100000}};
    for (const std::vector<std::int64_t>& ticks : cases) {
        SCOPED_TRACE(::testing::PrintToString(ticks));
        const CCapturedRun run = OneRecordRun(ticks);
        const profiler::detail::SummaryTable summary = profiler::detail::CollectSummary(run, false);
        ASSERT_EQ(summary.rows.size(), 1u);
        const Comparison comparison = CompareRuns(run, run, CompareOptions{});
        ASSERT_EQ(comparison.rows.size(), 1u);
        EXPECT_DOUBLE_EQ(comparison.rows[0].baseSeconds, static_cast<double>(summary.rows[0].medianTicks) / 1e7);
    }
    // 100, 100, 300, 300: 10.0 us at 10 MHz, a call that was measured.
    EXPECT_DOUBLE_EQ(CompareRuns(OneRecordRun({100, 100, 300, 300}), OneRecordRun({100, 100, 300, 300}),
                                 CompareOptions{}).rows[0].baseSeconds,
                     1e-5);
}

// A record of two or three ticks: judged by its calls' trimmed mean, which
// a tick's step of the median does not move, and told at its resolution.
TEST(CompareVerdicts, ARecordOfAFewTicksIsJudgedByItsTrimmedMean)
{
    // Base: half the calls take 2 ticks, half 3 (trimmed mean 2.5); new:
    // six in ten take 3 (the middle three fifths 2 + 2/3 on average).
    std::vector<std::int64_t> base, next;
    for (int i = 0; i < 1000; ++i) {
        base.push_back(i % 2 == 0 ? 2 : 3);
        next.push_back(i % 10 < 4 ? 2 : 3);
    }
    const Comparison comparison = CompareRuns(OneRecordRun(base), OneRecordRun(next), CompareOptions{});
    const CompareRow& row = comparison.rows[0];
    EXPECT_TRUE(row.atResolution);
    EXPECT_EQ(row.figure, FigureKind::trimmedMean);
    EXPECT_EQ(row.test, RowTest::trimmedMeans);
    EXPECT_EQ(row.lowTicks, 2);
    EXPECT_EQ(row.highTicks, 3);
    EXPECT_NEAR(row.change, (2 + 2.0 / 3) / 2.5 - 1, 1e-9);
    EXPECT_NEAR(row.baseSeconds, 2.5e-7, 1e-15);
    // One run a side: the calls moved, though the run's noise is not seen.
    EXPECT_EQ(row.verdict, Verdict::slower);
    EXPECT_FALSE(row.runNoiseSeen);

    // Five runs a side whose calls all moved 20 % show it.
    std::mt19937_64 random(2);
    std::vector<CCapturedRun> baseSet, nextSet;
    for (int r = 0; r < 5; ++r) {
        baseSet.push_back(OneRecordRun(synthetic::LogNormalTicks(random, 2000, 2.5, 0.3)));
        nextSet.push_back(OneRecordRun(synthetic::LogNormalTicks(random, 2000, 3.0, 0.3)));
    }
    const Comparison sets = CompareRunSets(Pointers(baseSet), Pointers(nextSet), CompareOptions{});
    EXPECT_TRUE(sets.rows[0].atResolution);
    EXPECT_EQ(sets.rows[0].verdict, Verdict::slower);
    EXPECT_TRUE(sets.rows[0].runNoiseSeen);
}

}  // namespace

namespace {

// Welch's t on the runs' figures, by hand; a set of one run takes the other
// set's spread; one run a side is not judged this way.
TEST(RunSetChange, WelchOnTheRunsFigures)
{
    const RunSetChange both = EstimateRunSetChange({1.0, 1.2}, {1.1, 1.3, 1.5}, 0.95);
    ASSERT_TRUE(both.defined);
    const double a = 0.02 / 2, b = 0.04 / 3;
    const double degrees = (a + b) * (a + b) / (a * a / 1 + b * b / 2);
    EXPECT_NEAR(both.logShift, 0.2, 1e-12);
    EXPECT_NEAR(both.degrees, degrees, 1e-9);
    EXPECT_NEAR(both.logHigh - both.logShift, StudentQuantile(0.95, degrees) * std::sqrt(a + b), 1e-9);

    const RunSetChange one = EstimateRunSetChange({1.0}, {1.1, 1.2, 1.3}, 0.95);
    ASSERT_TRUE(one.defined);
    EXPECT_NEAR(one.logShift, 0.2, 1e-12);
    EXPECT_DOUBLE_EQ(one.degrees, 2);
    EXPECT_NEAR(one.logHigh - one.logShift, 4.30265273 * std::sqrt(0.01 / 1 + 0.01 / 3), 1e-7);

    EXPECT_FALSE(EstimateRunSetChange({1.0}, {1.1}, 0.95).defined);
}

}  // namespace
