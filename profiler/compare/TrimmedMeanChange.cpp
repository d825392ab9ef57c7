/*
 * Reduces each run's calls to a trimmed mean with its standard error, then compares two such means
 * on the log of their ratio. TrimmedMeanOf is called once a side, and EstimateTrimmedMeanChange
 * needs only the two results, not the calls. The interval, t and p all rest on one standard error
 * and one figure for the degrees of freedom, so they tell the same story.
 */
#include "profiler/compare/TrimmedMeanChange.h"

#include <algorithm>
#include <cmath>

#include "profiler/compare/StudentT.h"

namespace profiler::detail {

// Taken by value, since the sort reorders it.
TrimmedMean TrimmedMeanOf(std::vector<std::int64_t> ticks)
{
    TrimmedMean trimmed;
    trimmed.calls = ticks.size();
    if (ticks.empty())
        return trimmed;
    std::sort(ticks.begin(), ticks.end());
    const std::size_t n = ticks.size();
    // Ten calls lose 2 at each end and keep 6; four calls lose none. At most two fifths go, so at
    // least one call is kept.
    const std::size_t cut = static_cast<std::size_t>(std::floor(kTrimmedShare * static_cast<double>(n)));
    trimmed.kept = n - 2 * cut;
    const double lowest = static_cast<double>(ticks[cut]);
    const double highest = static_cast<double>(ticks[n - cut - 1]);
    trimmed.oneValue = lowest == highest;
    double sum = 0;
    for (std::size_t i = cut; i < n - cut; ++i)
        sum += static_cast<double>(ticks[i]);
    trimmed.mean = sum / static_cast<double>(trimmed.kept);
    // The winsorized calls: those set aside count as the kept call at their edge.
    double winsorizedSum = sum + static_cast<double>(cut) * (lowest + highest);
    const double winsorizedMean = winsorizedSum / static_cast<double>(n);
    double squares = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double value = std::clamp(static_cast<double>(ticks[i]), lowest, highest) - winsorizedMean;
        squares += value * value;
    }
    if (n > 1)
        trimmed.winsorizedVariance = squares / static_cast<double>(n - 1);
    const double h = static_cast<double>(trimmed.kept);
    // With one call kept the divisor h - 1 is zero: the error stays 0, and the comparison turns
    // such a side down by its count.
    if (trimmed.kept > 1)
        trimmed.standardError =
            std::sqrt(static_cast<double>(n - 1) * trimmed.winsorizedVariance / (h * (h - 1)));
    return trimmed;
}

TrimmedMeanChange EstimateTrimmedMeanChange(const TrimmedMean& base, const TrimmedMean& next, double confidence)
{
    TrimmedMeanChange change;
    if (base.kept < 2 || next.kept < 2)
        return change;
    change.defined = true;
    // A trimmed mean under half a tick counts as half a tick, as a call of
    // no tick does in the shift: its ratio stays finite.
    const double baseMean = std::max(base.mean, 0.5);
    const double nextMean = std::max(next.mean, 0.5);
    change.logShift = std::log(nextMean / baseMean);
    // The variance of a mean's log is about the mean's variance over the mean squared: an error of
    // 2 ticks on a mean of 100 gives 0.0004.
    const double a = base.standardError * base.standardError / (baseMean * baseMean);
    const double b = next.standardError * next.standardError / (nextMean * nextMean);
    change.standardError = std::sqrt(a + b);
    change.degrees = WelchDegrees(a, static_cast<double>(base.kept) - 1, b, static_cast<double>(next.kept) - 1);
    // Settled apart because t would divide by zero: equal means get p = 1, different ones p = 0
    // with an infinite t.
    if (!(change.standardError > 0)) {
        // Every kept call of both sides on one tick count each.
        change.logLow = change.logHigh = change.logShift;
        change.p = change.logShift == 0 ? 1 : 0;
        change.t = change.logShift == 0 ? 0 : std::copysign(INFINITY, change.logShift);
        return change;
    }
    const double quantile = StudentQuantile(confidence, change.degrees);
    change.logLow = change.logShift - quantile * change.standardError;
    change.logHigh = change.logShift + quantile * change.standardError;
    change.t = change.logShift / change.standardError;
    change.p = TwoSidedStudentP(change.t, change.degrees);
    return change;
}

}  // namespace profiler::detail
