/*
 * Runs the calibrated clock on a simulated machine, so that its measured rate can be compared with
 * an exact one and no test waits in real time. The clock reaches the machine through a sources
 * object given as its template argument, and each reading it takes moves the simulated time on and
 * is counted. The tests move that time further by hand between asks, then check the rate, the
 * number of readings of each counter and the messages said. Both counters derive from the one
 * time, so they cannot drift apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "profiler/clock/CalibratedClock.h"

namespace {

using profiler::detail::CCalibratedClock;

// A machine in simulated time: both counters run off one clock of
// nanoseconds, and every reading costs some of it.
struct CScriptedMachine {
    std::int64_t nanoseconds = 1000000;
    // Because a reading takes time, a loop that polls a counter until some span has passed comes
    // to an end.
    std::int64_t readCost = 40;
    double stampRate = 2.9e9;
    std::int64_t counterRate = 10000000;
    std::int64_t stampReads = 0;
    std::int64_t counterReads = 0;
    std::vector<std::string> said;

    // Whole ticks since time zero, the fraction dropped: 1000000 ns at 10000000 ticks a second is
    // 10000.
    std::int64_t Ticks(double rate) const { return static_cast<std::int64_t>(nanoseconds * rate / 1e9); }
};

struct CScriptedSources {
    // A pointer, so that the clock's sources and the test work on the same machine.
    CScriptedMachine* machine;

    std::int64_t ReadTimeStamp()
    {
        ++machine->stampReads;
        // The cost is added before the value is taken, so the machine's time after a call is
        // exactly the time the reading stands for; the tests compare readings on that ground.
        machine->nanoseconds += machine->readCost;
        return machine->Ticks(machine->stampRate);
    }
    std::int64_t ReadPerformanceCounter()
    {
        ++machine->counterReads;
        machine->nanoseconds += machine->readCost;
        return machine->Ticks(static_cast<double>(machine->counterRate));
    }
    std::int64_t PerformanceFrequency() { return machine->counterRate; }
    void Say(const char* line) { machine->said.push_back(line); }
};

using CScriptedClock = CCalibratedClock<CScriptedSources>;

double RelativeError(std::int64_t measured, double exact)
{
    return std::fabs(static_cast<double>(measured) - exact) / exact;
}

}  // namespace

TEST(CalibratedClock, MeasuresTheTimeStampRateWithinATenthOfAPercentInAtMost20Milliseconds)
{
    const struct {
        double stampRate;
        std::int64_t counterRate;
    } cases[] = {
        {2.9e9, 10000000},     // the counter of current Windows
        {3.6e9, 3579545},      // the ACPI power management timer
        {1.234567e9, 2500000}, // a rate that divides nothing evenly
    };
    for (const auto& c : cases) {
        CScriptedMachine machine;
        machine.stampRate = c.stampRate;
        machine.counterRate = c.counterRate;
        CScriptedClock clock(true, CScriptedSources{&machine});

        const std::int64_t start = machine.nanoseconds;
        const std::int64_t frequency = clock.Frequency();
        // In nanoseconds: 20000000 is 20 ms of simulated time, spent by the clock's own readings.
        EXPECT_LE(machine.nanoseconds - start, 20000000) << c.stampRate;
        EXPECT_LT(RelativeError(frequency, c.stampRate), 0.001) << c.stampRate << " measured " << frequency;
        EXPECT_TRUE(machine.said.empty());
    }
}

TEST(CalibratedClock, LaterAsksMeasureOverTheWholeRunAndConverge)
{
    // A coarse counter (10 kHz) leaves the first measure far off; the longer
    // the baseline, the smaller the share of one of its ticks.
    CScriptedMachine machine;
    machine.counterRate = 10000;
    machine.nanoseconds = 12345;
    CScriptedClock clock(true, CScriptedSources{&machine});

    double previousError = RelativeError(clock.Frequency(), machine.stampRate);
    // Makes sure the first measure has an error left to reduce; otherwise the loop would prove
    // nothing.
    EXPECT_GT(previousError, 0.0001);
    for (const std::int64_t seconds : {1, 10, 100, 1000}) {
        // A tick of this counter is 100000 ns; the extra 777 keeps the asks from being whole
        // seconds apart.
        machine.nanoseconds += seconds * 1000000000 + 777;
        const double error = RelativeError(clock.Frequency(), machine.stampRate);
        EXPECT_LT(error, previousError) << "after " << seconds << " s";
        // The bound is two counter ticks as a share of the time just added: after the step of 10
        // s, 2 / (10000 * 10) = 0.00002.
        EXPECT_LT(error, 2.0 / (static_cast<double>(machine.counterRate) * seconds)) << "after " << seconds << " s";
        previousError = error;
    }
}

TEST(CalibratedClock, ReadsTheTimeStampWithoutCalibratingWhereItIsInvariant)
{
    CScriptedMachine machine;
    CScriptedClock clock(true, CScriptedSources{&machine});
    EXPECT_TRUE(clock.UsesTimeStamp());
    EXPECT_STREQ(clock.Name(), "time-stamp counter");

    for (int read = 1; read <= 2; ++read) {
        const std::int64_t reading = clock.Read();
        EXPECT_EQ(reading, machine.Ticks(machine.stampRate));
        EXPECT_EQ(machine.stampReads, read);
    }
    // Neither making the clock nor reading it has touched the performance counter; that waits
    // until the frequency is asked for.
    EXPECT_EQ(machine.counterReads, 0);
}

TEST(CalibratedClock, WithoutAnInvariantTimeStampTheWholeRunIsOnThePerformanceCounterAndSaysSoOnce)
{
    CScriptedMachine machine;
    CScriptedClock clock(false, CScriptedSources{&machine});
    EXPECT_FALSE(clock.UsesTimeStamp());
    EXPECT_STREQ(clock.Name(), "performance counter");

    clock.Read();
    EXPECT_TRUE(machine.said.empty()) << "said before the rate was asked for";
    for (int ask = 0; ask < 3; ++ask) {
        machine.nanoseconds += 5000000;
        // No measuring on this path: the rate is exactly the counter's own, however much time lies
        // between the asks.
        EXPECT_EQ(clock.Frequency(), machine.counterRate);
    }
    const std::int64_t reading = clock.Read();
    EXPECT_EQ(reading, machine.Ticks(static_cast<double>(machine.counterRate)));
    EXPECT_EQ(machine.stampReads, 0);

    ASSERT_EQ(machine.said.size(), 1u);
    EXPECT_EQ(machine.said[0],
              "Code Profiler: the processor has no invariant time-stamp counter; timing with the performance "
              "counter\n");
}
