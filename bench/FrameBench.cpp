// What a frame mark costs: its time against the per-call pair it must cost
// no more than, by the default set and by a named one, and the bytes a
// frame keeps. The marks are kept as in a run with the summary on.

#include <windows.h>

#include <cstdio>
#include <vector>

#include "AllocationCount.h"
#include "ClockPairs.h"
#include "Figures.h"
#include "PairFigures.h"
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
