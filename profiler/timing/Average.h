#ifndef PROFILER_AVERAGE_H
#define PROFILER_AVERAGE_H

// Internal to the profiler: the average that the live report and the log
// both show for an averaged record.

#include <cstdint>

#include "profiler/timing/Record.h"

namespace profiler::detail {

// Average of the samples added into totalTicks, truncated; 0 with none.
inline std::int64_t AverageTicks(const RecordFigures& figures)
{
    if (figures.sampleCount == 0)
        return 0;
    return figures.totalTicks / static_cast<std::int64_t>(figures.sampleCount);
}

// Calls counted in the window: counting runs one past the limit.
inline std::uint64_t WindowCalls(const RecordFigures& figures)
{
    return figures.callCount < figures.sampleLimit ? figures.callCount : figures.sampleLimit;
}

}  // namespace profiler::detail

#endif
