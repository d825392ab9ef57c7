// Live reports: what a report costs the thread that calls Stop (it only
// makes the report and queues it), how many reports a second the writer
// thread gets through to the console and to the debugger output, and eight
// threads timing short regions in mode 3 against mode 2.

#include "PairFigures.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "profiler/live/LiveWriter.h"

namespace {

constexpr int kBursts = 4;
constexpr int kPairsPerBurst = 250;
constexpr int kPausedPairs = 200;

double TicksToNanoseconds(std::int64_t ticks)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks) * 1e9 / static_cast<double>(frequency.QuadPart);
}

std::int64_t Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Bursts of per-call pairs, each pair timed on its own, each burst small
// enough for the queue to hold whole, so that every report is queued and
// none dropped; between bursts the writer writes everything out.
std::vector<double> PacedPairs(CProfiler& profiler)
{
    std::vector<double> samples;
    for (int burst = 0; burst < kBursts; ++burst) {
        for (int pair = 0; pair < kPairsPerBurst; ++pair) {
            const std::int64_t start = Now();
            TimedPair(profiler, false);
            samples.push_back(TicksToNanoseconds(Now() - start));
        }
        profiler.Flush();
    }
    return samples;
}

// Pairs a millisecond apart, each after the writer wrote the one before: the
// Stop thread comes back to the profiler with cold caches.
std::vector<double> PausedPairs(CProfiler& profiler)
{
    std::vector<double> samples;
    for (int pair = 0; pair < kPausedPairs; ++pair) {
        const std::int64_t start = Now();
        TimedPair(profiler, false);
        samples.push_back(TicksToNanoseconds(Now() - start));
        profiler.Flush();
        Sleep(1);
    }
    return samples;
}

// Mode 2 and the live mode by turns, round by round.
void MeasureLiveCost(const char* figure, std::int32_t mode)
{
    FreeConsole();
    CProfiler& profiler = CProfiler::GetInstance();
    const std::string name = std::string("live ") + figure;
    const std::string paused = name + " paused";
    for (int round = 0; round < Rounds(); ++round) {
        profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
        RecordSamples(RoundName(name, "baseline", round), PacedPairs(profiler));
        RecordSamples(RoundName(paused, "baseline", round), PausedPairs(profiler));
        profiler.Init("Benchmark", mode);
        RecordSamples(RoundName(name, "subject", round), PacedPairs(profiler));
        RecordSamples(RoundName(paused, "subject", round), PausedPairs(profiler));
    }
    const std::uint64_t dropped = profiler::detail::LiveReportsDropped();
    PrintFigure(std::string("live report cost, ") + figure, MedianDifference(name, Rounds()), "<= 2000 ns",
                Nanoseconds("ns added to the Stop thread: pair with its report",
                            MedianNanoseconds(RoundName(name, "subject", 0))) +
                    Nanoseconds(", pair in mode 2", MedianNanoseconds(RoundName(name, "baseline", 0))) +
                    Nanoseconds("; a millisecond after the last, the report adds",
                                MedianDifference(paused, Rounds())) +
                    ", dropped " + std::to_string(dropped));
}

// About 20 µs of work that the counter measures.
void Work(std::int64_t ticks)
{
    const std::int64_t start = Now();
    while (Now() - start < ticks) {
    }
}

constexpr int kWorkers = 8;
constexpr int kRegionsPerWorker = 2000;

// Wall time of eight threads each timing 2,000 per-call regions of ~20 µs.
double EightThreads(CProfiler& profiler)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const std::int64_t workTicks = frequency.QuadPart / 50000;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&] {
            ++ready;
            while (!go)
                Sleep(0);
            for (int region = 0; region < kRegionsPerWorker; ++region) {
                profiler.Start("Row", "Draw()", "", false, 1);
                Work(workTicks);
                profiler.Stop("Row", "Draw()");
            }
        });
    }
    while (ready != kWorkers)
        Sleep(1);
    const std::int64_t start = Now();
    go = true;
    for (std::thread& worker : workers)
        worker.join();
    return TicksToNanoseconds(Now() - start);
}

// Reports a second the writer writes: a burst that the queue holds whole,
// timed from its first Stop until Flush returns.
double WriterRate(CProfiler& profiler, int reports)
{
    const std::uint64_t droppedBefore = profiler::detail::LiveReportsDropped();
    const std::int64_t start = Now();
    for (int report = 0; report < reports; ++report)
        TimedPair(profiler, false);
    profiler.Flush();
    const double seconds = TicksToNanoseconds(Now() - start) / 1e9;
    if (profiler::detail::LiveReportsDropped() != droppedBefore)
        std::printf("warning: the burst did not fit the queue\n");
    return reports / seconds;
}

// The characters of one console report of the timed region.
const std::string kReportCharacters =
    "Function: Function0\nLocation: Loop()\nCall Number: 4321\nTicks: 3 Secs: 0.00000030\n\n";

