/*
 * Turns the sums of two sample sets into a log ratio of their means, with interval and p-value.
 * Inputs that allow no estimate return early with defined still false; after that, each side's
 * variance feeds both the standard error and the degrees of freedom.
 */
#include "profiler/compare/MeanChange.h"

#include <algorithm>
#include <cmath>

#include "profiler/compare/StudentT.h"

namespace profiler::detail {

namespace {

// The variance of the mean's log, from its sums.
double LogMeanVariance(const MeanSamples& samples, double mean)
{
    const double n = static_cast<double>(samples.count);
    // One sample shows no spread, and n - 1 would divide by 0.
    if (n < 2)
        return 0;
    // Rounding can push the difference just below 0, hence the max. Count 2, sum 4, squares 10:
    // mean 2, variance (10 - 8) / 1 = 2, result 2 / (2 * 4) = 0.25.
    const double variance = std::max(0.0, (samples.sumSquares - samples.sum * mean) / (n - 1));
    return variance / (n * mean * mean);
}

}  // namespace

MeanChange EstimateMeanChange(const MeanSamples& base, const MeanSamples& next, double confidence)
{
    MeanChange change;
    if (base.count == 0 || next.count == 0)
        return change;
    const double baseMean = base.sum / static_cast<double>(base.count);
    const double nextMean = next.sum / static_cast<double>(next.count);
    // Written as a negation so that a NaN mean is turned away too.
    if (!(baseMean > 0) || !(nextMean > 0))
        return change;
    // A sum of squares below sum^2 / n belongs to no samples: one not kept.
    const auto possible = [](const MeanSamples& s, double mean) {
        return std::isfinite(s.sumSquares) && s.sumSquares >= s.sum * mean * (1 - 1e-9);
    };
    if (!possible(base, baseMean) || !possible(next, nextMean))
        return change;
    change.defined = true;
    change.logShift = std::log(nextMean / baseMean);
    const double baseVariance = LogMeanVariance(base, baseMean);
    const double nextVariance = LogMeanVariance(next, nextMean);
    const double se = std::sqrt(baseVariance + nextVariance);
    change.standardError = se;
    change.degrees = WelchDegrees(baseVariance, static_cast<double>(base.count) - 1, nextVariance,
                                  static_cast<double>(next.count) - 1);
    const double t = StudentQuantile(confidence, change.degrees);
    change.logLow = change.logShift - t * se;
    change.logHigh = change.logShift + t * se;
    if (se > 0) {
        change.t = change.logShift / se;
        change.p = TwoSidedStudentP(change.t, change.degrees);
    } else {
        // With no spread on either side t would divide by 0: equal means give p 1, different ones
        // p 0 and an infinite t.
        change.p = change.logShift == 0 ? 1 : 0;
        change.t = change.logShift == 0 ? 0 : std::copysign(INFINITY, change.logShift);
    }
    return change;
}

}  // namespace profiler::detail
