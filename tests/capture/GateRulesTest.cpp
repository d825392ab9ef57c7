// The gate's rules on simulated records of known shape: a stricter option
// never lets a slowdown pass, a change shown beyond the threshold is never
// `same`, one call never decides a record at the clock's resolution, the
// rank test with ties is exact and agrees with its interval, and one
// capture a side does not read the clock's steps as certainty. Pinned to
// scipy's Yuen test (a table it made) and to every choice of tied calls
// counted out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "profiler/compare/RankSumExact.h"
#include "profiler/compare/RunComparison.h"
#include "profiler/compare/RunFigure.h"
#include "profiler/compare/ShiftEstimate.h"
#include "profiler/compare/StudentT.h"
#include "profiler/compare/TrimmedMeanChange.h"
#include "SyntheticRuns.h"

using namespace profiler::detail;

namespace {

CCapturedRun OneRecordRun(const std::vector<std::int64_t>& ticks)
{
    CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, "", 1);
    synthetic::AddPerCall(run, "f", "l", ticks);
    return run;
}

std::vector<const CRun*> Pointers(const std::vector<CCapturedRun>& set)
{
    std::vector<const CRun*> pointers;
    for (const CCapturedRun& run : set)
        pointers.push_back(&run);
    return pointers;
}

// Calls of about `median` ticks with a spread of their log, and a few calls
// far longer.
std::vector<std::int64_t> Calls(std::mt19937_64& random, std::size_t count, double median, double sigma,
                                double spikeShare = 0, double spikeFactor = 1)
{
    return synthetic::LogNormalTicks(random, count, median, sigma, spikeShare, spikeFactor);
}

// The table scipy 1.10 (Debian's python3-scipy) gave for these calls:
// scipy.stats.trim_mean(x, 0.2), the Yuen squared standard error
// (n - 1) var(winsorize(x, (0.2, 0.2)), ddof=1) / (h (h - 1)), and
// ttest_ind(new, base, trim=0.2, equal_var=False)'s t and p. Made by hand
// once; scipy is not needed to test. The calls as Python made them:
//   mixed ticks    [(i * 37) % 11 + 2 for i in range(40)], [(i * 53) % 13 + 3 for i in range(30)]
//   two values     [2 if i % 2 == 0 else 3 for i in range(1000)], [2 if i % 25 < 12 else 3 for i in range(1000)]
//   with zeros     [(i * i) % 17 for i in range(25)], [(i * i + 3) % 19 for i in range(21)]
//   one long call  [3] * 99 + [39000], [3 + (i % 4 == 0) for i in range(100)]
//   wider          [100 + (i * 31) % 50 for i in range(200)], [104 + (i * 29) % 50 for i in range(150)]
struct YuenCase {
    const char* what;
    double baseMean, newMean, baseSquaredError, newSquaredError, t, p;
};

std::vector<std::int64_t> Made(const std::string& what, bool next)
{
    std::vector<std::int64_t> ticks;
    if (what == "mixed ticks") {
        for (int i = 0; i < (next ? 30 : 40); ++i)
            ticks.push_back(next ? (i * 53) % 13 + 3 : (i * 37) % 11 + 2);
    } else if (what == "two values") {
        for (int i = 0; i < 1000; ++i)
            ticks.push_back(next ? (i % 25 < 12 ? 2 : 3) : (i % 2 == 0 ? 2 : 3));
    } else if (what == "with zeros") {
        for (int i = 0; i < (next ? 21 : 25); ++i)
            ticks.push_back(next ? (i * i + 3) % 19 : (i * i) % 17);
    } else if (what == "one long call") {
        for (int i = 0; i < 100; ++i)
            ticks.push_back(next ? 3 + (i % 4 == 0) : (i < 99 ? 3 : 39000));
    } else {
        for (int i = 0; i < (next ? 150 : 200); ++i)
            ticks.push_back(next ? 104 + (i * 29) % 50 : 100 + (i * 31) % 50);
    }
    return ticks;
}

