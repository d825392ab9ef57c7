// Run by CTest in a folder of its own: writes the report page of a run of
// marked frames at scripted readings, for the browser tests to load. The
// first argument is the number of frames (100 unless given); a second,
// "named", marks the named sets too. Exits with 0 when Shutdown went well.
//
// At 10,000,000 ticks a second, each frame of 16 ms holds Update (3 ms),
// Draw (9 ms) with Shadows (2 ms) nested in it; every tenth frame adds
// Stream (6 ms) and misses the budget; frame 77 adds Spike (30 ms) and four
// short regions, seven regions in all, the slowest frame of the run. The
// named sets: Physics marked every fourth frame, Loading once.

#include <cstdlib>
#include <string_view>

#include "support/ProfilerSession.h"

namespace {

constexpr std::int64_t kMillisecond = 10000;
constexpr long kSpikeFrame = 77;

// Frame number (from 1) starting at start; returns where it ends.
std::int64_t TimeFrame(CProfiler& profiler, long frame, std::int64_t start)
{
    std::int64_t at = start;
    const auto region = [&](const char* function, const char* location, std::int64_t milliseconds) {
        TimeCall(profiler, function, location, false, 1, at, at + milliseconds * kMillisecond);
        at += milliseconds * kMillisecond;
    };
    region("Update", "Scene.cpp", 3);
    scripted_counter::Queue({at});
    profiler.Start("Draw", "Scene.cpp", "", false, 1);
    at += 2 * kMillisecond;
    region("Shadows", "Lights.cpp", 2);
    at += 5 * kMillisecond;
    scripted_counter::Queue({at});
    profiler.Stop("Draw", "Scene.cpp");
    if (frame % 10 == 0)
        region("Stream", "Assets.cpp", 6);
    if (frame == kSpikeFrame) {
        region("Spike", "Physics.cpp", 30);
        region("Input", "Input.cpp", 1);
        region("Audio", "Audio.cpp", 1);
        region("Network", "Net.cpp", 1);
        region("Save", "Saves.cpp", 1);
    }
    const std::int64_t end = start + 16 * kMillisecond;
    return at + kMillisecond > end ? at + kMillisecond : end;
}

}  // namespace

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100;
    const bool named = argc > 2 && std::string_view(argv[2]) == "named";
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000 * kMillisecond, "Frames <Report> & \"Test\"");
    profiler.WriteReport(true);
    std::int64_t at = 0;
    for (long frame = 1; frame <= frames; ++frame) {
        scripted_counter::Queue({at});
        profiler.MarkFrame();
        if (named && frame % 4 == 1) {
            scripted_counter::Queue({at});
            profiler.MarkFrame("Physics");
        }
        if (named && frame == 50) {
            scripted_counter::Queue({at});
            profiler.MarkFrame("Loading");
        }
        at = TimeFrame(profiler, frame, at);
    }
    scripted_counter::Queue({at});
    profiler.MarkFrame();
    if (named) {
        scripted_counter::Queue({at});
        profiler.MarkFrame("Physics");
    }
    scripted_counter::Queue({at + kMillisecond});
    return profiler.Shutdown() ? 0 : 1;
}
