// Live reports written by the profiler's writer thread: whole, in each
// thread's order, counted when they find no room, written out before the
// log and before a mode without a console, and never in the way of a process
// that ends.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "profiler/Profiler.h"
#include "profiler/live/LiveWriter.h"
#include "support/ConsoleScreen.h"
#include "support/LogFileName.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

#include <tlhelp32.h>

namespace {

using Block = std::vector<std::string>;

// The runs of rows with text from the first report on (the header left
// out): one a report, with any line told just before it.
std::vector<Block> ReportBlocks(const std::vector<ConsoleRow>& rows)
{
    std::vector<Block> blocks;
    bool inBlock = false;
    for (const ConsoleRow& row : rows) {
        if (row.text.empty()) {
            inBlock = false;
            continue;
        }
        if (!inBlock) {
            blocks.emplace_back();
            inBlock = true;
        }
        blocks.back().push_back(row.text);
    }
    while (!blocks.empty() && (blocks.front()[0].rfind("Build Info:", 0) == 0 || blocks.front()[0].rfind("---", 0) == 0))
        blocks.erase(blocks.begin());
    return blocks;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.rfind(start, 0) == 0;
}

// Whether rows [at, at + 4) of block are the report of call `call` of the
// region "Step", "Loop()".
::testing::AssertionResult IsStepReport(const Block& block, std::size_t at, long call)
{
    if (block.size() != at + 4 || block[at] != "Function: Step" || block[at + 1] != "Location: Loop()" ||
        block[at + 2] != "Call Number: " + std::to_string(call) || !StartsWith(block[at + 3], "Ticks: ") ||
        block[at + 3].find(" Secs: ") == std::string::npos) {
        std::string text;
        for (const std::string& row : block)
            text += row + " | ";
        return ::testing::AssertionFailure() << "not the report of call " << call << ": " << text;
    }
    return ::testing::AssertionSuccess();
}

void TimeStep(CProfiler& profiler)
{
    profiler.Start("Step", "Loop()", "", false, 1);
    profiler.Stop("Step", "Loop()");
}

// Room for the rows of a few hundred reports.
void MakeTheConsoleTall()
{
    CConsoleOutput output;
    ASSERT_NE(output.handle, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetConsoleScreenBufferSize(output.handle, COORD{80, 3000}));
}

// The calls numbered in order, one block each; returns how many.
long CountInOrder(const std::vector<Block>& blocks, std::size_t& at)
{
    long calls = 0;
    while (at < blocks.size() && IsStepReport(blocks[at], 0, calls + 1)) {
        ++calls;
        ++at;
    }
    return calls;
}

// Threads of this process, as the system lists them.
int ThreadsOfThisProcess()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int threads = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++threads;
    }
    CloseHandle(snapshot);
    return threads;
}

class LiveReports : public ::testing::Test {
protected:
    void SetUp() override { DetachFromConsole(); }
    CProfiler& profiler = CProfiler::GetInstance();
};

}  // namespace

TEST_F(LiveReports, EachThreadsReportsArriveWholeInItsOwnOrderWithItsThreadLine)
{
    constexpr int kThreads = 4;
    constexpr long kReports = 25;
    profiler.Init("Live Threads", PROFILE_OUTPUT_CONSOLE);
    MakeTheConsoleTall();
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    std::vector<DWORD> ids(kThreads);
    for (int w = 0; w < kThreads; ++w) {
        workers.emplace_back([&, w] {
            ids[w] = GetCurrentThreadId();
            profiler.NameThread("Worker" + std::to_string(w));
            while (!go)
                Sleep(0);
            for (long call = 0; call < kReports; ++call)
                TimeStep(profiler);
        });
    }
    go = true;
    for (long call = 0; call < kReports; ++call)
        TimeStep(profiler);
    for (std::thread& worker : workers)
        worker.join();
    profiler.Flush();

    const std::vector<Block> blocks = ReportBlocks(ReadConsoleRows());
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>((kThreads + 1) * kReports));
    std::map<std::string, long> calls;   // by thread line; "" for the Init thread's
    for (const Block& block : blocks) {
        const bool named = StartsWith(block[0], "Thread: ");
        const std::string thread = named ? block[0] : "";
        ASSERT_TRUE(IsStepReport(block, named ? 1 : 0, ++calls[thread]));
    }
    std::map<std::string, long> expected{{"", kReports}};
    for (int w = 0; w < kThreads; ++w)
        expected["Thread: Worker" + std::to_string(w) + " (" + std::to_string(ids[w]) + ")"] = kReports;
    EXPECT_EQ(calls, expected);
}

// No live report, no writer; the first starts it, Shutdown ends it, and it
// times nothing of its own.
TEST_F(LiveReports, TheWriterThreadStartsWithTheFirstReportAndEndsAtShutdown)
{
    const int before = ThreadsOfThisProcess();
    ASSERT_GT(before, 0);
    profiler.Init("Live Writer", PROFILE_OUTPUT_LOG);
    TimeStep(profiler);
    EXPECT_EQ(ThreadsOfThisProcess(), before);

    profiler.Init("Live Writer", PROFILE_OUTPUT_CONSOLE);
    EXPECT_EQ(ThreadsOfThisProcess(), before);
    TimeStep(profiler);
    profiler.Flush();
    EXPECT_EQ(ThreadsOfThisProcess(), before + 1);
    ASSERT_EQ(profiler.ThreadProfiles().size(), 1u);   // the Init thread's table alone

    profiler.Shutdown();
    EXPECT_TRUE(WaitFor([&] { return ThreadsOfThisProcess() == before; }, 10000)) << ThreadsOfThisProcess();

    profiler.Init("Live Writer", PROFILE_OUTPUT_CONSOLE);   // a later report starts another
    TimeStep(profiler);
    profiler.Flush();
    EXPECT_EQ(CountConsoleRows("Call Number: 3"), 1);
    EXPECT_EQ(ThreadsOfThisProcess(), before + 1);
    profiler.Shutdown();
}