TEST(TrimmedMean, MatchesScipysYuenTest)
{
    const YuenCase cases[] = {
        {"mixed ticks", 6.833333333333333, 8.1666666666666661, 0.43043478260869572, 0.81143790849673203,
         1.1964655491026812, 0.24004996555909436},
        {"two values", 2.5, 2.5333333333333332, 0.0006956037840845855, 0.00069449081803005003, 0.89403921141967024,
         0.37148048208932294},
        {"with zeros", 7.333333333333333, 6.615384615384615, 3.2476190476190481, 1.173992673992674,
         -0.34143113587282692, 0.73594459763190523},
        {"one long call", 3, 3.0833333333333335, 0, 0.0052966101694915252, 1.1450376024878466, 0.25681727526059966},
        {"wider", 124.5, 128.5, 1.8074229691876751, 2.4166666666666665, 1.9462267104548905, 0.05308915466594831},
    };
    for (const YuenCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TrimmedMean base = TrimmedMeanOf(Made(c.what, false));
        const TrimmedMean next = TrimmedMeanOf(Made(c.what, true));
        EXPECT_NEAR(base.mean, c.baseMean, 1e-12);
        EXPECT_NEAR(next.mean, c.newMean, 1e-12);
        EXPECT_NEAR(base.standardError * base.standardError, c.baseSquaredError, 1e-12 + 1e-10 * c.baseSquaredError);
        EXPECT_NEAR(next.standardError * next.standardError, c.newSquaredError, 1e-12 + 1e-10 * c.newSquaredError);
        // Yuen's t on the difference, as scipy has it, from the same parts.
        const double a = base.standardError * base.standardError, b = next.standardError * next.standardError;
        const double t = (next.mean - base.mean) / std::sqrt(a + b);
        const double degrees =
            WelchDegrees(a, static_cast<double>(base.kept) - 1, b, static_cast<double>(next.kept) - 1);
        EXPECT_NEAR(t, c.t, 1e-10);
        EXPECT_NEAR(TwoSidedStudentP(t, degrees), c.p, 1e-9);
        // The comparison's own test is on the log of the ratio: near scipy's.
        const TrimmedMeanChange change = EstimateTrimmedMeanChange(base, next, 0.95);
        ASSERT_TRUE(change.defined);
        EXPECT_NEAR(change.p, c.p, 0.02);
        EXPECT_NEAR(change.t, change.logShift / change.standardError, 1e-12);
    }
}

// Every choice of which m of the tied calls are the new ones, counted out:
// the distribution with ties, not the one without at the mid-rank U.
TEST(RankSumExact, WithTiesMatchesEveryChoiceCounted)
{
    // Tick counts of all calls, base and new together, lowest first: calls
    // on a few tick values, the clock's resolution.
    const std::vector<std::vector<int>> patterns = {
        {1, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4, 4},
        {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1},
        {5, 5, 6, 7, 7, 7, 7, 7, 8, 9, 9, 10, 10, 10},
        {2, 2, 2, 2, 2, 2, 2, 2, 2, 3},
    };
    for (const std::vector<int>& values : patterns) {
        const std::size_t total = values.size();
        for (std::size_t m = 1; m < total; m += 3) {
            SCOPED_TRACE(std::to_string(total) + " calls, " + std::to_string(m) + " new");
            // Each choice: which calls are new; its 2U with ties as half.
            std::vector<double> doubled;
            std::vector<unsigned> choices;
            for (unsigned mask = 0; mask < (1u << total); ++mask) {
                if (static_cast<std::size_t>(__builtin_popcount(mask)) != m)
                    continue;
                double u2 = 0;
                for (std::size_t j = 0; j < total; ++j) {
                    if (!(mask & (1u << j)))
                        continue;
                    for (std::size_t i = 0; i < total; ++i) {
                        if (!(mask & (1u << i)))
                            u2 += values[j] > values[i] ? 2 : values[j] == values[i] ? 1 : 0;
                    }
                }
                doubled.push_back(u2);
                choices.push_back(mask);
            }
            const double pairs = static_cast<double>(m * (total - m));
            for (std::size_t k = 0; k < choices.size(); k += 7) {
                const double distance = std::fabs(doubled[k] - pairs);
                double asFar = 0;
                for (double u2 : doubled)
                    asFar += std::fabs(u2 - pairs) >= distance - 1e-9;
                std::vector<TieGroup> groups;
                for (std::size_t i = 0; i < total; ++i) {
                    if (groups.empty() || values[i] != values[i - 1])
                        groups.push_back({});
                    ((choices[k] & (1u << i)) ? groups.back().next : groups.back().base) += 1;
                }
                const RankSumTest test = RankSumExactTest(groups, 0.95);
                EXPECT_DOUBLE_EQ(test.u, doubled[k] / 2);
                EXPECT_NEAR(test.p, asFar / static_cast<double>(doubled.size()), 1e-12);
            }
        }
    }
}

