// Run by CTest in a folder of its own: writes the report page of a run of
// three threads whose labels hold quotes, markup, & and code-page bytes, at
// scripted readings, for the browser tests to load. Exits with 0 when
// Shutdown went well.

#include <thread>

#include "support/ProfilerSession.h"

int main()
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_DEBUGGER, 1000, "Written <Report> & \"Test\"");
    profiler.WriteReport(true);
    profiler.NameThread("Main");
    for (const std::int64_t ticks : {1, 2, 3, 10})
        TimeCall(profiler, "Say \"hi\"", "Frame()", false, 1, 100, 100 + ticks);

    // One thread at a time: the scripted counter is not for threads at once.
    std::thread([&] {
        profiler.NameThread("worker \"A\" <b>");
        TimeCall(profiler, "<script>window.injected = true</script>", "Tom & Jerry::Chase()", false, 1, 200, 205);
        TimeCall(profiler, "<script>window.injected = true</script>", "Tom & Jerry::Chase()", false, 1, 300, 307);
    }).join();
    std::thread([&] {
        TimeCall(profiler, "Gr\xF6\xDF" "e", "Loop()", true, 3, 400, 404);
        TimeCall(profiler, "Gr\xF6\xDF" "e", "Loop()", true, 3, 500, 506);
        TimeCall(profiler, "Gr\xF6\xDF" "e", "Loop()", true, 3, 600, 601);
    }).join();

    scripted_counter::Queue({1000});
    return profiler.Shutdown() ? 0 : 1;
}
