#include "profiler/clock/Counter.h"

#include <windows.h>

#include <atomic>

#include "profiler/clock/CalibratedClock.h"
#include "profiler/NoInline.h"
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

// The counter ReadCounter reads, once the clock is made: a read then takes a
// load and a branch before the counter, with no guard of the clock's to check.
enum Chosen : int { kNotYet, kTimeStamp, kPerformanceCounter };
std::atomic<int> chosen{kNotYet};

// The first read of each thread that sees no choice yet: kept out of line, so
// that the read itself needs no stack frame.
PROFILER_NOINLINE std::int64_t ReadChoosing()
{
    CCalibratedClock<CSystemSources>& clock = Clock();
    chosen.store(clock.UsesTimeStamp() ? kTimeStamp : kPerformanceCounter, std::memory_order_relaxed);
    return clock.Read();
}

}  // namespace

std::int64_t ReadCounter()
{
    const int counter = chosen.load(std::memory_order_relaxed);
    if (counter == kTimeStamp)
        return profiler::detail::ReadTimeStamp();
    if (counter == kPerformanceCounter)
        return ReadPerformanceCounterNow();
    return ReadChoosing();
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