bool ExcludesZero(const ShiftEstimate& shift)
{
    return shift.logLow > 0 || (shift.logLow == 0 && shift.lowOpen) || shift.logHigh < 0 ||
           (shift.logHigh == 0 && shift.highOpen);
}

// One capture a side, 64 calls or fewer on a few tick values: the p-value
// and the interval come from one test and agree at every confidence (48 of
// 3,000 disagreed, such as p 4.5e-6 with an interval of [0, 1] % at 99 %).
TEST(ShiftEstimate, TiedCallsGetAPValueTheirIntervalAgreesWith)
{
    std::mt19937_64 random(35);
    int disagreements = 0, rejected = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const std::size_t n = 10 + random() % 55, m = 10 + random() % 55;
        const double median = 100 + static_cast<double>(random() % 3);
        const auto base = Calls(random, n, median, 0.01);
        const auto next = Calls(random, m, median * (1 + 0.01 * static_cast<double>(random() % 3)), 0.01);
        for (double confidence : {0.95, 0.99}) {
            const ShiftEstimate shift = EstimateShift(base, next, confidence);
            ASSERT_TRUE(shift.exact);
            const bool rejects = shift.p < 1 - confidence;
            rejected += rejects;
            disagreements += rejects != ExcludesZero(shift);
        }
    }
    EXPECT_EQ(disagreements, 0);
    EXPECT_GT(rejected, 500);
}

// Every verdict of a comparison, by record.
std::vector<Verdict> Verdicts(const Comparison& comparison, const std::vector<std::string>& order)
{
    std::vector<Verdict> verdicts;
    for (const std::string& function : order) {
        for (const CompareRow& row : comparison.rows) {
            if (row.function == function)
                verdicts.push_back(row.verdict);
        }
    }
    return verdicts;
}

// Simulated records of every kind the gate judges: many calls, few, at the
// clock's resolution with a few long calls, tied, averaged; some slower,
// some faster, some the same.
struct Sides {
    std::vector<CCapturedRun> base, next;
    std::vector<std::string> functions;
};

Sides SimulatedSides(std::mt19937_64& random, std::size_t runs)
{
    struct Kind {
        const char* name;
        std::size_t calls;
        double median, sigma, spikes;
        bool averaged;
    };
    const Kind kinds[] = {
        {"many", 2000, 20000, 0.2, 0.01, false}, {"few", 14, 5000, 0.3, 0, false},
        {"hot", 3000, 30, 0.3, 0.005, false},    {"ticks", 800, 3, 0.4, 0.002, false},
        {"tied", 300, 120, 0.02, 0, false},      {"mean", 200, 900, 0.3, 0, true},
    };
    const double factors[] = {0.9, 0.97, 1.0, 1.03, 1.06, 1.1, 1.2};
    Sides sides;
    std::vector<double> factor;
    for (const Kind& kind : kinds) {
        sides.functions.push_back(kind.name);
        factor.push_back(factors[random() % 7]);
    }
    for (int side = 0; side < 2; ++side) {
        for (std::size_t r = 0; r < runs; ++r) {
            CCapturedRun run = synthetic::EmptyRun();
            synthetic::AddThread(run, "", 1);
            const double mood = std::exp(std::normal_distribution<double>(0, 0.02)(random));
            for (std::size_t k = 0; k < std::size(kinds); ++k) {
                const Kind& kind = kinds[k];
                const double median = kind.median * mood * (side == 0 ? 1 : factor[k]);
                const auto ticks = Calls(random, kind.calls, median, kind.sigma, kind.spikes, 200);
                if (kind.averaged)
                    synthetic::AddAveraged(run, kind.name, "l", ticks);
                else
                    synthetic::AddPerCall(run, kind.name, "l", ticks);
            }
            (side == 0 ? sides.base : sides.next).push_back(std::move(run));
        }
    }
    return sides;
}

