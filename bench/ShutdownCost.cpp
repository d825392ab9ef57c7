/*
 * Sets up a profiler with its outputs on, then measures one Shutdown as performance-counter time
 * and as peak bytes above those held at its start.
 */
#include "ShutdownCost.h"

#include <windows.h>

#include "AllocationCount.h"

namespace {

double NowSeconds()
{
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    // Ticks over ticks per second: 5,000,000 at 10,000,000 a second give 0.5.
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

CProfiler& InitWithEveryOutput()
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    profiler.WriteSummary(true);
    profiler.WriteTrace(true);
    profiler.WriteReport(true);
    profiler.WriteCapture(true);
    return profiler;
}

ShutdownCost MeasureShutdown(CProfiler& profiler)
{
    // Without this, a higher peak from earlier work would count towards Shutdown.
    ResetPeakBytesHeld();
    const std::size_t before = BytesHeld();
    const double begun = NowSeconds();
    profiler.Shutdown();
    ShutdownCost cost;
    cost.seconds = NowSeconds() - begun;
    cost.peakBytes = PeakBytesHeld() - before;
    return cost;
}
