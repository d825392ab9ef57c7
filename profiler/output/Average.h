#ifndef PROFILER_OUTPUT_AVERAGE_H
#define PROFILER_OUTPUT_AVERAGE_H

// Internal to the profiler: an averaged record's figures, from its figures
// as the owner keeps them or as the writers read them (any type with these
// fields): the average of the samples that the live report and the log show,
// and the window's figures that every other output shows.

#include <cstdint>

namespace profiler::detail {

// Average of the samples added into totalTicks, truncated; 0 with none.
// Divided as magnitudes, so that any count (a crafted capture's 2^64 - 1
// too) divides any total without overflow.
template <typename Figures>
std::int64_t AverageTicks(const Figures& figures)
{
    if (figures.sampleCount == 0)
        return 0;
    const std::uint64_t total = static_cast<std::uint64_t>(figures.totalTicks);
    const bool negative = figures.totalTicks < 0;
    const std::uint64_t quotient = (negative ? 0 - total : total) / figures.sampleCount;
    return static_cast<std::int64_t>(negative ? 0 - quotient : quotient);
}

// The window's closed calls, the count every output shows: counting runs
// one past the limit, and a copy taken with calls open has them out already.
template <typename Figures>
std::uint64_t WindowCalls(const Figures& figures)
{
    return figures.callCount < figures.sampleLimit ? figures.callCount : figures.sampleLimit;
}

// The window's closed calls and every figure of the same calls, as the
// summary, the page, the trace and compare show an averaged record: the
// samples added and, once the window closed, the call that filled it (its
// mark), which the log's and the live report's average leaves out.
struct WindowFigures {
    std::uint64_t calls = 0;      // WindowCalls
    std::uint64_t timed = 0;      // of those, the calls whose time the figures hold
    std::int64_t totalTicks = 0;  // wrapping: a capture may hold any figures
    std::int64_t minTicks = 0;
    std::int64_t maxTicks = 0;
    double sumSquares = 0;
    double MeanTicks() const { return timed == 0 ? 0.0 : static_cast<double>(totalTicks) / static_cast<double>(timed); }
};

template <typename Figures>
WindowFigures WindowFiguresOf(const Figures& figures)
{
    WindowFigures window;
    window.calls = WindowCalls(figures);
    window.timed = figures.sampleCount;
    std::uint64_t total = static_cast<std::uint64_t>(figures.totalTicks);
    window.minTicks = figures.minTicks;
    window.maxTicks = figures.maxTicks;
    window.sumSquares = figures.sumSquares;
    if (window.calls > figures.sampleCount && figures.markTicks >= 0) {
        const std::int64_t mark = figures.markTicks;
        total += static_cast<std::uint64_t>(mark);
        window.minTicks = window.timed == 0 || mark < window.minTicks ? mark : window.minTicks;
        window.maxTicks = window.timed == 0 || mark > window.maxTicks ? mark : window.maxTicks;
        window.sumSquares += static_cast<double>(mark) * static_cast<double>(mark);
        ++window.timed;
    }
    window.totalTicks = static_cast<std::int64_t>(total);
    return window;
}

}  // namespace profiler::detail

#endif