// A lower threshold or a lower confidence never takes a slower (or a
// faster) away; a higher confidence never adds one. At --threshold 2 the
// resolution rule once moved every record under 50 ticks to its mean, and a
// +10 % slower became unsure.
TEST(GateRules, StricterOptionsNeverLetASlowdownPass)
{
    std::mt19937_64 random(3501);
    const double thresholds[] = {25, 10, 5, 3, 2, 1, 0.5, 0};
    const double levels[] = {0.999, 0.99, 0.95, 0.9, 0.8, 0.5};
    int slowerSeen = 0;
    for (int trial = 0; trial < 40; ++trial) {
        for (std::size_t runs : {std::size_t(1), std::size_t(3)}) {
            const Sides sides = SimulatedSides(random, runs);
            const auto verdicts = [&](double threshold, double confidence) {
                return Verdicts(CompareRunSets(Pointers(sides.base), Pointers(sides.next),
                                               CompareOptions{threshold, confidence}),
                                sides.functions);
            };
            for (double confidence : levels) {
                std::vector<Verdict> before;
                for (double threshold : thresholds) {
                    const std::vector<Verdict> now = verdicts(threshold, confidence);
                    ASSERT_EQ(now.size(), sides.functions.size());
                    for (std::size_t k = 0; k < now.size() && !before.empty(); ++k) {
                        SCOPED_TRACE(sides.functions[k] + " at " + std::to_string(threshold) + " %, " +
                                     std::to_string(confidence));
                        if (before[k] == Verdict::slower || before[k] == Verdict::faster) {
                            EXPECT_EQ(now[k], before[k]);
                        }
                    }
                    for (Verdict v : now)
                        slowerSeen += v == Verdict::slower;
                    before = now;
                }
            }
            for (double threshold : {5.0, 1.0}) {
                std::vector<Verdict> before;
                for (double confidence : levels) {   // falling
                    const std::vector<Verdict> now = verdicts(threshold, confidence);
                    for (std::size_t k = 0; k < now.size() && !before.empty(); ++k) {
                        SCOPED_TRACE(sides.functions[k] + " at " + std::to_string(confidence));
                        if (before[k] == Verdict::slower || before[k] == Verdict::faster) {
                            EXPECT_EQ(now[k], before[k]);
                        }
                    }
                    before = now;
                }
            }
        }
    }
    EXPECT_GT(slowerSeen, 100);
}

// The hot region of the real workload: calls of 20 to 50 ticks (2 to 5 µs
// at 10 MHz) with a few long ones, 10 % slower, one capture a side: slower
// at the default and at every lower threshold.
TEST(GateRules, AHotRegionTenPercentSlowerIsSlowerAtEveryLowerThreshold)
{
    std::mt19937_64 random(1010);
    for (double median : {20.0, 30.0, 45.0}) {
        SCOPED_TRACE(median);
        const CCapturedRun base = OneRecordRun(Calls(random, 20000, median, 0.25, 0.003, 300));
        const CCapturedRun next = OneRecordRun(Calls(random, 20000, median * 1.1, 0.25, 0.003, 300));
        for (double threshold : {5.0, 2.0, 1.0, 0.0}) {
            SCOPED_TRACE(threshold);
            const CompareRow row = CompareRuns(base, next, CompareOptions{threshold, 0.95}).rows.at(0);
            EXPECT_EQ(VerdictText(row.verdict), std::string("slower"));
            EXPECT_EQ(row.figure, FigureKind::trimmedMean);
        }
    }
}

