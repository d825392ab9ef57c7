// Nested, recursive and unmatched calls, each case a run of Starts and Stops
// at scripted readings and the exact log it leaves.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/ProfilerSession.h"
#include "support/LogFileName.h"
#include "support/TestFiles.h"
#include "support/TimingSteps.h"

namespace {

// The log's text before its first block. The title in it has to match the one the tests below pass
// to StartProfiler.
const std::string kLogHeader =
    std::string(profiler::detail::kBuildInfoPrefix) + "Nesting\n" + profiler::detail::kLogRule + "\n\n";


struct Case {
    const char* name;
    std::vector<Step> steps;
    // Labels stand here without their case number and lines end in a bare line feed. The test puts
    // in the number and converts the line ends before it compares.
    const char* log;   // after the header
};

class Nesting : public ::testing::Test {
protected:
    CScratchFolder folder;
};

}  // namespace

TEST_F(Nesting, EveryCallIsTimedFromItsOwnStartToItsOwnStop)
{
    // One tick is 0.001 s. A Stop closes the innermost open call of its pair: in the first case 25
    // - 20 = 5 goes to call 3, 40 - 10 = 30 to call 2 and 100 - 0 = 100 to call 1. An averaged
    // block's Ticks is its last sample, and the call that reaches the limit is counted but not
    // sampled: with a limit of 3 the samples are 4 and 30, averaging 17. Averages are cut to whole
    // ticks, so 5 and 6 give 5.
    const Case cases[] = {
        {"recursion three deep: call k keeps its own ticks in slot k",
         {S("A", 0), S("A", 10), S("A", 20), E("A", 25), E("A", 40), E("A", 100)},
         "Function: A\nLocation: L\n"
         "Call Number: 1\nTicks: 100 Secs: 0.10000000\n"
         "Call Number: 2\nTicks: 30 Secs: 0.03000000\n"
         "Call Number: 3\nTicks: 5 Secs: 0.00500000\n\n\n"},
        {"two regions closed out of order",
         {S("A", 0), S("B", 10), E("A", 30), E("B", 45)},
         "Function: A\nLocation: L\nCall Number: 1\nTicks: 30 Secs: 0.03000000\n\n\n"
         "Function: B\nLocation: L\nCall Number: 1\nTicks: 35 Secs: 0.03500000\n\n\n"},
        {"a second Stop changes nothing, and the next call counts on",
         {S("A", 0), E("A", 5), E("A", 9), S("A", 20), E("A", 27)},
         "Function: A\nLocation: L\n"
         "Call Number: 1\nTicks: 5 Secs: 0.00500000\n"
         "Call Number: 2\nTicks: 7 Secs: 0.00700000\n\n\n"},
        {"a Stop of a pair never started makes no record",
         {E("Z", 3), S("A", 10), E("A", 12)},
         "Function: A\nLocation: L\nCall Number: 1\nTicks: 2 Secs: 0.00200000\n\n\n"},
        {"a call still open at the end is in no figure, and the log says so",
         {S("A", 0), S("A", 10), E("A", 15)},
         "Function: A\nLocation: L\n"
         "Call Number: 2\nTicks: 5 Secs: 0.00500000\n"
         "Calls still open: 1\n\n\n"},
        {"a region never closed shows no call",
         {S("N", 0)},
         "Function: N\nLocation: L\nCalls still open: 1\n\n\n"},
        {"averaged: an open call is not counted in the window",
         {A("X", 0, 10), E("X", 5), A("X", 10, 10), A("X", 20, 10), E("X", 26)},
         "Function: X\nLocation: L\nTicks: 6 Secs: 0.00600000\nNumber of times called: 2\n"
         "Avg Ticks: 5 Avg Secs: 0.00500000\nCalls still open: 1\n\n"},
        {"averaged recursion adds each closed call while the window is open",
         {A("X", 0, 3), A("X", 10, 3), E("X", 14), E("X", 30), A("X", 40, 3), E("X", 50)},
         "Function: X\nLocation: L\nTicks: 30 Secs: 0.03000000\nNumber of times called: 3\n"
         "Avg Ticks: 17 Avg Secs: 0.01700000\n\n"},
        {"averaged: one Start and two Stops give one sample",
         {A("X", 0, 10), E("X", 5), E("X", 9)},
         "Function: X\nLocation: L\nTicks: 5 Secs: 0.00500000\nNumber of times called: 1\n"
         "Avg Ticks: 5 Avg Secs: 0.00500000\n\n"},
    };

    // One profiler for the whole table: each case's labels are new to it, and
    // its blocks are what its Shutdown adds to the log.
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Nesting");
    // With nothing timed yet this Shutdown writes the header alone, which is the baseline the
    // first case is measured from.
    ASSERT_TRUE(profiler.Shutdown());
    std::string before = ReadFileBytes(kLogFileName);
    ASSERT_EQ(before, WithCrLf(kLogHeader));

    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number keeps the labels of the cases apart: case 2 can expect Call Number 1 for its
        // A although case 1 has already made three calls of A.
        const std::string prefix = std::to_string(++number) + ".";
        for (const Step& step : c.steps) {
            const std::string function = prefix + step.function;
            // The reading has to be queued before the call that takes it. A Stop that matches no
            // open call is given one too.
            scripted_counter::Queue({step.reading});
            if (step.start)
                profiler.Start(function, "L", "", step.averaged, step.sampleLimit);
            else
                profiler.Stop(function, "L");
        }
        ASSERT_TRUE(profiler.Shutdown());

        std::string expected = c.log;
        // "Function: " is ten characters long, so the prefix goes in right before the label:
        // "Function: A" becomes "Function: 2.A" in case 2. The search goes on one past the last
        // match so as not to find it again.
        for (std::size_t at = expected.find("Function: "); at != std::string::npos;
             at = expected.find("Function: ", at + 1))
            expected.insert(at + 10, prefix);
        const std::string after = ReadFileBytes(kLogFileName);
        // Earlier blocks must come out unchanged. This has to be an ASSERT, since the next line
        // cuts the log at the old length and would throw if the log had become shorter.
        ASSERT_EQ(after.substr(0, before.size()), before);
        EXPECT_EQ(after.substr(before.size()), WithCrLf(expected));
        before = after;
    }
}

// Counting stops one past the window in 64 bits, so no limit wraps.
TEST_F(Nesting, TheLargestSampleLimitCountsEveryCall)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Nesting");
    // Readings now advance by 2, so each Start and Stop pair below measures 2 ticks.
    scripted_counter::Reset(0, 2);
    for (int i = 0; i < 1000; ++i) {
        // The limit is the largest 32-bit value, and one more than it would be 0 in 32 bits. The
        // 1000 calls stay far below it, so each is sampled and the average is 2000 / 1000 = 2.
        profiler.Start("Wide", "Window()", "", true, 4294967295u);
        profiler.Stop("Wide", "Window()");
    }
    ASSERT_TRUE(profiler.Shutdown());
    EXPECT_EQ(ReadFileBytes(kLogFileName),
              WithCrLf(std::string(kLogHeader) +
                       "Function: Wide\nLocation: Window()\nTicks: 2 Secs: 0.00200000\n"
                       "Number of times called: 1000\nAvg Ticks: 2 Avg Secs: 0.00200000\n\n"));
    EXPECT_EQ(profiler.Profiles()[0].callCount, 1000u);
}
