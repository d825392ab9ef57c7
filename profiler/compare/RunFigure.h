#ifndef PROFILER_COMPARE_RUN_FIGURE_H
#define PROFILER_COMPARE_RUN_FIGURE_H

// Internal to the profiler: what one run says of one record, the figure by
// which sets of runs are compared (and a record's history is followed),
// and the rule of the clock's resolution that chooses it.
//
// A per-call record is at the clock's resolution where its median call
// takes fewer than kResolutionTicks ticks: a tick is then more than 1 % of
// the call, and a median moves in whole ticks (two ticks to three is
// +50 %). Such a record is judged by its calls' 20 % trimmed mean
// (TrimmedMeanChange.h), which moves in steps finer than a tick and which
// no single call decides; any other per-call record by its median call, and
// an averaged record, which keeps no calls, by its mean. The rule looks at
// the clock and the record alone, never at the threshold or the confidence
// asked for, so that a stricter option judges the same figure.

#include <cstdint>
#include <vector>

#include "profiler/run/RunModel.h"

namespace profiler::detail {

constexpr double kResolutionTicks = 100;

enum class FigureKind { median, trimmedMean, mean };

const char* FigureKindText(FigureKind kind);   // "median", "trimmed mean", "mean"

// The rule of the clock's resolution, on the median call in ticks.
bool AtClockResolution(double medianTicks);
// The figure of a record: averaged, or per-call with this median call.
FigureKind FigureKindOf(bool averaged, double medianTicks);

// The median of the calls' ticks, by nearest rank as the summary takes it;
// NaN for no call.
double MedianTicks(std::vector<std::int64_t> ticks);

// One run's figure of a record in ticks of its clock (ticks: the kept calls
// of a per-call record; an averaged record's mean over its window, as the
// summary shows it); NaN with no call or sample to tell.
double FigureTicks(const RecordFacts& record, const std::vector<std::int64_t>& ticks, FigureKind kind);

// A figure as the log of seconds, one under half a tick counted as half a
// tick (as a call of no tick is in the shift): a run's figure of a record
// as sets of runs compare it.
double LogFigureSeconds(double figureTicks, double frequency);

}  // namespace profiler::detail

#endif
