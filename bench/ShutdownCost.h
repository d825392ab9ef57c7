#ifndef BENCH_SHUTDOWN_COST_H
#define BENCH_SHUTDOWN_COST_H

// What Shutdown costs with every output on: the profiler started with each
// output turned on, and Shutdown timed, with the most operator new held
// during it beyond what it held before.

#include <cstddef>

#include "profiler/Profiler.h"

CProfiler& InitWithEveryOutput();

struct ShutdownCost {
    double seconds = 0;
    std::size_t peakBytes = 0;
};
ShutdownCost MeasureShutdown(CProfiler& profiler);

#endif
