/*
 * Reduces one run's record to a single number: the median call picks the kind of figure, that kind
 * reduces the calls or the window to ticks, and the log of seconds comes last.
 */
#include "profiler/compare/RunFigure.h"

#include <algorithm>
#include <cmath>

#include "profiler/compare/TrimmedMeanChange.h"
#include "profiler/output/Average.h"
#include "profiler/output/NearestRank.h"

namespace profiler::detail {

const char* FigureKindText(FigureKind kind)
{
    switch (kind) {
    case FigureKind::median: return "median";
    case FigureKind::trimmedMean: return "trimmed mean";
    case FigureKind::mean: return "mean";
    }
    return "";
}

bool AtClockResolution(double medianTicks)
{
    // NaN compares false, so a per-call record with no calls gets the median kind, and FigureTicks
    // then answers NaN.
    return medianTicks < kResolutionTicks;
}

FigureKind FigureKindOf(bool averaged, double medianTicks)
{
    if (averaged)
        return FigureKind::mean;
    return AtClockResolution(medianTicks) ? FigureKind::trimmedMean : FigureKind::median;
}

double MedianTicks(std::vector<std::int64_t> ticks)
{
    return ticks.empty() ? NAN : static_cast<double>(NearestRankValue(ticks, 50));
}

double FigureTicks(const RecordFacts& record, const std::vector<std::int64_t>& ticks, FigureKind kind)
{
    if (record.averaged || kind == FigureKind::mean) {
        const WindowFigures window = WindowFiguresOf(record);
        return window.timed == 0 ? NAN : window.MeanTicks();
    }
    if (ticks.empty())
        return NAN;
    if (kind == FigureKind::trimmedMean)
        return TrimmedMeanOf(ticks).mean;
    return MedianTicks(ticks);
}

double LogFigureSeconds(double figureTicks, double frequency)
{
    // The order of max's arguments matters: a NaN figure comes through as NaN, where the swapped
    // order would give 0.5.
    return std::log(std::max(figureTicks, 0.5) / frequency);
}

}  // namespace profiler::detail
