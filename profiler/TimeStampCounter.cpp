/*
 * Serves the counter functions from one shared calibrated clock, which picks its counter when it
 * is built and keeps it for the whole run.
 */
#include "profiler/Counter.h"

#include <windows.h>

#include "profiler/CalibratedClock.h"
#include "profiler/ProcessorTimeStamp.h"

namespace profiler::detail {

namespace {

struct CSystemSources {
    std::int64_t ReadTimeStamp() { return profiler::detail::ReadTimeStamp(); }

    std::int64_t ReadPerformanceCounter()
    {
        LARGE_INTEGER reading;
        // Preset so that a failed query yields 0 rather than an indeterminate value.
        reading.QuadPart = 0;
        QueryPerformanceCounter(&reading);
        return reading.QuadPart;
    }

    std::int64_t PerformanceFrequency()
    {
        LARGE_INTEGER frequency;
        frequency.QuadPart = 0;
        QueryPerformanceFrequency(&frequency);
        return frequency.QuadPart;
    }

    void Say(const char* line) { OutputDebugStringA(line); }
};

// Made on first use, whichever thread that is on.
CCalibratedClock<CSystemSources>& Clock()
{
    // Initialisation of a local static is thread-safe, so threads racing to the first read share
    // one clock.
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
    // With the time-stamp counter, the first call waits about a hundredth of a second to
    // calibrate.
    return Clock().Frequency();
}

const char* CounterName()
{
    return Clock().Name();
}

}  // namespace profiler::detail