// Whatever the record, `same` only where the whole interval, as shown, lies
// within the threshold; a whole interval beyond it is slower or faster, or
// unsure with the reason where the clock or Holm's correction forbids it.
TEST(GateRules, SameOnlyWhereTheIntervalIsWithinTheThreshold)
{
    std::mt19937_64 random(3502);
    int same = 0, beyond = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const Sides sides = SimulatedSides(random, trial % 2 == 0 ? 1 : 5);
        for (double threshold : {5.0, 2.0}) {
            const Comparison comparison =
                CompareRunSets(Pointers(sides.base), Pointers(sides.next), CompareOptions{threshold, 0.95});
            for (const CompareRow& row : comparison.rows) {
                if (!row.judged)
                    continue;
                SCOPED_TRACE(row.function + " " + VerdictText(row.verdict) + " " + std::to_string(row.change));
                const double shownLow = std::round(1000 * row.low) / 10, shownHigh = std::round(1000 * row.high) / 10;
                if (row.verdict == Verdict::same) {
                    ++same;
                    EXPECT_LT(shownHigh, threshold);
                    EXPECT_GT(shownLow, -threshold);
                }
                if (shownLow >= threshold || shownHigh <= -threshold) {
                    ++beyond;
                    EXPECT_TRUE(row.verdict == Verdict::slower || row.verdict == Verdict::faster ||
                                (row.verdict == Verdict::unsure && !row.rule.empty()));
                    EXPECT_NE(row.verdict, Verdict::same);
                }
            }
        }
    }
    EXPECT_GT(same, 50);
    EXPECT_GT(beyond, 50);

    // The two rows the issue saw as same: a 5-tick region +14.7 %, one
    // capture a side; 50 calls of about 4 ticks, unchanged, read +16 %.
    std::vector<std::int64_t> base, next;
    for (int i = 0; i < 20000; ++i) {
        base.push_back(4 + (i % 10 < 5 ? 1 : 0) + (i % 7 == 0 ? 1 : 0));
        next.push_back(base.back() + (i % 3 == 0 ? 2 : 0) + (i % 11 < 2 ? 1 : 0));
    }
    const CompareRow certain = CompareRuns(OneRecordRun(base), OneRecordRun(next), CompareOptions{}).rows.at(0);
    EXPECT_GT(certain.low, 0.05);
    EXPECT_EQ(VerdictText(certain.verdict), std::string("slower"));
    int fewSame = 0, fewSlower = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const CompareRow row = CompareRuns(OneRecordRun(Calls(random, 50, 4, 0.5)),
                                           OneRecordRun(Calls(random, 50, 4, 0.5)), CompareOptions{})
                                   .rows.at(0);
        if (row.verdict == Verdict::same) {
            ++fewSame;
            EXPECT_LT(std::round(1000 * row.high), 50);
            EXPECT_GT(std::round(1000 * row.low), -50);
        }
        fewSlower += row.verdict == Verdict::slower;
    }
    EXPECT_LE(fewSlower, 400 * 5 / 100);
}

