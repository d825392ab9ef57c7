/*
 * Holds the profiler's clock against the Windows performance counter and the processor's time
 * stamp, both read directly. Readings taken around the same wait are turned into seconds by each
 * clock's own rate and compared. Other checks cover the counter's name, the rate several threads
 * get at once, and where each reading falls between two direct ones. The waits take their length
 * in performance counter ticks, so the clock being tested has no say in how long they last.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "profiler/clock/Counter.h"
#include "profiler/clock/ProcessorTimeStamp.h"

namespace {

std::int64_t PerformanceCounter()
{
    LARGE_INTEGER reading;
    QueryPerformanceCounter(&reading);
    return reading.QuadPart;
}

std::int64_t PerformanceFrequency()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

// Busy waiting ends within about one reading of the deadline, where a sleep may overrun by a
// scheduler tick.
void Spin(std::int64_t counterTicks)
{
    const std::int64_t end = PerformanceCounter() + counterTicks;
    while (PerformanceCounter() < end) {
    }
}

void SleepFor(std::int64_t counterTicks)
{
    // Multiplying before the integer division keeps the milliseconds: 50000 ticks at 10 MHz give
    // 50000 * 1000 / 10000000 = 5. A span under one millisecond becomes Sleep(0).
    Sleep(static_cast<DWORD>(counterTicks * 1000 / PerformanceFrequency()));
}

}  // namespace

TEST(TimeStampCounter, NamesTheCounterItReadsFrom)
{
    const std::string expected =
        profiler::detail::ProcessorHasInvariantTimeStamp() ? "time-stamp counter" : "performance counter";
    EXPECT_EQ(profiler::detail::CounterName(), expected);
}

// Two clocks compared over the same real wait, not a speed.
TEST(TimeStampCounter, SecondsAgreeWithThePerformanceCounterWithinATenthOfAPercent)
{
    const std::int64_t counterFrequency = PerformanceFrequency();
    const std::int64_t frequency = profiler::detail::ReadCounterFrequency();
    // The rate divides below, so the test ends here if it is not positive.
    ASSERT_GT(frequency, 0);

    const struct {
        const char* how;
        void (*wait)(std::int64_t);
        std::int64_t counterTicks;
    } cases[] = {
        {"spin 1 ms", Spin, counterFrequency / 1000},
        {"spin 5 ms", Spin, counterFrequency / 200},
        {"sleep 5 ms", SleepFor, counterFrequency / 200},
        {"spin 50 ms", Spin, counterFrequency / 20},
    };
    for (const auto& c : cases) {
        // Both ends read the performance counter first and the profiler's second, so the short gap
        // between the reads shifts both ends alike and mostly drops out of the differences.
        const std::int64_t counterStart = PerformanceCounter();
        const std::int64_t start = profiler::detail::ReadCounter();
        c.wait(c.counterTicks);
        const std::int64_t counterStop = PerformanceCounter();
        const std::int64_t stop = profiler::detail::ReadCounter();

        const double seconds = static_cast<double>(stop - start) / static_cast<double>(frequency);
        const double counterSeconds =
            static_cast<double>(counterStop - counterStart) / static_cast<double>(counterFrequency);
        // Beside the tenth of a percent, one tick of the performance counter
        // at either end.
        const double tolerance = 0.001 * counterSeconds + 2.0 / static_cast<double>(counterFrequency);
        EXPECT_NEAR(seconds, counterSeconds, tolerance) << c.how;
    }
}

TEST(TimeStampCounter, ThreadsAskingForTheRateAtOnceAllGetOneThatAgrees)
{
    const int kThreads = 4;
    // Sized before the threads start, so each one writes its own element without a lock and
    // nothing moves the elements meanwhile.
    std::vector<std::int64_t> frequencies(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&frequencies, i] { frequencies[i] = profiler::detail::ReadCounterFrequency(); });
    for (std::thread& thread : threads)
        thread.join();

    // Asked for after the joins, this rate is the yardstick for what each thread got; it must be
    // positive because it is also the divisor.
    const std::int64_t later = profiler::detail::ReadCounterFrequency();
    ASSERT_GT(later, 0);
    for (const std::int64_t frequency : frequencies)
        EXPECT_LT(std::fabs(static_cast<double>(frequency - later)) / static_cast<double>(later), 0.001);
}

// The first read chooses the counter (the long way); every later one reads
// the chosen counter straight away. Both lie between two bare reads of the
// counter the clock names, the first read included.
TEST(TimeStampCounter, EveryReadLiesBetweenTwoBareReadsOfTheCounterItNames)
{
    struct Bracket {
        std::int64_t stampBefore, counterBefore, reading, stampAfter, counterAfter;
    };
    // The readings are kept and checked after the loop, so no test macro runs between the reads of
    // a bracket.
    std::vector<Bracket> brackets;
    for (int read = 0; read < 1000; ++read) {
        Bracket bracket;
        bracket.stampBefore = profiler::detail::ReadTimeStamp();
        bracket.counterBefore = PerformanceCounter();
        bracket.reading = profiler::detail::ReadCounter();
        bracket.stampAfter = profiler::detail::ReadTimeStamp();
        bracket.counterAfter = PerformanceCounter();
        brackets.push_back(bracket);
    }
    const bool stamp = std::string(profiler::detail::CounterName()) == "time-stamp counter";
    for (std::size_t read = 0; read < brackets.size(); ++read) {
        const Bracket& b = brackets[read];
        const std::int64_t before = stamp ? b.stampBefore : b.counterBefore;
        const std::int64_t after = stamp ? b.stampAfter : b.counterAfter;
        // Equality is allowed, since neighbouring reads of a coarse counter may return the same
        // value.
        EXPECT_LE(before, b.reading) << "read " << read;
        EXPECT_LE(b.reading, after) << "read " << read;
    }
}