struct WriterRates {
    double writer;   // reports a second through the writer
    double plain;    // plain writes a second of the same characters
};

// Round by round, a burst through the writer against 500 plain writes of a
// report's characters; the medians of the rounds, recorded as "writer
// <target>" and "plain <target>".
template <typename PlainWrite>
WriterRates WriterAgainstPlain(CProfiler& profiler, const std::string& target, PlainWrite plainWrite)
{
    std::vector<double> rates;
    std::vector<double> plain;
    for (int round = 0; round < Rounds(); ++round) {
        rates.push_back(WriterRate(profiler, 500));
        const std::int64_t start = Now();
        for (int write = 0; write < 500; ++write)
            plainWrite();
        plain.push_back(500 / (TicksToNanoseconds(Now() - start) / 1e9));
    }
    RecordSamples("writer " + target, rates);
    RecordSamples("plain " + target, plain);
    return {MedianNanoseconds("writer " + target), MedianNanoseconds("plain " + target)};
}

}  // namespace

TEST_CASE("live report cost, mode 0", "[live-debugger]")
{
    MeasureLiveCost("mode 0", PROFILE_OUTPUT_DEBUGGER);
}

TEST_CASE("live report cost, mode 1", "[live-console]")
{
    MeasureLiveCost("mode 1", PROFILE_OUTPUT_CONSOLE);
}

TEST_CASE("eight threads, mode 3 against mode 2", "[live-threads]")
{
    FreeConsole();
    CProfiler& profiler = CProfiler::GetInstance();
    std::vector<double> baselines;
    std::vector<double> subjects;
    std::uint64_t dropped = 0;
    double drain = 0;
    for (int round = 0; round < Rounds(); ++round) {
        profiler.Init("Benchmark", PROFILE_OUTPUT_LOG);
        baselines.push_back(EightThreads(profiler));
        RecordSamples(RoundName("live threads", "baseline", round), {baselines.back()});
        profiler.Init("Benchmark", PROFILE_OUTPUT_CONSOLE_AND_LOG);
        const std::uint64_t droppedBefore = profiler::detail::LiveReportsDropped();
        subjects.push_back(EightThreads(profiler));
        RecordSamples(RoundName("live threads", "subject", round), {subjects.back()});
        dropped += profiler::detail::LiveReportsDropped() - droppedBefore;
        const std::int64_t flushStart = Now();
        profiler.Flush();
        drain += TicksToNanoseconds(Now() - flushStart);
    }
    char detail[256];
    std::snprintf(detail, sizeof detail,
                  "wall %.1f ms in mode 3 against %.1f ms in mode 2 (first round); %llu of %d reports dropped a "
                  "round on average; the queue then took %.0f ms to write out",
                  subjects.front() / 1e6, baselines.front() / 1e6,
                  static_cast<unsigned long long>(dropped / static_cast<std::uint64_t>(Rounds())),
                  kWorkers * kRegionsPerWorker, drain / Rounds() / 1e6);
    PrintFigure("eight threads, mode 3", MedianRatio("live threads", Rounds()), "<= 1.25", detail);
}

TEST_CASE("writer to the console", "[live-writer-console]")
{
    FreeConsole();
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_CONSOLE);
    const HANDLE console = static_cast<HANDLE>(profiler.Console().OutputHandle());
    REQUIRE(console != nullptr);
    MakeTable(profiler, 1, false);
    const WriterRates rates = WriterAgainstPlain(profiler, "console", [console] {
        DWORD written = 0;
        WriteConsoleA(console, kReportCharacters.data(), static_cast<DWORD>(kReportCharacters.size()), &written,
                      nullptr);
    });
    const double rate = rates.writer;
    const double plainRate = rates.plain;
    char detail[256];
    std::snprintf(detail, sizeof detail,
                  "reports a second; %.0f µs a report against %.0f µs for one WriteConsoleA of its %u characters "
                  "(%.2f times)",
                  1e6 / rate, 1e6 / plainRate, static_cast<unsigned>(kReportCharacters.size()), plainRate / rate);
    PrintFigure("writer to the console", rate, "figure", detail);
}

TEST_CASE("writer to the debugger output", "[live-writer-debugger]")
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Benchmark", PROFILE_OUTPUT_DEBUGGER);
    MakeTable(profiler, 1, false);
    const WriterRates rates =
        WriterAgainstPlain(profiler, "debugger", [] { OutputDebugStringA(kReportCharacters.c_str()); });
    const double rate = rates.writer;
    const double plainRate = rates.plain;
    char detail[256];
    std::snprintf(detail, sizeof detail,
                  "reports a second, no debugger attached; %.1f µs a report (12 calls) against %.1f µs for one "
                  "OutputDebugStringA",
                  1e6 / rate, 1e6 / plainRate);
    PrintFigure("writer to the debugger output", rate, "figure", detail);
}
