/*
 * Compares two sets of per-run log figures by their means: SpreadOf gives each set's count, mean
 * and variance, and from these come the shift, its standard error, the interval and the p-value. A
 * set of one run borrows the other's variance, and a zero standard error is settled before the
 * division by it.
 */
#include "profiler/compare/RunSetChange.h"

#include <cmath>

#include "profiler/compare/StudentT.h"

namespace profiler::detail {

namespace {

struct Spread {
    double count = 0;
    double mean = 0;
    double variance = 0;   // of one figure, n - 1 in the denominator
};

Spread SpreadOf(const std::vector<double>& figures)
{
    Spread spread;
    spread.count = static_cast<double>(figures.size());
    for (double f : figures)
        spread.mean += f / spread.count;
    // One figure leaves the variance at 0, which here means unknown, not exact: the caller must
    // not use it.
    if (figures.size() > 1) {
        for (double f : figures)
            spread.variance += (f - spread.mean) * (f - spread.mean) / (spread.count - 1);
    }
    return spread;
}

}  // namespace

RunSetChange EstimateRunSetChange(const std::vector<double>& baseFigures, const std::vector<double>& nextFigures,
                                  double confidence)
{
    RunSetChange change;
    if (baseFigures.empty() || nextFigures.empty() || (baseFigures.size() < 2 && nextFigures.size() < 2))
        return change;
    Spread base = SpreadOf(baseFigures);
    Spread next = SpreadOf(nextFigures);
    change.defined = true;
    change.logShift = next.mean - base.mean;
    double baseTerm, nextTerm;
    if (base.count >= 2 && next.count >= 2) {
        baseTerm = base.variance / base.count;
        nextTerm = next.variance / next.count;
        change.degrees = WelchDegrees(baseTerm, base.count - 1, nextTerm, next.count - 1);
    } else {
        // With 4 base runs and 1 new one, the base variance v gives the terms v/4 and v/1, on 3
        // degrees of freedom.
        const Spread& known = base.count >= 2 ? base : next;
        baseTerm = known.variance / base.count;
        nextTerm = known.variance / next.count;
        change.degrees = known.count - 1;
    }
    const double se = std::sqrt(baseTerm + nextTerm);
    change.standardError = se;
    if (!(se > 0)) {
        // Runs that agree to the last bit: the change is what it is.
        change.logLow = change.logHigh = change.logShift;
        // Dividing by se would give 0/0 for equal means, so they get t 0 and p 1; a shift gets p 0
        // and an infinite t of its sign.
        change.p = change.logShift == 0 ? 1 : 0;
        change.t = change.logShift == 0 ? 0 : std::copysign(INFINITY, change.logShift);
        return change;
    }
    const double t = StudentQuantile(confidence, change.degrees);
    change.logLow = change.logShift - t * se;
    change.logHigh = change.logShift + t * se;
    change.t = change.logShift / se;
    change.p = TwoSidedStudentP(change.t, change.degrees);
    return change;
}

}  // namespace profiler::detail