// The interpreter's main loop: calls of 3 ticks and one for the whole
// script, 92.9 % of its ticks. Its verdict is about its calls, not about
// the run's length: the one call moving tenfold changes nothing, the calls
// of 3 ticks becoming 4 a third of the time is slower.
TEST(GateRules, OneCallNeverDecidesARecordAtTheClocksResolution)
{
    const auto loop = [](std::int64_t longCall, int everyFourth) {
        std::vector<std::int64_t> ticks;
        for (int i = 0; i < 1000; ++i)
            ticks.push_back(3 + (everyFourth != 0 && i % 3 == 0 ? 1 : 0));
        ticks.push_back(longCall);
        return ticks;
    };
    // 39,000 of 42,000 ticks: 92.9 %.
    const CCapturedRun base = OneRecordRun(loop(39000, 0));
    const CCapturedRun longer = OneRecordRun(loop(390000, 0));
    const CCapturedRun slower = OneRecordRun(loop(39000, 1));
    const CompareRow same = CompareRuns(base, longer, CompareOptions{}).rows.at(0);
    EXPECT_EQ(same.figure, FigureKind::trimmedMean);
    EXPECT_NEAR(same.baseSeconds, 3e-7, 1e-15);
    EXPECT_NE(same.verdict, Verdict::slower);
    EXPECT_NEAR(same.change, 0, 1e-12);
    const CompareRow changed = CompareRuns(base, slower, CompareOptions{}).rows.at(0);
    // Every kept base call takes 3 ticks: anything from 2 to 4.
    EXPECT_EQ(VerdictText(changed.verdict), std::string("unsure"));
    EXPECT_EQ(changed.rule, "calls on one tick value: the clock cannot show the change's size");
    EXPECT_GT(changed.p, 0);
    EXPECT_LT(changed.p, 1e-6);
    EXPECT_NEAR(changed.low, changed.newSeconds / 4e-7 - 1, 1e-9);
    // Five runs a side: each run's figure is its trimmed mean, never the
    // long call.
    std::vector<CCapturedRun> bases, longers;
    std::mt19937_64 random(93);
    for (int r = 0; r < 5; ++r) {
        auto ticks = Calls(random, 2000, 3, 0.3);
        ticks.push_back(40000 + static_cast<std::int64_t>(random() % 400000));
        bases.push_back(OneRecordRun(ticks));
        ticks = Calls(random, 2000, 3, 0.3);
        ticks.push_back(40000 + static_cast<std::int64_t>(random() % 400000));
        longers.push_back(OneRecordRun(ticks));
    }
    const CompareRow sets = CompareRunSets(Pointers(bases), Pointers(longers), CompareOptions{}).rows.at(0);
    ASSERT_EQ(sets.baseRunSeconds.size(), 5u);
    for (double seconds : sets.baseRunSeconds)
        EXPECT_LT(seconds, 4e-7);
    EXPECT_LT(std::fabs(sets.change), 0.05);
}

// Calls of 0 ticks are calls: twelve against twelve of 1 tick are judged,
// not "too few calls"; every call on one tick value, so the clock cannot
// show by how much they moved. Under Wine every call of the workload's
// region took 38 ticks, and 45 when slower: that the clock does show.
TEST(GateRules, CallsOfNoTickAreCalls)
{
    const CompareRow row = CompareRuns(OneRecordRun(std::vector<std::int64_t>(12, 0)),
                                       OneRecordRun(std::vector<std::int64_t>(12, 1)), CompareOptions{})
                               .rows.at(0);
    EXPECT_TRUE(row.judged);
    EXPECT_EQ(VerdictText(row.verdict), std::string("unsure"));
    EXPECT_TRUE(row.oneTickValue);
    EXPECT_EQ(row.rule, "calls on one tick value: the clock cannot show the change's size");
    // Unchanged calls of 0 ticks took anything under a tick: not shown the same.
    const CompareRow none = CompareRuns(OneRecordRun(std::vector<std::int64_t>(12, 0)),
                                        OneRecordRun(std::vector<std::int64_t>(12, 0)), CompareOptions{})
                                .rows.at(0);
    EXPECT_EQ(VerdictText(none.verdict), std::string("unsure"));
    EXPECT_EQ(none.rule, row.rule);
    // 38 ticks to 45, every call: the clock shows at least +12.8 %.
    const CompareRow steps = CompareRuns(OneRecordRun(std::vector<std::int64_t>(40, 38)),
                                         OneRecordRun(std::vector<std::int64_t>(40, 45)), CompareOptions{})
                                 .rows.at(0);
    EXPECT_EQ(VerdictText(steps.verdict), std::string("slower"));
    EXPECT_NEAR(steps.low, 44.0 / 39 - 1, 1e-12);
    EXPECT_NEAR(steps.high, 46.0 / 37 - 1, 1e-12);
}