// A held writer lets the queue fill: the reports that found no room are
// counted, and the count is one line before the next report that gets
// through, in the console's grey.
TEST_F(LiveReports, ReportsWithoutRoomAreCountedOnOneLineBeforeTheNextThatGetsThrough)
{
    constexpr long kReports = 200;
    profiler::detail::SetLiveReportBudget(2048);
    profiler.Init("Live Drops", PROFILE_OUTPUT_CONSOLE);
    profiler::detail::HoldLiveWriter(true);
    for (long call = 0; call < kReports; ++call)
        TimeStep(profiler);
    profiler::detail::HoldLiveWriter(false);
    profiler.Flush();
    std::size_t at = 0;
    const long shown = CountInOrder(ReportBlocks(ReadConsoleRows()), at);
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, kReports);
    EXPECT_EQ(ReportBlocks(ReadConsoleRows()).size(), static_cast<std::size_t>(shown));   // no count yet
    EXPECT_EQ(profiler::detail::LiveReportsDropped(), static_cast<std::uint64_t>(kReports - shown));

    TimeStep(profiler);
    profiler.Flush();
    const std::vector<ConsoleRow> rows = ReadConsoleRows();
    const std::vector<Block> blocks = ReportBlocks(rows);
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(shown + 1));
    const Block& last = blocks.back();
    const std::string countLine = "Code Profiler: " + std::to_string(kReports - shown) + " reports not shown";
    EXPECT_EQ(last[0], countLine);
    EXPECT_TRUE(IsStepReport(last, 1, kReports + 1));
    for (const ConsoleRow& row : rows) {
        if (row.text == countLine) {
            EXPECT_EQ(row.colours, std::vector<WORD>(countLine.size(), 7));
        }
    }
}

// In a console of the program's own, which stays the program's when the
// profiler lets it go, what is on the screen shows the order of things:
// a slow writer's queued reports, then the count of those that found no
// room, then what Shutdown tells of the log it could not open.
TEST_F(LiveReports, ShutdownWritesEveryQueuedReportAndTheCountBeforeTheLog)
{
    constexpr long kReports = 100;
    CScratchFolder folder;
    ASSERT_TRUE(CreateDirectoryA(kLogFileName, nullptr));
    ASSERT_TRUE(AllocConsole());
    MakeTheConsoleTall();
    profiler::detail::SetLiveReportBudget(2048);
    profiler.Init("Live Shutdown", PROFILE_OUTPUT_CONSOLE_AND_LOG);
    profiler::detail::SetLiveWriterDelay(5);
    profiler::detail::HoldLiveWriter(true);
    for (long call = 0; call < kReports; ++call)
        TimeStep(profiler);
    profiler::detail::HoldLiveWriter(false);
    EXPECT_FALSE(profiler.Shutdown());

    const std::vector<Block> blocks = ReportBlocks(ReadConsoleRows());
    std::size_t at = 0;
    const long shown = CountInOrder(blocks, at);
    ASSERT_GT(shown, 1);
    ASSERT_EQ(at + 1, blocks.size());
    const Block& told = blocks[at];
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told[0], "Code Profiler: " + std::to_string(kReports - shown) + " reports not shown");
    EXPECT_TRUE(StartsWith(told[1], std::string("Code Profiler: the log file \"") + kLogFileName +
                                        "\" could not be opened: "))
        << told[1];
}

TEST_F(LiveReports, ASecondInitIntoAModeWithoutAConsoleWritesWhatWasQueuedFirst)
{
    constexpr long kReports = 30;
    ASSERT_TRUE(AllocConsole());
    MakeTheConsoleTall();
    profiler.Init("Live First", PROFILE_OUTPUT_CONSOLE);
    profiler::detail::SetLiveWriterDelay(5);
    for (long call = 0; call < kReports; ++call)
        TimeStep(profiler);
    profiler.Init("Live Second", PROFILE_OUTPUT_LOG);
    EXPECT_FALSE(profiler.Console().IsOpen());

    const std::vector<Block> blocks = ReportBlocks(ReadConsoleRows());
    std::size_t at = 0;
    EXPECT_EQ(CountInOrder(blocks, at), kReports);
    EXPECT_EQ(at, blocks.size());
}

// A program that returns from WinMain without Shutdown ends, whether its
// writer is held up for good or busy with a long queue, or another thread
// holds its table's lock as it ends (a reader cut off by the process's end).
TEST(LiveReportsAtTheEnd, AProgramThatEndsWithoutShutdownEnds)
{
    for (const char* arguments : {"console held", "console slow", "debugger held", "debugger slow", "table locked"}) {
        SCOPED_TRACE(arguments);
        std::string commandLine = "\"" + ProgramFolder() + "live_exit_fixture.exe\" " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        if (waited != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_EQ(waited, WAIT_OBJECT_0) << "still running after a minute";
        EXPECT_EQ(exitCode, 7u);
    }
}
