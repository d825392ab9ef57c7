#include "profiler/Counter.h"

#include <windows.h>

namespace profiler::detail {

// Success flags are not acted on: the counter is there on every supported
// Windows, and a failed read leaves 0.
std::int64_t ReadCounter()
{
    LARGE_INTEGER reading;
    reading.QuadPart = 0;
    QueryPerformanceCounter(&reading);
    return reading.QuadPart;
}

std::int64_t ReadCounterFrequency()
{
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

const char* CounterName()
{
    return "performance counter";
}

}  // namespace profiler::detail
