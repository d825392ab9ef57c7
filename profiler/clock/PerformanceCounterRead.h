#ifndef PROFILER_PERFORMANCE_COUNTER_READ_H
#define PROFILER_PERFORMANCE_COUNTER_READ_H

// Internal to the profiler: the performance counter, for the clocks that use
// it. Success flags are not acted on: the counter is there on every
// supported Windows, and a failed read leaves 0.

#include <windows.h>

#include <cstdint>

namespace profiler::detail {

inline std::int64_t ReadPerformanceCounterNow()
{
    LARGE_INTEGER reading;
    reading.QuadPart = 0;
    QueryPerformanceCounter(&reading);
    return reading.QuadPart;
}

inline std::int64_t ReadPerformanceFrequency()
{
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

}  // namespace profiler::detail

#endif
