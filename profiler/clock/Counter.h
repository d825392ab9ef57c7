#ifndef PROFILER_COUNTER_H
#define PROFILER_COUNTER_H

// The profiler's only view of time. One definition of these is linked in:
// the performance counter (PerformanceCounter.cpp) or the time-stamp counter
// (TimeStampCounter.cpp) for programs, as PROFILER_CLOCK chooses at build
// time, a scripted counter for tests.

#include <cstdint>

namespace profiler::detail {

std::int64_t ReadCounter();
// Ticks per second. Any thread may ask; the time-stamp counter measures its
// rate on the first call and refines it on every later one.
std::int64_t ReadCounterFrequency();
// What the readings really come from, e.g. "performance counter".
const char* CounterName();

}  // namespace profiler::detail

#endif
