// The time one pair takes, pair by pair, over 10 million pairs: every pair
// timed on its own by two bare reads of the time-stamp counter around it,
// so that a pair that stalls (the profiler growing its blocks, the system
// taking the processor away) shows in the tail. The same loop with nothing
// between the two reads is the baseline: what the machine itself takes
// from a loop that calls nothing. Built into both programs, so the figures
// name the clock that timed.

#include "ClockPairs.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EmptyEvent.h"
#include "profiler/clock/Counter.h"
#include "profiler/clock/ProcessorTimeStamp.h"
#include "profiler/timing/ReadyBlocks.h"

namespace {

// Pairs a case takes, from PROFILER_BENCH_HISTOGRAM_PAIRS (10,000,000 unless set).
int HistogramPairs()
{
    const char* pairs = std::getenv("PROFILER_BENCH_HISTOGRAM_PAIRS");
    const int value = pairs != nullptr ? std::atoi(pairs) : 0;
    return value > 0 ? value : 10000000;
}

std::string ClockTag()
{
    return std::strcmp(profiler::detail::CounterName(), "time-stamp counter") == 0 ? "tsc" : "qpc";
}

// Time-stamp ticks a nanosecond, against the performance counter over a
// stretch of the run.
struct StampRate {
    std::int64_t stamp = 0;
    LARGE_INTEGER counter{};
    void Begin()
    {
        QueryPerformanceCounter(&counter);
        stamp = profiler::detail::ReadTimeStamp();
    }
    double TicksPerNanosecond() const
    {
        LARGE_INTEGER now;
        LARGE_INTEGER frequency;
        QueryPerformanceCounter(&now);
        const std::int64_t stamps = profiler::detail::ReadTimeStamp() - stamp;
        QueryPerformanceFrequency(&frequency);
        const double nanoseconds =
            static_cast<double>(now.QuadPart - counter.QuadPart) * 1e9 / static_cast<double>(frequency.QuadPart);
        return static_cast<double>(stamps) / nanoseconds;
    }
};

enum class HistogramCase { bare, perCall, averaged, scope, emptyEvent };

int siteOfProbe;

// One pair of the case, the same region every time.
inline void OnePair(CProfiler& profiler, HistogramCase kind)
{
    switch (kind) {
    case HistogramCase::bare:
        break;
    case HistogramCase::perCall:
        profiler.Start("Histogram", "Loop()", "", false, 1);
        profiler.Stop("Histogram", "Loop()");
        break;
    case HistogramCase::averaged:
        profiler.Start("HistogramAveraged", "Loop()", "", true, kOpenWindow);
        profiler.Stop("HistogramAveraged", "Loop()");
        break;
    case HistogramCase::scope: {
        PROFILE_SCOPE("HistogramScope", "Loop()", "");
        break;
    }
    case HistogramCase::emptyEvent:
        EmptyEventStart(&siteOfProbe);
        EmptyEventStop(&siteOfProbe);
        break;
    }
}

// Each pair's time in time-stamp ticks, after one pair that makes the
// region's record: the k-th value (from 0) is the call k + 2 of the region.
void TimeEachPair(CProfiler& profiler, HistogramCase kind, std::vector<std::uint32_t>& ticks)
{
    OnePair(profiler, kind);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const std::int64_t start = profiler::detail::ReadTimeStamp();
        OnePair(profiler, kind);
        const std::int64_t stop = profiler::detail::ReadTimeStamp();
        const std::int64_t elapsed = stop - start;
        ticks[i] = elapsed < 0 ? 0 : elapsed > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(elapsed);
    }
}

// Whether a per-call record's call of this number (from 1) is the first of
// a block: the blocks double from 2 calls to 8,192, which the thirteenth and
// every later block holds (timing/SampleStore.cpp).
bool StartsBlock(std::uint64_t call)
{
    const std::uint64_t slot = call - 1;
    std::uint64_t first = 0;
    for (std::uint64_t capacity = 2; capacity < 8192; capacity *= 2) {
        if (slot == first)
            return true;
        first += capacity;
    }
    return slot >= first && (slot - first) % 8192 == 0;
}

double Quantile(std::vector<std::uint32_t>& sorted, double share)
{
    const std::size_t at = std::min(sorted.size() - 1, static_cast<std::size_t>(share * static_cast<double>(sorted.size())));
    return sorted[at];
}

void MeasureHistogram(const char* name, HistogramCase kind)
{
    const std::string tag = ClockTag();
    const std::string figure = tag + " pair time, " + name;
    if (!CaseChosen(figure))
        return;
    std::vector<std::uint32_t> ticks(static_cast<std::size_t>(HistogramPairs()));
    double rate = 1;
    const profiler::detail::ReadyBlockFigures before = profiler::detail::ReadyBlocksSoFar();
    std::thread([&] {
        CProfiler& profiler = CProfiler::GetInstance();
        MakeEmptyEventBuffer(1u << 20);
        StampRate stampRate;
        stampRate.Begin();
        TimeEachPair(profiler, kind, ticks);
        rate = stampRate.TicksPerNanosecond();
    }).join();

    // Where the long pairs fell: at a new block of a per-call record's, or
    // elsewhere.
    constexpr double kLong = 20000;   // ns
    std::size_t longPairs = 0;
    std::size_t atBlocks = 0;
    std::size_t over10 = 0;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const double ns = ticks[i] / rate;
        over10 += ns > 10000;
        if (ns > kLong) {
            ++longPairs;
            atBlocks += StartsBlock(i + 2);
        }
    }
    const profiler::detail::ReadyBlockFigures after = profiler::detail::ReadyBlocksSoFar();
    std::vector<std::uint32_t> sorted = ticks;
    std::sort(sorted.begin(), sorted.end());
    char detail[400];
    std::snprintf(detail, sizeof detail,
                  "p50 %.1f ns, p99 %.1f ns, p99.9 %.1f ns, p99.99 %.1f ns, max %.1f us; %zu pairs over 10 us, %zu "
                  "over 20 us, %zu of them at a new block's first call, of %zu pairs; blocks taken ready %llu, made "
                  "on the path %llu",
                  Quantile(sorted, 0.5) / rate, Quantile(sorted, 0.99) / rate, Quantile(sorted, 0.999) / rate,
                  Quantile(sorted, 0.9999) / rate, sorted.back() / rate / 1000, over10, longPairs, atBlocks,
                  sorted.size(), static_cast<unsigned long long>(after.takenReady - before.takenReady),
                  static_cast<unsigned long long>(after.madeOnPath - before.madeOnPath));
    PrintFigure(figure + ", max", sorted.back() / rate / 1000, "<= 10 us", detail);
    PrintFigure(figure + ", p99.9", Quantile(sorted, 0.999) / rate, "ns", detail);
}

}  // namespace

// Each case on a thread of its own, whose first pair makes its table and
// record, before the pairs timed.
TEST_CASE("the pair's time, pair by pair", "[pair-histogram]")
{
    CProfiler::GetInstance().Init("Benchmark", PROFILE_OUTPUT_LOG);
    MeasureHistogram("two bare reads of the time-stamp counter", HistogramCase::bare);
    MeasureHistogram("per-call pair", HistogramCase::perCall);
    MeasureHistogram("averaged pair", HistogramCase::averaged);
    MeasureHistogram("PROFILE_SCOPE pair", HistogramCase::scope);
    MeasureHistogram("empty-event pair", HistogramCase::emptyEvent);
}
