// What a frame mark costs: its time against the per-call pair it must cost
// no more than, by the default set and by a named one, and the bytes a
// frame keeps. The marks are kept as in a run with the summary on.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "AllocationCount.h"
#include "ClockPairs.h"
#include "Figures.h"
#include "PairFigures.h"
#include "ShutdownCost.h"
#include "profiler/Profiler.h"
#include "profiler/timing/SampleStore.h"

namespace {

constexpr int kLoop = 5000;

void Pairs(CProfiler& profiler, int count)
{
    for (int i = 0; i < count; ++i)
        TimedPair(profiler, false);
}

void Marks(CProfiler& profiler, int count)
{
    for (int i = 0; i < count; ++i)
        profiler.MarkFrame();
}

void NamedMarks(CProfiler& profiler, int count)
{
    for (int i = 0; i < count; ++i)
        profiler.MarkFrame("Physics");
}

double NanosecondsEach(void (*loop)(CProfiler&, int), CProfiler& profiler)
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    loop(profiler, kLoop);
    QueryPerformanceCounter(&stop);
    return static_cast<double>(stop.QuadPart - start.QuadPart) * 1e9 / static_cast<double>(frequency.QuadPart) /
           kLoop;
}

// Loops of marks against loops of pairs, sample by sample, round by round.
void MeasureMarks(const char* name, void (*marks)(CProfiler&, int), CProfiler& profiler)
{
    for (int round = 0; round < Rounds(); ++round) {
        std::vector<double> baseline;
        std::vector<double> subject;
        for (int sample = 0; sample < SamplesPerSide(); ++sample) {
            baseline.push_back(NanosecondsEach(Pairs, profiler));
            subject.push_back(NanosecondsEach(marks, profiler));
        }
        RecordSamples(RoundName(name, "baseline", round), baseline);
        RecordSamples(RoundName(name, "subject", round), subject);
    }
}

}  // namespace

TEST_CASE("a frame mark against a pair", "[frames]")
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    profiler.WriteSummary(true);
    Pairs(profiler, 1);
    Marks(profiler, 1);
    NamedMarks(profiler, 1);
    MeasureMarks("frames", Marks, profiler);
    PrintPairFigure("frame mark against a per-call pair", "frames", "<= 1.0", "mark", "per-call pair");
    MeasureMarks("named-frames", NamedMarks, profiler);
    PrintPairFigure("named frame mark against a per-call pair", "named-frames", "<= 1.0", "mark", "per-call pair");
}

// Marks take no memory of operator new: the blocks they lie in are counted
// in the samples' memory.
TEST_CASE("bytes a frame", "[frame-memory]")
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    profiler.WriteSummary(true);
    profiler.MarkFrame();
    const std::size_t newBefore = BytesHeld();
    const std::size_t blocksBefore = profiler::detail::SampleMemoryHeld();
    ResetPeakBytesHeld();
    constexpr int kFrames = 1000000;
    for (int frame = 0; frame < kFrames; ++frame)
        profiler.MarkFrame();
    const std::size_t newPeak = PeakBytesHeld() - newBefore;
    const std::size_t blocks = profiler::detail::SampleMemoryHeld() - blocksBefore;
    char detail[160];
    std::snprintf(detail, sizeof detail, "%zu bytes of mark blocks + %zu at the peak of operator new for %d frames",
                  blocks, newPeak, kFrames);
    PrintFigure("bytes a frame", static_cast<double>(blocks + newPeak) / kFrames, "<= 16", detail);
}

namespace {

long long FromEnvironment(const char* name, long long otherwise)
{
    const char* asked = std::getenv(name);
    return asked != nullptr && std::atoll(asked) >= 0 ? std::atoll(asked) : otherwise;
}

// A call site is one region: ten sites, one a region of the frame.
void FrameRegion(int which)
{
    switch (which) {
    case 0: { PROFILE_SCOPE("Input", "Frame()", ""); break; }
    case 1: { PROFILE_SCOPE("Physics", "Frame()", ""); break; }
    case 2: { PROFILE_SCOPE("Animation", "Frame()", ""); break; }
    case 3: { PROFILE_SCOPE("Audio", "Frame()", ""); break; }
    case 4: { PROFILE_SCOPE("Culling", "Frame()", ""); break; }
    case 5: { PROFILE_SCOPE("Shadows", "Frame()", ""); break; }
    case 6: { PROFILE_SCOPE("Opaque", "Frame()", ""); break; }
    case 7: { PROFILE_SCOPE("Transparent", "Frame()", ""); break; }
    case 8: { PROFILE_SCOPE("Post", "Frame()", ""); break; }
    default: { PROFILE_SCOPE("Present", "Frame()", ""); break; }
    }
}

}  // namespace

// Shutdown with every output on after a run of many frames, each with its
// regions timed per call with their starts: PROFILER_BENCH_FRAMES frames
// (10,000,000) of PROFILER_BENCH_FRAME_REGIONS regions each (0). The peak is
// what operator new held at most during Shutdown beyond what it held before.
TEST_CASE("shutdown of many frames", "[shutdown-frames]")
{
    const long long frames = FromEnvironment("PROFILER_BENCH_FRAMES", 10000000);
    const long long regions = std::min<long long>(FromEnvironment("PROFILER_BENCH_FRAME_REGIONS", 0), 10);
    CProfiler& profiler = InitWithEveryOutput();
    profiler.MarkFrame();
    for (long long frame = 0; frame < frames; ++frame) {
        for (long long region = 0; region < regions; ++region)
            FrameRegion(static_cast<int>(region));
        profiler.MarkFrame();
    }
    const ShutdownCost cost = MeasureShutdown(profiler);
    const double peakMiB = static_cast<double>(cost.peakBytes) / (1024.0 * 1024.0);
    char detail[200];
    std::snprintf(detail, sizeof detail,
                  "%lld frames of %lld regions: Shutdown %.2f s with every output, peak %.2f MiB more", frames,
                  regions, cost.seconds, peakMiB);
    PrintFigure("shutdown of many frames", peakMiB, "figure", detail);
}
