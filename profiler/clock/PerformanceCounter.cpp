/*
 * Takes readings and rate straight from the performance counter, so no calibration or set-up call
 * is needed first.
 */
#include "profiler/clock/Counter.h"

#include "profiler/clock/PerformanceCounterRead.h"

namespace profiler::detail {

std::int64_t ReadCounter()
{
    return ReadPerformanceCounterNow();
}

std::int64_t ReadCounterFrequency()
{
    return ReadPerformanceFrequency();
}

const char* CounterName()
{
    return "performance counter";
}

}  // namespace profiler::detail
