// Run by CTest in a folder of its own: writes the trace of a run on one
// thread at scripted readings (ticks are milliseconds), for the test that
// opens it in speedscope. Frame is called three times, with Draw inside
// each call; Load once, with Draw inside it too. Exits with 0 when Shutdown
// went well.

#include <cstdint>

#include "support/ProfilerSession.h"

namespace {

void Time(CProfiler& profiler, const char* function, const char* location, std::int64_t start, std::int64_t stop,
          std::int64_t drawStart, std::int64_t drawStop)
{
    scripted_counter::Queue({start, drawStart, drawStop, stop});
    profiler.Start(function, location, "", false, 1);
    profiler.Start("Draw", "Scene()", "", false, 1);
    profiler.Stop("Draw", "Scene()");
    profiler.Stop(function, location);
}

}  // namespace

int main()
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_DEBUGGER, 1000, "Written trace");
    profiler.WriteTrace(true);
    profiler.NameThread("Main");
    Time(profiler, "Frame", "Loop()", 0, 10, 2, 5);
    Time(profiler, "Frame", "Loop()", 20, 35, 22, 30);
    Time(profiler, "Frame", "Loop()", 40, 60, 41, 43);
    Time(profiler, "Load", "Level()", 70, 100, 80, 84);
    scripted_counter::Queue({1000});
    return profiler.Shutdown() ? 0 : 1;
}
