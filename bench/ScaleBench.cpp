// Figures at many records: a new record's cost as the table grows, measured
// on threads of their own so that each starts from an empty table.

#include "PairFigures.h"

#include "AllocationCount.h"
#include "ShutdownCost.h"
#include "profiler/output/OutputNames.h"
#include "profiler/timing/SampleStore.h"

#include <windows.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kNewRecords = 100000;
constexpr int kMeasured = 1000;   // new records timed at either end
constexpr int kThreadsMeasured = 3;

double Now()
{
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) * 1e9 / static_cast<double>(frequency.QuadPart);
}

// ns per new record over labels[from, from + count).
double TimeNewRecords(CProfiler& profiler, const std::vector<std::string>& labels, int from, int count)
{
    const double begun = Now();
    for (int i = from; i < from + count; ++i) {
        profiler.Start(labels[static_cast<std::size_t>(i)], "Grow()", "", false, 1);
        profiler.Stop(labels[static_cast<std::size_t>(i)], "Grow()");
    }
    return (Now() - begun) / count;
}

}  // namespace

TEST_CASE("new records", "[new-records]")
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    std::vector<std::string> labels;
    for (int i = 0; i < kNewRecords; ++i)
        labels.push_back("Region" + std::to_string(i));
    for (int round = 0; round < kThreadsMeasured; ++round) {
        double first = 0;
        double last = 0;
        std::thread([&] {
            first = TimeNewRecords(profiler, labels, 0, kMeasured);
            TimeNewRecords(profiler, labels, kMeasured, kNewRecords - 2 * kMeasured);
            last = TimeNewRecords(profiler, labels, kNewRecords - kMeasured, kMeasured);
        }).join();
        RecordSamples(RoundName("new records", "baseline", round), {first});
        RecordSamples(RoundName("new records", "subject", round), {last});
    }
    PrintFigure("new records", MedianRatio("new records", kThreadsMeasured), "<= 2",
                Nanoseconds("a new record at 99,000 to 100,000", MedianNanoseconds(RoundName("new records", "subject", 0))) +
                    ", " + Nanoseconds("at 0 to 1,000", MedianNanoseconds(RoundName("new records", "baseline", 0))));
}

// The bytes of the C runtime's heap in use: the timing tables take their
// memory with malloc (they never throw), operator new takes it there too.
std::size_t HeapBytesInUse()
{
    _HEAPINFO entry{};
    std::size_t used = 0;
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY)
            used += entry._size;
    }
    return used;
}

// What a thread that has ended keeps of its table: four records of one call
// each, in bytes of the heap held, less the bytes of its samples (8 a call)
// that are the records' own data.
TEST_CASE("ended thread", "[ended-thread]")
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    profiler.Start("Warm", "Up()", "", false, 1);   // the registry and the main thread's table
    profiler.Stop("Warm", "Up()");
    constexpr int kThreads = 20;
    const std::size_t before = HeapBytesInUse();
    for (int t = 0; t < kThreads; ++t) {
        std::thread([&] {
            for (const char* function : {"Load", "Save", "Draw", "Tick"}) {
                profiler.Start(function, "Pool()", "", false, 1);
                profiler.Stop(function, "Pool()");
            }
        }).join();
    }
    const double perThread = static_cast<double>(HeapBytesInUse() - before) / kThreads;
    PrintFigure("ended thread", perThread - 4 * 8, "<= 1024 bytes",
                "bytes an ended thread keeps beyond its 4 calls' ticks, over " + std::to_string(kThreads) + " threads");
}