// One capture a side of 100,800 calls of 20 to 25 ticks: the interval does
// not collapse onto one ratio of ticks ("[+5.1, +5.1] %"), and unchanged
// pairs keep to the level. Calls of 100 or 101 ticks, judged by their
// median's shift: the interval reaches the next step on either side.
TEST(GateRules, OneCaptureASideReadsTheClocksStepsAsSteps)
{
    std::mt19937_64 random(6);
    std::uniform_int_distribution<std::int64_t> ticks(20, 25);
    int changed = 0;
    for (int pair = 0; pair < 100; ++pair) {
        std::vector<std::int64_t> base(100800), next(100800);
        for (std::int64_t& t : base)
            t = ticks(random);
        for (std::int64_t& t : next)
            t = ticks(random);
        const CompareRow row = CompareRuns(OneRecordRun(base), OneRecordRun(next), CompareOptions{}).rows.at(0);
        EXPECT_LT(row.low, row.change);
        EXPECT_GT(row.high, row.change);
        EXPECT_FALSE(row.runNoiseSeen);
        changed += row.verdict == Verdict::slower || row.verdict == Verdict::faster;
    }
    EXPECT_LE(changed, 5);

    std::vector<std::int64_t> base, next;
    for (int i = 0; i < 100000; ++i) {
        base.push_back(100 + (i % 2));
        next.push_back(100 + (i % 2));
    }
    const ShiftEstimate shift = EstimateShift(base, next, 0.95);
    EXPECT_NEAR(shift.logLow, std::log(100.0 / 101), 1e-12);
    EXPECT_NEAR(shift.logHigh, std::log(101.0 / 100), 1e-12);
}

// Rows of sets say what they rest on: each run's figure, and Welch's t on
// their logs, which a reader can check from the figures alone.
TEST(GateRules, ASetsRowCarriesEachRunsFigureAndItsTest)
{
    std::mt19937_64 random(7);
    std::vector<CCapturedRun> base, next;
    for (int r = 0; r < 4; ++r) {
        base.push_back(OneRecordRun(Calls(random, 300, 5000, 0.2)));
        next.push_back(OneRecordRun(Calls(random, 300, 5600, 0.2)));
    }
    const CompareRow row = CompareRunSets(Pointers(base), Pointers(next), CompareOptions{}).rows.at(0);
    ASSERT_EQ(row.baseRunSeconds.size(), 4u);
    ASSERT_EQ(row.newRunSeconds.size(), 4u);
    EXPECT_EQ(row.test, RowTest::runFigures);
    EXPECT_TRUE(row.runNoiseSeen);
    const auto spread = [](const std::vector<double>& seconds, double& mean) {
        mean = 0;
        for (double s : seconds)
            mean += std::log(s) / static_cast<double>(seconds.size());
        double variance = 0;
        for (double s : seconds)
            variance += (std::log(s) - mean) * (std::log(s) - mean) / static_cast<double>(seconds.size() - 1);
        return variance / static_cast<double>(seconds.size());
    };
    double baseMean, nextMean;
    const double a = spread(row.baseRunSeconds, baseMean), b = spread(row.newRunSeconds, nextMean);
    EXPECT_NEAR(row.standardError, std::sqrt(a + b), 1e-9);
    EXPECT_NEAR(row.t, (nextMean - baseMean) / std::sqrt(a + b), 1e-6);
    EXPECT_NEAR(row.degrees, (a + b) * (a + b) / (a * a / 3 + b * b / 3), 1e-6);
    EXPECT_NEAR(row.p, TwoSidedStudentP(row.t, row.degrees), 1e-12);
    EXPECT_EQ(row.verdict, Verdict::slower);
    EXPECT_EQ(row.rule, "change at the threshold or more, interval above zero");
}

// The rule of the clock's resolution: the median call's ticks alone.
TEST(GateRules, TheResolutionRuleIsTheMediansTicks)
{
    EXPECT_TRUE(AtClockResolution(99.5));
    EXPECT_FALSE(AtClockResolution(100));
    EXPECT_EQ(FigureKindOf(false, 3), FigureKind::trimmedMean);
    EXPECT_EQ(FigureKindOf(false, 250), FigureKind::median);
    EXPECT_EQ(FigureKindOf(true, 3), FigureKind::mean);
    RecordFacts perCall;
    EXPECT_NEAR(FigureTicks(perCall, {3, 3, 3, 3, 90000}, FigureKind::trimmedMean), 3, 1e-12);
    EXPECT_NEAR(FigureTicks(perCall, {1, 2, 3, 4}, FigureKind::median), 2, 1e-12);   // by nearest rank
    EXPECT_TRUE(std::isnan(FigureTicks(perCall, {}, FigureKind::median)));
    EXPECT_NEAR(LogFigureSeconds(0, 1e7), std::log(0.5e-7), 1e-12);
}

}  // namespace
