#ifndef PROFILER_AVERAGE_H
#define PROFILER_AVERAGE_H

// Internal to the profiler: the average that the live report and the log
// both show for an averaged record.

#include <cstdint>

#include "profiler/Profiler.h"

namespace profiler::detail {

// Average of the samples added into totalTicks, truncated; 0 with none.
inline std::int64_t AverageTicks(const CProfiler::FUNCTION_PROFILE& profile)
{
    if (profile.sampleCount == 0)
        return 0;
    return profile.totalTicks / static_cast<std::int64_t>(profile.sampleCount);
}

}  // namespace profiler::detail

#endif