// Shutdown with every output on at many records (PROFILER_BENCH_RECORDS,
// 10,000 unless set), each record with two calls: its time, the most memory
// it held beyond what the records held before it began, and the report
// page's size (the page stays in the working folder, for the browser's
// figures: tests/browser/report-figures.mjs).
TEST_CASE("outputs at scale", "[outputs-at-scale]")
{
    const char* asked = std::getenv("PROFILER_BENCH_RECORDS");
    const int records = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 10000;
    const std::size_t newBefore = BytesHeld();
    const std::size_t blocksBefore = profiler::detail::SampleMemoryHeld();
    // PROFILER_BENCH_OUTPUTS: the outputs on beside the log, by name
    // ("summary trace report capture"); all but the capture unless set.
    const char* outputs = std::getenv("PROFILER_BENCH_OUTPUTS");
    const std::string on = outputs != nullptr ? outputs : "summary trace report";
    const auto named = [&on](const char* name) { return on.find(name) != std::string::npos; };
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    profiler.WriteSummary(named("summary"));
    profiler.WriteTrace(named("trace"));
    profiler.WriteReport(named("report"));
    profiler.WriteCapture(named("capture"));
    for (int i = 0; i < records; ++i) {
        const std::string function = "Region" + std::to_string(i);
        for (int call = 0; call < 2; ++call) {
            profiler.Start(function, "Scale()", "", false, 1);
            profiler.Stop(function, "Scale()");
        }
    }
    const std::size_t held = BytesHeld() - newBefore + profiler::detail::SampleMemoryHeld() - blocksBefore;
    const ShutdownCost cost = MeasureShutdown(profiler);
    const double seconds = cost.seconds;
    const std::size_t peak = cost.peakBytes;
    std::error_code unknown;
    const std::uintmax_t page =
        named("report") ? std::filesystem::file_size(profiler::detail::kReportFileName, unknown) : 0;
    char detail[320];
    std::snprintf(detail, sizeof detail,
                  "%d records (log %s): Shutdown %.2f s; records held %zu bytes, Shutdown's peak %zu bytes more "
                  "(%.2f x); report page %.2f MB",
                  records, on.c_str(), seconds, held, peak, static_cast<double>(peak) / static_cast<double>(held),
                  unknown || !named("report") ? -1.0 : static_cast<double>(page) / 1e6);
    PrintFigure("outputs at " + std::to_string(records) + " records", seconds, "<= 10 s at 100,000", detail);
}

namespace {

std::int64_t TwoCounterReads()
{
    LARGE_INTEGER start;
    LARGE_INTEGER stop;
    QueryPerformanceCounter(&start);
    QueryPerformanceCounter(&stop);
    return stop.QuadPart - start.QuadPart;
}

void ScopedRegion()
{
    PROFILE_SCOPE("Scoped", "Loop()", "");
}

}  // namespace

// The pair a scope takes (StartAt and StopAt, with StopAt's check that the
// stopping thread is the region's own), against two bare counter reads.
TEST_CASE("scope pair", "[scope]")
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
    MakeTable(profiler, kTableRecords, false);
    MeasureAlternately("scope", TwoCounterReads, ScopedRegion);
    PrintPairFigure("scope pair", "scope", "<= 1.08", "scope pair", "two counter reads");
}

// Shutdown with every output on after the hot run's shape, timed live: 3
// calls of Load, then 100 calls of Run with 30,000 calls of ResizeTable
// inside each (PROFILER_BENCH_HOT_CALLS sets the 3,000,000), every call
// per call with its start kept.
TEST_CASE("shutdown of the hot run", "[shutdown-hot]")
{
    const char* asked = std::getenv("PROFILER_BENCH_HOT_CALLS");
    const long long calls = asked != nullptr && std::atoll(asked) > 0 ? std::atoll(asked) : 3000000;
    CProfiler& profiler = InitWithEveryOutput();
    for (int call = 0; call < 3; ++call) {
        PROFILE_SCOPE("Load", "Level()", "");
    }
    for (int outer = 0; outer < 100; ++outer) {
        PROFILE_SCOPE("Run", "Interpreter()", "");
        for (long long call = 0; call < calls / 100; ++call) {
            PROFILE_SCOPE("ResizeTable", "table.c(120)", "");
        }
    }
    const ShutdownCost cost = MeasureShutdown(profiler);
    char detail[200];
    std::snprintf(detail, sizeof detail, "%lld calls of the hot run: Shutdown %.2f s with every output, peak %zu bytes more",
                  calls, cost.seconds, cost.peakBytes);
    PrintFigure("shutdown of the hot run", cost.seconds, "figure", detail);
}
