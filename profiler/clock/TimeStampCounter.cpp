#include "profiler/clock/Counter.h"

#include <windows.h>

#include "profiler/clock/CalibratedClock.h"
#include "profiler/clock/PerformanceCounterRead.h"
#include "profiler/clock/ProcessorTimeStamp.h"

namespace profiler::detail {

namespace {

struct CSystemSources {
    std::int64_t ReadTimeStamp() { return profiler::detail::ReadTimeStamp(); }

    std::int64_t ReadPerformanceCounter() { return ReadPerformanceCounterNow(); }
    std::int64_t PerformanceFrequency() { return ReadPerformanceFrequency(); }

    void Say(const char* line) { OutputDebugStringA(line); }
};

// Made on first use, whichever thread that is on.
CCalibratedClock<CSystemSources>& Clock()
{
    static CCalibratedClock<CSystemSources> clock(ProcessorHasInvariantTimeStamp(), CSystemSources{});
    return clock;
}

}  // namespace

std::int64_t ReadCounter()
{
    return Clock().Read();
}

std::int64_t ReadCounterFrequency()
{
    return Clock().Frequency();
}

const char* CounterName()
{
    return Clock().Name();
}

}  // namespace profiler::detail
