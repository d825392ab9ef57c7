// The profiler's cost against the floor it cannot go below: the counter
// reads it brackets a region with. Each figure runs in a process of its own
// (select it by its tag), as the profiler's table is one per process.

#define CATCH_CONFIG_ENABLE_BENCHMARKING
#include "catch.hpp"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "Figures.h"
#include "demo/Workload.h"
#include "profiler/Profiler.h"

namespace {

constexpr std::uint32_t kOpenWindow = 4000000000u;   // averaged, never reached

int Rounds()
{
    const char* rounds = std::getenv("PROFILER_BENCH_ROUNDS");
    const int value = rounds != nullptr ? std::atoi(rounds) : 0;
    return value > 0 ? value : 5;
}

std::int64_t BareCounterPair()
{
    LARGE_INTEGER start;
    LARGE_INTEGER stop;
    QueryPerformanceCounter(&start);
    QueryPerformanceCounter(&stop);
    return stop.QuadPart - start.QuadPart;
}

std::string Nanoseconds(const char* what, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s %.1f ns", what, value);
    return text;
}

void AddRecords(CProfiler& profiler, int from, int to)
{
    for (int i = from; i < to; ++i) {
        const std::string function = "Function" + std::to_string(i);
        profiler.Start(function, "Loop()", "", true, kOpenWindow);
        profiler.Stop(function, "Loop()");
    }
}

// Times a pair against two bare counter reads, alternating round by round.
template <typename Pair>
void MeasureAgainstCounterPair(const char* name, Pair pair)
{
    for (int round = 0; round < Rounds(); ++round) {
        BENCHMARK(RoundName(name, "baseline", round)) { return BareCounterPair(); };
        BENCHMARK(RoundName(name, "subject", round)) { pair(); };
    }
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

// A pair of the region "Function0" in a table of 4 records, against two bare
// counter reads.
void MeasurePairFigure(const char* figure, const char* name, bool averaged, const char* target)
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    AddRecords(profiler, averaged ? 0 : 1, 4);
    const std::uint32_t sampleLimit = averaged ? kOpenWindow : 1;
    MeasureAgainstCounterPair(name, [&] {
        profiler.Start("Function0", "Loop()", "", averaged, sampleLimit);
        profiler.Stop("Function0", "Loop()");
    });
    PrintFigure(figure, MedianRatio(name, Rounds()), target,
                Nanoseconds("pair", MedianNanoseconds(RoundName(name, "subject", 0))) + ", " +
                    Nanoseconds("two counter reads", MedianNanoseconds(RoundName(name, "baseline", 0))));
}

}  // namespace

TEST_CASE("averaged pair", "[averaged]")
{
    // The oldest of the four records: the lookup scans them all.
    MeasurePairFigure("averaged pair", "averaged", true, "<= 1.15");
}

TEST_CASE("per-call pair", "[per-call]")
{
    // The newest record, as a per-call region made last.
    MeasurePairFigure("per-call pair", "per-call", false, "<= 1.30");
}

TEST_CASE("lookup growth", "[lookup]")
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    const int sizes[] = {1, 10, 100, 1000};
    std::vector<double> extra;   // pair time above the counter reads, per size
    int made = 0;
    std::string detail;
    for (int size : sizes) {
        AddRecords(profiler, made, size);
        made = size;
        const std::string name = "lookup " + std::to_string(size);
        MeasureAgainstCounterPair(name.c_str(), [&] {
            profiler.Start("Function0", "Loop()", "", true, kOpenWindow);
            profiler.Stop("Function0", "Loop()");
        });
        extra.push_back(MedianDifference(name, Rounds()));
        detail += (detail.empty() ? "" : ", ") + Nanoseconds(("+" + std::to_string(size)).c_str(), extra.back());
    }
    // Least-squares slope of the extra time over the table size.
    double meanSize = 0;
    double meanExtra = 0;
    for (std::size_t i = 0; i < extra.size(); ++i) {
        meanSize += sizes[i] / 4.0;
        meanExtra += extra[i] / 4.0;
    }
    double covariance = 0;
    double variance = 0;
    for (std::size_t i = 0; i < extra.size(); ++i) {
        covariance += (sizes[i] - meanSize) * (extra[i] - meanExtra);
        variance += (sizes[i] - meanSize) * (sizes[i] - meanSize);
    }
    PrintFigure("lookup growth", covariance / variance, "<= 2 ns per record",
                "ns per record; extra over the counter reads at 1/10/100/1000 records: " + detail);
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
    PrintFigure("log writing", MedianRatio("log", Rounds()), "<= 2", detail);
}

TEST_CASE("memory", "[memory]")
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    const std::size_t before = BytesHeld();
    ResetPeakBytesHeld();
    constexpr int kCalls = 1000000;
    for (int call = 0; call < kCalls; ++call) {
        profiler.Start("Held", "Loop()", "", false, 1);
        profiler.Stop("Held", "Loop()");
    }
    const double perCall = static_cast<double>(PeakBytesHeld() - before) / kCalls;
    char detail[128];
    std::snprintf(detail, sizeof detail, "bytes per call at the peak; %zu bytes held after the last call",
                  BytesHeld() - before);
    PrintFigure("memory", perCall, "<= 16 bytes per call", detail);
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
