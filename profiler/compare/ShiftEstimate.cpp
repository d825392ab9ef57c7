#include "profiler/compare/ShiftEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "profiler/compare/NormalQuantile.h"
#include "profiler/compare/RankSumExact.h"

namespace profiler::detail {

namespace {

constexpr double kFinestBin = 1.0 / 1024;
constexpr double kMostBins = 8192;

double LogDuration(std::int64_t ticks)
{
    return std::log(ticks >= 1 ? static_cast<double>(ticks) : 0.5);
}

struct Bin {
    std::size_t index;
    double count;
};

// The filled bins of one run's log-durations, lowest first.
std::vector<Bin> FilledBins(const std::vector<std::int64_t>& ticks, double lowest, double width, std::size_t bins)
{
    std::vector<double> counts(bins, 0.0);
    // The same duration lands in the same bin: ticks repeat a lot, so the
    // last one's bin is kept.
    std::int64_t lastTicks = 0;
    std::size_t lastBin = 0;
    bool any = false;
    for (std::int64_t t : ticks) {
        if (!any || t != lastTicks) {
            const double at = (LogDuration(t) - lowest) / width;
            lastBin = std::min(bins - 1, static_cast<std::size_t>(std::max(0.0, at)));
            lastTicks = t;
            any = true;
        }
        counts[lastBin] += 1;
    }
    std::vector<Bin> filled;
    for (std::size_t i = 0; i < bins; ++i) {
        if (counts[i] != 0)
            filled.push_back(Bin{i, counts[i]});
    }
    return filled;
}

// The rank-sum statistic U of n and m calls under its normal
// approximation, ties corrected: the rank among the pairs' differences,
// counted from either end, at which the interval's bounds lie (before each
// way clamps it), and U's two-sided p-value.
struct RankSumNormal {
    double reach;
    double p;
    double sd;   // of U
};

RankSumNormal RankSumNormalApproximation(double n, double m, double ties, double u, double confidence)
{
    const double pairs = n * m;
    const double total = n + m;
    const double sd =
        std::sqrt(std::max(0.0, pairs / 12 * ((total + 1) - (total > 1 ? ties / (total * (total - 1)) : 0))));
    const double z = NormalQuantile(1 - (1 - confidence) / 2);
    return {std::floor(pairs / 2 - z * sd), sd > 0 ? TwoSidedNormalP((u - pairs / 2) / sd) : 1, sd};
}

// The difference (in bins) at which `rank` of the ordered differences lie,
// each bin of differences spread evenly over its width.
double DifferenceAtRank(const std::vector<double>& differences, double rank)
{
    double below = 0;
    for (std::size_t k = 0; k < differences.size(); ++k) {
        const double here = differences[k];
        if (here > 0 && below + here >= rank)
            return static_cast<double>(k) - 0.5 + (rank - below) / here;
        below += here;
    }
    return static_cast<double>(differences.size()) - 0.5;
}

// The interval as the test inverts it: zero inside exactly where the
// p-value does not reject it. Rejected, the end towards zero stops at zero,
// open, on the side U points to (with many ties the estimate itself can be
// zero while U is far from its middle).
void AgreeAtZero(ShiftEstimate& result, double pairs, double confidence)
{
    if (result.p < 1 - confidence) {
        if (result.u > pairs / 2 && result.logLow <= 0) {
            result.logLow = 0;
            result.lowOpen = true;
            result.logHigh = std::max(result.logHigh, 0.0);
        } else if (result.u < pairs / 2 && result.logHigh >= 0) {
            result.logHigh = 0;
            result.highOpen = true;
            result.logLow = std::min(result.logLow, 0.0);
        }
    } else {
        result.logLow = std::min(result.logLow, 0.0);
        result.logHigh = std::max(result.logHigh, 0.0);
    }
}

}  // namespace

ShiftEstimate EstimateShift(const std::vector<std::int64_t>& base, const std::vector<std::int64_t>& next,
                            double confidence)
{
    if (static_cast<double>(base.size()) * static_cast<double>(next.size()) <= kExactPairs)
        return EstimateShiftExact(base, next, confidence);
    if (!base.empty() && !next.empty()) {
        const auto [baseMin, baseMax] = std::minmax_element(base.begin(), base.end());
        const auto [nextMin, nextMax] = std::minmax_element(next.begin(), next.end());
        const double span = static_cast<double>(std::max(*baseMax, *nextMax)) - static_cast<double>(std::min(*baseMin, *nextMin));
        if (span < kCountedTicks)
            return EstimateShiftCounted(base, next, confidence);
    }
    return EstimateShiftBinned(base, next, confidence);
}

namespace {

struct Counted {
    std::vector<double> logs;     // the distinct durations' logs, lowest first
    std::vector<double> counts;   // calls of each
};

Counted CountTicks(const std::vector<std::int64_t>& ticks, std::int64_t lowest, std::size_t span)
{
    std::vector<double> counts(span, 0.0);
    for (std::int64_t t : ticks)
        counts[static_cast<std::size_t>(t - lowest)] += 1;
    Counted counted;
    for (std::size_t i = 0; i < span; ++i) {
        if (counts[i] != 0) {
            counted.logs.push_back(LogDuration(lowest + static_cast<std::int64_t>(i)));
            counted.counts.push_back(counts[i]);
        }
    }
    return counted;
}

// Pairs whose difference log(new) - log(base) is at most `limit`, and the
// largest such difference.
double PairsUpTo(const Counted& base, const Counted& next, double limit, double* largest)
{
    // baseFrom: the base calls from the pointer on.
    double pairs = 0;
    double best = -INFINITY;
    std::size_t i = 0;
    double baseFrom = 0;
    for (double c : base.counts)
        baseFrom += c;
    for (std::size_t j = 0; j < next.logs.size(); ++j) {
        // The first base value close enough below this new one.
        while (i < base.logs.size() && next.logs[j] - base.logs[i] > limit) {
            baseFrom -= base.counts[i];
            ++i;
        }
        if (i == base.logs.size())
            break;
        pairs += next.counts[j] * baseFrom;
        best = std::max(best, next.logs[j] - base.logs[i]);
    }
    if (largest != nullptr)
        *largest = best;
    return pairs;
}

// The rank-th smallest difference (counted from 1) over every pair, found by
// halving the span of differences down to the difference itself.
double DifferenceOfRank(const Counted& base, const Counted& next, double rank)
{
    double low = next.logs.front() - base.logs.back() - 1;   // no pair at or below
    double high = next.logs.back() - base.logs.front();      // every pair
    // Down to 1e-12 (a millionth of a millionth of a ratio), then the
    // largest difference at or below: exact for all that is ever shown.
    for (int step = 0; step < 200 && high - low > 1e-12; ++step) {
        const double middle = low + (high - low) / 2;
        if (!(middle > low && middle < high))
            break;
        if (PairsUpTo(base, next, middle, nullptr) >= rank)
            high = middle;
        else
            low = middle;
    }
    double largest = high;
    PairsUpTo(base, next, high, &largest);
    return largest;
}

}  // namespace

ShiftEstimate EstimateShiftCounted(const std::vector<std::int64_t>& base, const std::vector<std::int64_t>& next,
                                   double confidence)
{
    ShiftEstimate result;
    if (base.empty() || next.empty())
        return result;
    const std::int64_t lowest = std::min(*std::min_element(base.begin(), base.end()), *std::min_element(next.begin(), next.end()));
    const std::int64_t highest = std::max(*std::max_element(base.begin(), base.end()), *std::max_element(next.begin(), next.end()));
    const std::size_t span = static_cast<std::size_t>(highest - lowest) + 1;
    const Counted baseCounts = CountTicks(base, lowest, span);
    const Counted nextCounts = CountTicks(next, lowest, span);

    // U and the ties' term, in one merge of the distinct values.
    double u = 0;
    double ties = 0;
    double baseBelow = 0;
    std::size_t i = 0;
    for (std::size_t j = 0; j <= nextCounts.logs.size(); ++j) {
        const bool end = j == nextCounts.logs.size();
        for (; i < baseCounts.logs.size() && (end || baseCounts.logs[i] < nextCounts.logs[j]); ++i) {
            const double c = baseCounts.counts[i];
            ties += c * c * c - c;
            baseBelow += c;
        }
        if (end)
            break;
        double sameValue = 0;
        if (i < baseCounts.logs.size() && baseCounts.logs[i] == nextCounts.logs[j])
            sameValue = baseCounts.counts[i++];
        const double together = sameValue + nextCounts.counts[j];
        ties += together * together * together - together;
        u += nextCounts.counts[j] * (baseBelow + sameValue / 2);
        baseBelow += sameValue;
    }
    const double n = static_cast<double>(base.size());
    const double m = static_cast<double>(next.size());
    const double pairs = n * m;
    const RankSumNormal normal = RankSumNormalApproximation(n, m, ties, u, confidence);

    const double middle = std::floor(pairs / 2);
    result.logShift = std::fmod(pairs, 2) != 0
                          ? DifferenceOfRank(baseCounts, nextCounts, middle + 1)
                          : (DifferenceOfRank(baseCounts, nextCounts, middle) +
                             DifferenceOfRank(baseCounts, nextCounts, middle + 1)) / 2;
    const double reach = std::max(1.0, std::min(normal.reach, middle));
    result.logLow = DifferenceOfRank(baseCounts, nextCounts, reach);
    result.logHigh = DifferenceOfRank(baseCounts, nextCounts, pairs - reach + 1);
    // At least the next distinct difference on either side: the clock's step.
    const double below = PairsUpTo(baseCounts, nextCounts, result.logShift - 1e-12, nullptr);
    if (below >= 1)
        result.logLow = std::min(result.logLow, DifferenceOfRank(baseCounts, nextCounts, below));
    const double atOrBelow = PairsUpTo(baseCounts, nextCounts, result.logShift + 1e-12, nullptr);
    if (atOrBelow < pairs)
        result.logHigh = std::max(result.logHigh, DifferenceOfRank(baseCounts, nextCounts, atOrBelow + 1));
    result.p = normal.p;
    result.u = u;
    result.uDeviation = normal.sd;
    AgreeAtZero(result, pairs, confidence);
    return result;
}

ShiftEstimate EstimateShiftExact(const std::vector<std::int64_t>& base, const std::vector<std::int64_t>& next,
                                 double confidence)
{
    ShiftEstimate result;
    if (base.empty() || next.empty())
        return result;
    std::vector<double> baseLogs, nextLogs;
    baseLogs.reserve(base.size());
    nextLogs.reserve(next.size());
    for (std::int64_t t : base)
        baseLogs.push_back(LogDuration(t));
    for (std::int64_t t : next)
        nextLogs.push_back(LogDuration(t));
    std::sort(baseLogs.begin(), baseLogs.end());
    std::sort(nextLogs.begin(), nextLogs.end());
    std::vector<double> differences;
    differences.reserve(base.size() * next.size());
    for (double y : nextLogs) {
        for (double x : baseLogs)
            differences.push_back(y - x);
    }
    // U, the ties and the groups of tied calls, in one merge of the two
    // sorted lists.
    double u = 0;
    double ties = 0;
    std::size_t below = 0;
    std::vector<TieGroup> groups;
    for (std::size_t i = 0, j = 0; i < baseLogs.size() || j < nextLogs.size();) {
        const double value = j == nextLogs.size() || (i < baseLogs.size() && baseLogs[i] < nextLogs[j])
                                 ? baseLogs[i]
                                 : nextLogs[j];
        std::size_t inBase = 0, inNext = 0;
        for (; i < baseLogs.size() && baseLogs[i] == value; ++i)
            ++inBase;
        for (; j < nextLogs.size() && nextLogs[j] == value; ++j)
            ++inNext;
        u += static_cast<double>(inNext) * (static_cast<double>(below) + static_cast<double>(inBase) / 2);
        below += inBase;
        const double t = static_cast<double>(inBase + inNext);
        ties += t * t * t - t;
        groups.push_back(TieGroup{inBase, inNext});
    }
    result.u = u;
    const std::size_t pairs = differences.size();
    // The k-th smallest difference, counted from 0.
    auto at = [&differences](std::size_t k) {
        std::nth_element(differences.begin(), differences.begin() + static_cast<std::ptrdiff_t>(k), differences.end());
        return differences[k];
    };
    const double upperMiddle = at(pairs / 2);
    result.logShift = pairs % 2 != 0 ? upperMiddle
                                     : (*std::max_element(differences.begin(),
                                                          differences.begin() + static_cast<std::ptrdiff_t>(pairs / 2)) +
                                        upperMiddle) / 2;
    std::size_t reach = 0;
    if (static_cast<double>(pairs) <= kExactPairs) {
        // The p-value and the interval from U's exact distribution, with
        // ties where the calls tie: the normal one's tails are too light
        // for a few dozen calls.
        const RankSumTest test = RankSumExactTest(groups, confidence);
        reach = std::min(static_cast<std::size_t>(std::max(0.0, std::ceil(test.reach - 1e-9))), pairs / 2);
        result.p = test.p;
        result.exact = true;
    } else {
        const RankSumNormal normal = RankSumNormalApproximation(
            static_cast<double>(base.size()), static_cast<double>(next.size()), ties, u, confidence);
        reach = static_cast<std::size_t>(std::max(0.0, std::min(normal.reach, static_cast<double>(pairs / 2))));
        result.p = normal.p;
        result.uDeviation = normal.sd;
    }
    // The reach-th smallest and largest difference, counted from 1; with
    // no rank inside the pairs, the smallest and the largest.
    result.logLow = at(reach > 0 ? reach - 1 : 0);
    result.logHigh = at(pairs - (reach > 0 ? reach : 1));
    // At least the next distinct difference on either side: the clock's step.
    double stepBelow = -INFINITY, stepAbove = INFINITY;
    for (double d : differences) {
        if (d < result.logShift - 1e-12)
            stepBelow = std::max(stepBelow, d);
        else if (d > result.logShift + 1e-12)
            stepAbove = std::min(stepAbove, d);
    }
    if (std::isfinite(stepBelow))
        result.logLow = std::min(result.logLow, stepBelow);
    if (std::isfinite(stepAbove))
        result.logHigh = std::max(result.logHigh, stepAbove);
    AgreeAtZero(result, static_cast<double>(base.size()) * static_cast<double>(next.size()), confidence);
    return result;
}

ShiftEstimate EstimateShiftBinned(const std::vector<std::int64_t>& base, const std::vector<std::int64_t>& next,
                                  double confidence)
{
    ShiftEstimate result;
    if (base.empty() || next.empty())
        return result;
    const auto [baseMin, baseMax] = std::minmax_element(base.begin(), base.end());
    const auto [nextMin, nextMax] = std::minmax_element(next.begin(), next.end());
    const double lowest = LogDuration(std::min(*baseMin, *nextMin));
    const double highest = LogDuration(std::max(*baseMax, *nextMax));
    double width = kFinestBin;
    while ((highest - lowest) / width > kMostBins)
        width *= 2;
    const std::size_t bins = static_cast<std::size_t>((highest - lowest) / width) + 1;
    result.binWidth = width;

    const std::vector<Bin> baseBins = FilledBins(base, lowest, width, bins);
    const std::vector<Bin> nextBins = FilledBins(next, lowest, width, bins);

    // differences[k]: pairs whose new call lies k - (bins - 1) bins above
    // the base call.
    std::vector<double> differences(2 * bins - 1, 0.0);
    for (const Bin& n : nextBins) {
        double* row = differences.data() + (n.index + bins - 1);
        for (const Bin& b : baseBins)
            row[-static_cast<std::ptrdiff_t>(b.index)] += n.count * b.count;
    }

    // Mann-Whitney's U (pairs where the new call is longer, ties as half)
    // and the tie term of its variance, in one merge of the two bin lists.
    const double n = static_cast<double>(base.size());
    const double m = static_cast<double>(next.size());
    double u = 0;
    double ties = 0;
    double baseBelow = 0;
    std::size_t i = 0;
    for (std::size_t j = 0; j <= nextBins.size(); ++j) {
        const std::size_t limit = j < nextBins.size() ? nextBins[j].index : bins;
        for (; i < baseBins.size() && baseBins[i].index < limit; ++i) {
            ties += baseBins[i].count * baseBins[i].count * baseBins[i].count - baseBins[i].count;
            baseBelow += baseBins[i].count;
        }
        if (j == nextBins.size())
            break;
        double sameBin = 0;
        if (i < baseBins.size() && baseBins[i].index == limit) {
            sameBin = baseBins[i].count;
            ++i;
        }
        const double together = sameBin + nextBins[j].count;
        ties += together * together * together - together;
        u += nextBins[j].count * (baseBelow + sameBin / 2);
        baseBelow += sameBin;
    }
    const double pairs = n * m;
    const RankSumNormal normal = RankSumNormalApproximation(n, m, ties, u, confidence);

    const double offset = static_cast<double>(bins - 1);
    result.logShift = (DifferenceAtRank(differences, pairs / 2) - offset) * width;
    // The reach-th smallest and largest difference, as in the exact way.
    const double reach = std::max(1.0, normal.reach);
    result.logLow = (DifferenceAtRank(differences, reach - 0.5) - offset) * width;
    result.logHigh = (DifferenceAtRank(differences, pairs - reach + 0.5) - offset) * width;
    result.p = normal.p;
    result.u = u;
    result.uDeviation = normal.sd;
    AgreeAtZero(result, pairs, confidence);
    return result;
}

}  // namespace profiler::detail
