#ifndef PROFILER_COMPARE_SHIFT_ESTIMATE_H
#define PROFILER_COMPARE_SHIFT_ESTIMATE_H

// Internal to the profiler: how much the call durations of one record moved
// between two runs, on the log of the duration, so that the shift is a ratio
// and one slow call in a thousand moves it as little as it moves a median.
//
// The estimate is the Hodges-Lehmann shift, the median of the differences
// log(new call) - log(base call) over every pair of calls; its interval is
// the distribution-free one of the Mann-Whitney test (the differences at the
// ranks nm/2 -/+ z sd(U)), and its p-value that test's, with the variance
// corrected for ties, by the normal approximation. The n*m differences are
// never listed: both runs' log-durations go into bins of 1/1024 (0.1 %,
// wider only when the durations span more than 8192 of them), and the
// differences' distribution is the cross-correlation of the two bin counts,
// which costs the number of filled bins squared whatever the number of calls.
// With few calls (n*m up to kExactPairs) every pair is taken as it is, and
// the p-value and the interval come from U's exact distribution
// (RankSumExact.h); the way that lists every pair, asked for more, takes the
// normal approximation. Where all durations lie within kCountedTicks ticks of
// each other (short regions, whose calls tie), each distinct duration is
// counted instead of binned, and the differences at the ranks are found
// exactly: a shift smaller than a bin still shows.
// Durations under one tick count as half a tick.
//
// Calls on a few tick values share a few differences: with many calls the
// ranks' ends would fall inside the one difference the estimate sits on
// and the interval would collapse onto one ratio of ticks, the clock's
// step read as certainty. So the interval reaches at least the next
// distinct difference on either side of the estimate. And it holds zero
// exactly where the p-value does not reject it (an end the test puts just
// past zero is zero, open).

#include <cstdint>
#include <vector>

namespace profiler::detail {

struct ShiftEstimate {
    double logShift = 0;   // log(new / base)
    double logLow = 0;     // the interval at the confidence asked for
    double logHigh = 0;
    double p = 1;          // two-sided, against no shift
    double binWidth = 0;   // of the log-durations: the estimate's resolution
    bool lowOpen = false;  // an end at zero that zero itself is not in
    bool highOpen = false;
    double u = 0;          // Mann-Whitney's U, ties as half
    double uDeviation = 0; // its standard deviation, by the normal way; 0 by the exact one
    bool exact = false;    // p and interval from U's exact distribution
};

constexpr double kExactPairs = 4096;
constexpr double kCountedTicks = 65536;

// Both need one call at least; confidence in (0, 1).
ShiftEstimate EstimateShift(const std::vector<std::int64_t>& base, const std::vector<std::int64_t>& next,
                            double confidence);
// The three ways it takes: every pair listed, the counted durations and the
// binned ones.
ShiftEstimate EstimateShiftExact(const std::vector<std::int64_t>& base, const std::vector<std::int64_t>& next,
                                 double confidence);
ShiftEstimate EstimateShiftCounted(const std::vector<std::int64_t>& base, const std::vector<std::int64_t>& next,
                                   double confidence);
ShiftEstimate EstimateShiftBinned(const std::vector<std::int64_t>& base, const std::vector<std::int64_t>& next,
                                  double confidence);

}  // namespace profiler::detail

#endif
