// Calls still open at Shutdown, on the Init thread and on another alike:
// in no figure of any output, told by the log and the summary, and written
// as finished by a later Shutdown once they have closed.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/LogFileName.h"
#include "support/ProfilerSession.h"
#include "support/TestFiles.h"
#include "support/TextPattern.h"

using nlohmann::json;

namespace {

// Runs one scripted session of nested, recursive and cross-thread regions, calls Shutdown twice
// and reads the output files back after each. The first Shutdown comes while three calls are
// running, the second after each of them has been stopped, so the two sets of files differ only by
// what closing those calls adds. Two helpers reduce the summary to one row's cells and the trace
// to a sorted list of names, which the test compares as plain lists.
const char* const kSummaryName = "Code Profiler Summary.txt";
const char* const kTraceName = "Code Profiler Trace.json";

class OpenCalls : public ::testing::Test {
protected:
    // Built before the test body and destroyed after it, so it lasts through both Shutdowns and
    // all the reads between them.
    CScratchFolder folder;
};

// The summary row of a function, its cells apart.
std::vector<std::string> SummaryCells(const std::string& function)
{
    for (const std::string& line : TextLines(ReadFileBytes(kSummaryName))) {
        // Two spaces on both sides make this match a whole cell, not part of a longer name; the
        // first matching line wins.
        if (line.find("  " + function + "  ") == std::string::npos)
            continue;
        std::vector<std::string> cells;
        std::string cell;
        for (std::size_t at = 0; at <= line.size(); ++at) {
            // Only two or more spaces, or the line's end, close a cell. A single space stays
            // inside it, so "0 +1 open" and "0 ns" each come out as one cell.
            const bool gap = at == line.size() || (line[at] == ' ' && at + 1 < line.size() && line[at + 1] == ' ');
            if (gap) {
                if (!cell.empty())
                    cells.push_back(cell);
                cell.clear();
                // Stops on the gap's last space; the loop's own step then lands on the next cell's
                // first character.
                while (at + 1 < line.size() && line[at + 1] == ' ')
                    ++at;
            } else {
                cell += line[at];
            }
        }
        return cells;
    }
    // With no such row the list is empty, and a caller's at(4) throws, which fails the test.
    return {};
}

std::vector<std::string> TraceCallNames()
{
    std::vector<std::string> names;
    const json trace = json::parse(ReadFileBytes(kTraceName));
    for (const json& event : trace.at("traceEvents")) {
        // "X" marks a complete event, one with a start and a duration; events of other kinds are
        // passed over.
        if (event.at("ph") == "X")
            names.push_back(event.at("name"));
    }
    // Sorted so that the comparison does not depend on the order of writing; repeated names are
    // kept.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(OpenCalls, AreInNoFigureOnAnyThreadAndALaterShutdownWritesThemFinished)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Open");
    profiler.WriteSummary(true);
    profiler.WriteTrace(true);
    profiler.NameThread("Main");
    // Readings begin at 100 and go up by 10, so a Stop that directly follows its Start gives 10
    // ticks, as for Inner and the inner Window call.
    scripted_counter::Reset(100, 10);
    profiler.Start("Outer", "Run()", "", false, 1);
    profiler.Start("Inner", "Step()", "", false, 1);
    profiler.Stop("Inner", "Step()");
    profiler.Start("Window", "Loop()", "", true, 10);
    // A second call of the same record inside the first. The single Stop closes this inner one,
    // which leaves Window with one closed and one open call.
    profiler.Start("Window", "Loop()", "", true, 10);
    profiler.Stop("Window", "Loop()");

    std::atomic<int> step{0};
    std::atomic<DWORD> workerId{0};
    std::thread worker([&] {
        workerId = GetCurrentThreadId();
        profiler.NameThread("Worker");
        profiler.Start("Held", "Task()", "", false, 1);
        step = 1;
        // Keeps Held open on a live thread until the first set of files has been checked.
        while (step != 2)
            Sleep(1);
        profiler.Stop("Held", "Task()");
    });
    // The worker stores its id and starts Held before it sets step to 1, so both are in place once
    // this loop ends.
    while (step != 1)
        Sleep(1);

    ASSERT_TRUE(profiler.Shutdown());
    const std::string workerTitle = "Worker (" + std::to_string(workerId) + ")";
    // Outer and Held have no closed call, so they get the open count and no ticks line. The Init
    // thread's records come first without a heading; the worker's follow under its title.
    EXPECT_TRUE(MatchesPattern(ReadFileBytes(kLogFileName),
                               WithCrLf("Build Info: Open\n"
                                        "----------------------------------------------------------------------------\n\n"
                                        "Function: Outer\nLocation: Run()\nCalls still open: 1\n\n\n"
                                        "Function: Inner\nLocation: Step()\nCall Number: 1\nTicks: 10 Secs: {secs}\n\n\n"
                                        "Function: Window\nLocation: Loop()\nTicks: 10 Secs: {secs}\n"
                                        "Number of times called: 1\nAvg Ticks: 10 Avg Secs: {secs}\n"
                                        "Calls still open: 1\n\n"
                                        "Thread: " + workerTitle + "\n\n"
                                        "Function: Held\nLocation: Task()\nCalls still open: 1\n\n\n")))
        << ReadFileBytes(kLogFileName);

    EXPECT_EQ(SummaryCells("Outer"), (std::vector<std::string>{"Main (" + std::to_string(GetCurrentThreadId()) + ")", "Outer", "Run()", "per-call", "0 +1 open", "0",
                                                                "0 ns", "0.00 %", "0 ns", "0.00 %", "0 ns", "0 ns", "-", "-",
                                                                "0 ns"}));
    EXPECT_EQ(SummaryCells("Held").at(4), "0 +1 open");
    EXPECT_EQ(SummaryCells("Window").at(4), "1 +1 open");
    // The 3 are Outer, the outer Window call and Held, added up over both threads.
    EXPECT_NE(ReadFileBytes(kSummaryName).find(WithCrLf("\n+N open: 3 calls still running at the run's end (open, or ending after "
                                                         "it), left out of every figure\n")),
              std::string::npos);
    EXPECT_EQ(TraceCallNames(), (std::vector<std::string>{"Inner", "Window"})) << ReadFileBytes(kTraceName);

    step = 2;
    // Joining first makes sure that Held is closed before the second Shutdown reads the records.
    worker.join();
    profiler.Stop("Window", "Loop()");
    profiler.Stop("Outer", "Run()");
    ASSERT_TRUE(profiler.Shutdown());
    const std::string log = ReadFileBytes(kLogFileName);
    // Also shows that the second log replaces the first, whose text held these words.
    EXPECT_EQ(log.find("Calls still open"), std::string::npos) << log;
    EXPECT_NE(log.find("Function: Outer\r\nLocation: Run()\r\nCall Number: 1\r\nTicks: "), std::string::npos) << log;
    EXPECT_NE(log.find("Function: Held\r\nLocation: Task()\r\nCall Number: 1\r\nTicks: "), std::string::npos) << log;
    EXPECT_EQ(SummaryCells("Outer").at(4), "1");
    EXPECT_EQ(SummaryCells("Window").at(4), "2");
    // Window is there once although it now has 2 calls: the averaged record gives one event, not
    // one per call.
    EXPECT_EQ(TraceCallNames(), (std::vector<std::string>{"Held", "Inner", "Outer", "Window"}));
    EXPECT_EQ(ReadFileBytes(kSummaryName).find("+N open"), std::string::npos);
}
