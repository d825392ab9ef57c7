// The profiler's cost against the floor it cannot go below: the counter
// reads it brackets a region with. Each figure runs in a process of its own
// (select it by its tag), as the profiler and its tables are one per process.

#include "ClockPairs.h"

#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "AllocationCount.h"
#include "Figures.h"
#include "demo/Workload.h"
#include "profiler/Profiler.h"
#include "profiler/timing/ReadyBlocks.h"
#include "profiler/timing/SampleStore.h"

namespace {

volatile std::int64_t counterSink;

// Two bare counter reads, pairs times over.
void BareCounterPairs(int pairs)
{
    std::int64_t sum = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        LARGE_INTEGER start;
        LARGE_INTEGER stop;
        QueryPerformanceCounter(&start);
        QueryPerformanceCounter(&stop);
        sum += stop.QuadPart - start.QuadPart;
    }
    counterSink = sum;
}

std::string ReadText(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::string text;
    for (auto c = std::istreambuf_iterator<char>(file); c != std::istreambuf_iterator<char>(); ++c) {
        if (*c != '\r')
            text += *c;
    }
    return text;
}

std::size_t PeakPagefileUsage()
{
    PROCESS_MEMORY_COUNTERS counters;
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakPagefileUsage : 0;
}

}  // namespace

// Every pair case on the performance counter, against two bare reads of it.
TEST_CASE("pairs on the performance counter", "[pairs]")
{
    MeasureClockPairs("qpc", 5000, "<= 1.10", "pair", "two counter reads", BareCounterPairs);
}

TEST_CASE("log writing", "[log]")
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    for (int call = 0; call < 1000000; ++call) {
        profiler.Start("Logged", "Loop()", "", false, 1);
        profiler.Stop("Logged", "Loop()");
    }
    profiler.Shutdown();
    const std::string text = ReadText("Code Profiler Log.txt");

    for (int round = 0; round < Rounds(); ++round) {
        BENCHMARK(RoundName("log", "baseline", round))
        {
            std::FILE* file = std::fopen("Same Bytes.txt", "w");
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        };
        BENCHMARK(RoundName("log", "subject", round)) { profiler.Shutdown(); };
    }
    char detail[128];
    std::snprintf(detail, sizeof detail, "Shutdown %.1f ms, one fwrite %.1f ms, %zu bytes before line ends",
                  MedianNanoseconds(RoundName("log", "subject", 0)) / 1e6,
                  MedianNanoseconds(RoundName("log", "baseline", 0)) / 1e6, text.size());
    PrintFigure("log writing", MedianRatio("log", Rounds()), "<= 1.5", detail);
}

TEST_CASE("trace writing", "[trace]")
{
    // The starts are kept from the first call on, as the trace needs them.
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    profiler.WriteTrace(true);
    for (int call = 0; call < 1000000; ++call) {
        profiler.Start("Traced", "Loop()", "", false, 1);
        profiler.Stop("Traced", "Loop()");
    }
    constexpr std::int32_t kNoLog = 42;   // a mode that writes no log
    for (int round = 0; round < Rounds(); ++round) {
        BENCHMARK(RoundName("trace", "baseline", round))
        {
            profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
            profiler.WriteTrace(false);
            profiler.Shutdown();
        };
        BENCHMARK(RoundName("trace", "subject", round))
        {
            profiler.Init("Benchmark", kNoLog);
            profiler.WriteTrace(true);
            profiler.Shutdown();
        };
    }
    const std::string trace = ReadText("Code Profiler Trace.json");
    char detail[160];
    std::snprintf(detail, sizeof detail, "trace %.1f ms, %zu bytes; the log of the same calls %.1f ms",
                  MedianNanoseconds(RoundName("trace", "subject", 0)) / 1e6, trace.size(),
                  MedianNanoseconds(RoundName("trace", "baseline", 0)) / 1e6);
    PrintFigure("trace writing", MedianRatio("trace", Rounds()), "<= 2", detail);
}

// Sample blocks come from calloc and only grow while nothing spills, so the
// peak is what operator new held at its most plus the blocks held at the end;
// the process's peak pagefile usage is beside it as a check.
TEST_CASE("memory", "[memory]")
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    const std::size_t newBefore = BytesHeld();
    const std::size_t blocksBefore = profiler::detail::SampleMemoryHeld();
    const std::size_t pagefileBefore = PeakPagefileUsage();
    ResetPeakBytesHeld();
    constexpr int kCalls = 1000000;
    for (int call = 0; call < kCalls; ++call) {
        profiler.Start("Held", "Loop()", "", false, 1);
        profiler.Stop("Held", "Loop()");
    }
    const std::size_t newPeak = PeakBytesHeld() - newBefore;
    const std::size_t blocks = profiler::detail::SampleMemoryHeld() - blocksBefore;
    // The blocks made ready for the next calls are the profiler's too.
    const std::size_t ready = profiler::detail::ReadyBlocksSoFar().bytesReady;
    const std::size_t pagefileGrowth = PeakPagefileUsage() - pagefileBefore;
    // Counted after the peak: the copy takes memory of its own.
    const std::uint64_t kept = kCalls - profiler.Profiles().front().droppedSamples;
    const double perSample =
        kept > 0 ? static_cast<double>(newPeak + blocks + ready) / static_cast<double>(kept) : 0;
    char detail[400];
    std::snprintf(detail, sizeof detail,
                  "bytes per kept sample at the peak: %zu bytes of sample blocks (calloc) + %zu of blocks made ready "
                  "+ %zu at the peak of operator new, %llu of %d samples kept; peak pagefile usage grew %zu bytes",
                  blocks, ready, newPeak, static_cast<unsigned long long>(kept), kCalls, pagefileGrowth);
    PrintFigure("memory", perSample, "<= 8.5 bytes per kept sample", detail);
}

TEST_CASE("demo workload", "[demo]")
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    // The demo's table while its workload runs.
    profiler.Start("WinMain", "WinMain", "See how long the program runs", false, 1000);
    profiler.Start("WinMain", "WinMain()", "See how long the it takes to create a basic window.", false, 1000);
    profiler.Stop("WinMain", "WinMain()");
    profiler.Start("TestFunction", "WinMain()", "", false, 1000);
    TestFunction();

    for (int round = 0; round < Rounds(); ++round) {
        BENCHMARK(RoundName("demo", "baseline", round))
        {
            std::int64_t sum = 0;
            for (int i = 1; i < 100000; ++i) {
                LARGE_INTEGER start;
                LARGE_INTEGER stop;
                QueryPerformanceCounter(&start);
                BusyWork(i);
                QueryPerformanceCounter(&stop);
                sum += stop.QuadPart - start.QuadPart;
            }
            return sum;
        };
        BENCHMARK(RoundName("demo", "subject", round)) { TestFunction(); };
    }
    char detail[128];
    std::snprintf(detail, sizeof detail, "99,999 regions %.2f ms, with bare counter reads %.2f ms",
                  MedianNanoseconds(RoundName("demo", "subject", 0)) / 1e6,
                  MedianNanoseconds(RoundName("demo", "baseline", 0)) / 1e6);
    PrintFigure("demo workload", MedianRatio("demo", Rounds()), "<= 1.15", detail);
}
