#include "profiler/compare/RunFigure.h"

#include <algorithm>
#include <cmath>

#include "profiler/compare/TrimmedMeanChange.h"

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
    if (ticks.empty())
        return NAN;
    const std::size_t middle = ticks.size() / 2;
    std::nth_element(ticks.begin(), ticks.begin() + static_cast<std::ptrdiff_t>(middle), ticks.end());
    const double upper = static_cast<double>(ticks[middle]);
    if (ticks.size() % 2 != 0)
        return upper;
    const double lower =
        static_cast<double>(*std::max_element(ticks.begin(), ticks.begin() + static_cast<std::ptrdiff_t>(middle)));
    return (lower + upper) / 2;
}

double FigureTicks(const RecordFacts& record, const std::vector<std::int64_t>& ticks, FigureKind kind)
{
    if (record.averaged || kind == FigureKind::mean) {
        if (record.sampleCount == 0)
            return NAN;
        return static_cast<double>(record.totalTicks) / static_cast<double>(record.sampleCount);
    }
    if (ticks.empty())
        return NAN;
    if (kind == FigureKind::trimmedMean)
        return TrimmedMeanOf(ticks).mean;
    return MedianTicks(ticks);
}

double LogFigureSeconds(double figureTicks, double frequency)
{
    return std::log(std::max(figureTicks, 0.5) / frequency);
}

}  // namespace profiler::detail
