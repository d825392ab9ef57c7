#ifndef PROFILER_COUNTER_H
#define PROFILER_COUNTER_H

// The profiler's only view of time. One definition of these is linked in:
// the performance counter for programs (PerformanceCounter.cpp), a scripted
// counter for tests.

#include <cstdint>

namespace profiler::detail {

std::int64_t ReadCounter();
std::int64_t ReadCounterFrequency();

}  // namespace profiler::detail

#endif
