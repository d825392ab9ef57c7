// Real threads timing their own regions at once, with the real counter.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "profiler/Profiler.h"
#include "support/ConsoleScreen.h"
#include "support/LogFileName.h"
#include "support/TestFiles.h"

namespace {


using Profile = CProfiler::FUNCTION_PROFILE;

// Names the calling thread with SetThreadDescription, where the system has it.
bool DescribeThisThread(const wchar_t* description)
{
    using SetThreadDescriptionCall = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const auto set = reinterpret_cast<SetThreadDescriptionCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetThreadDescription")));
    return set != nullptr && SUCCEEDED(set(GetCurrentThread(), description));
}

// What one block of a per-call record in the log must look like: its call
// numbers from 1 on, each with a Ticks line. Returns the calls, or -1.
long CheckedPerCallBlock(const std::vector<std::string>& lines, std::size_t& at)
{
    long calls = 0;
    while (at + 1 < lines.size() && lines[at].rfind("Call Number: ", 0) == 0) {
        if (lines[at] != "Call Number: " + std::to_string(calls + 1) || lines[at + 1].rfind("Ticks: ", 0) != 0 ||
            lines[at + 1].find(" Secs: ") == std::string::npos)
            return -1;
        ++calls;
        at += 2;
    }
    return calls;
}

class Threads : public ::testing::Test {
protected:
    void SetUp() override { DetachFromConsole(); }
    CScratchFolder folder;
};

}  // namespace

TEST_F(Threads, EachThreadKeepsItsOwnRecordsAndTheLogListsThemByThread)
{
    constexpr int kCalls = 100000;
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Threads", PROFILE_OUTPUT_LOG);
    profiler.Start("Main", "Test()", "", false, 1);
    profiler.Stop("Main", "Test()");

    // Each thread makes its first record before the next one starts, so the
    // log's order of threads is known; then all time at once.
    std::vector<std::thread> workers;
    std::vector<DWORD> ids(4);
    std::atomic<int> started{0};
    std::atomic<bool> go{false};
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            ids[w] = GetCurrentThreadId();
            if (w == 0)
                profiler.NameThread("Loader");
            if (w == 1)
                DescribeThisThread(L"Mixer");
            profiler.Start("Work", "Loop()", "", false, 1);   // same labels on every thread
            profiler.Stop("Work", "Loop()");
            ++started;
            while (!go)
                Sleep(0);
            for (int i = 1; i < kCalls; ++i) {
                profiler.Start("Work", "Loop()", "", false, 1);
                profiler.Start("Inner", "Loop()", "", true, 1000);
                profiler.Stop("Inner", "Loop()");
                profiler.Stop("Work", "Loop()");
            }
        });
        while (started != w + 1)
            Sleep(1);
    }
    go = true;
    for (std::thread& worker : workers)
        worker.join();   // ended threads keep their records

    const std::vector<CProfiler::THREAD_PROFILES> threads = profiler.ThreadProfiles();
    ASSERT_EQ(threads.size(), 5u);
    EXPECT_TRUE(threads[0].initThread);
    ASSERT_EQ(threads[0].profiles.size(), 1u);
    for (int w = 0; w < 4; ++w) {
        SCOPED_TRACE(w);
        const CProfiler::THREAD_PROFILES& thread = threads[w + 1];
        EXPECT_EQ(thread.threadId, ids[w]);
        ASSERT_EQ(thread.profiles.size(), 2u);
        EXPECT_EQ(thread.profiles[0].callCount, static_cast<std::uint64_t>(kCalls));
        EXPECT_EQ(thread.profiles[0].ticks.size(), static_cast<std::size_t>(kCalls));
        EXPECT_EQ(thread.profiles[1].callCount, 1000u + 1);
        EXPECT_EQ(thread.profiles[1].sampleCount, 999u);
    }
    EXPECT_EQ(threads[1].name, "Loader (" + std::to_string(ids[0]) + ")");
    EXPECT_EQ(threads[3].name, std::to_string(ids[2]));

    ASSERT_TRUE(profiler.Shutdown());
    const std::vector<std::string> lines = TextLines(ReadFileBytes(kLogFileName));
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Build Info: Threads");
    EXPECT_EQ(lines[3], "Function: Main");   // the Init thread's records first, as ever
    std::size_t at = 5;
    EXPECT_EQ(CheckedPerCallBlock(lines, at), 1);
    at += 2;
    for (int w = 0; w < 4; ++w) {
        SCOPED_TRACE(w);
        ASSERT_LT(at + 3, lines.size());
        const std::string id = std::to_string(ids[w]);
        const std::string expectedTitle = w == 0 ? "Loader (" + id + ")" : w == 2 || w == 3 ? id : "";
        if (w == 1) {
            // The system's description, where Wine or Windows keeps one.
            EXPECT_TRUE(lines[at] == "Thread: Mixer (" + id + ")" || lines[at] == "Thread: " + id) << lines[at];
        } else {
            EXPECT_EQ(lines[at], "Thread: " + expectedTitle);
        }
        EXPECT_EQ(lines[at + 1], "");
        EXPECT_EQ(lines[at + 2], "Function: Work");
        at += 4;
        EXPECT_EQ(CheckedPerCallBlock(lines, at), kCalls);
        at += 2;
        EXPECT_EQ(lines[at], "Function: Inner");
        EXPECT_EQ(lines[at + 3], "Number of times called: 1000");
        at += 6;
    }
    EXPECT_EQ(at, lines.size());
}

TEST_F(Threads, ShutdownWhileThreadsTimeWritesWholeRecordsAndALaterOneWritesTheRest)
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Race", PROFILE_OUTPUT_LOG);
    std::atomic<bool> stop{false};
    std::vector<long> calls(4, 0);
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            const std::string function = "Worker" + std::to_string(w);
            // Per-call records up to a size the test can read back; then
            // averaged ones, which do not grow, until the end.
            while (!stop) {
                const bool perCall = calls[w] < 200000;
                if (perCall)
                    profiler.Start(function, "Loop()", "", false, 1);
                profiler.Start("Shared", "Loop()", "", true, 100000);
                profiler.Stop("Shared", "Loop()");
                if (perCall) {
                    profiler.Stop(function, "Loop()");
                    ++calls[w];
                }
            }
        });
    }

    // Logs written while the workers time: each block whole, its calls
    // numbered from 1 without a gap.
    for (int shutdown = 0; shutdown < 5; ++shutdown) {
        Sleep(50);
        profiler.Shutdown();
        const std::vector<std::string> lines = TextLines(ReadFileBytes(kLogFileName));
        int blocks = 0;
        for (std::size_t at = 0; at < lines.size(); ++at) {
            if (lines[at].rfind("Function: Worker", 0) != 0)
                continue;
            at += 2;
            const std::size_t first = at;
            EXPECT_GE(CheckedPerCallBlock(lines, at), 0) << "torn block at line " << first;
            ++blocks;
        }
        EXPECT_EQ(blocks, 4) << "log " << shutdown;
    }
    stop = true;
    for (std::thread& worker : workers)
        worker.join();

    ASSERT_TRUE(profiler.Shutdown());
    const std::vector<std::string> lines = TextLines(ReadFileBytes(kLogFileName));
    for (int w = 0; w < 4; ++w) {
        std::size_t at = 0;
        while (at < lines.size() && lines[at] != "Function: Worker" + std::to_string(w))
            ++at;
        at += 2;
        ASSERT_LT(at, lines.size()) << w;
        EXPECT_EQ(CheckedPerCallBlock(lines, at), calls[w]) << w;
    }
}

TEST_F(Threads, AReportFromAnotherThreadNamesItsThread)
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Console Threads", PROFILE_OUTPUT_CONSOLE);
    DWORD id = 0;
    std::thread worker([&] {
        id = GetCurrentThreadId();
        profiler.NameThread("Loader");
        profiler.Start("Load", "Level()", "", false, 1);
        profiler.Stop("Load", "Level()");
    });
    worker.join();
    profiler.Start("Draw", "Frame()", "", false, 1);
    profiler.Stop("Draw", "Frame()");

    profiler.Flush();
    const std::vector<ConsoleRow> rows = ReadConsoleRows();
    ASSERT_GE(rows.size(), 12u);
    EXPECT_EQ(rows[3].text, "Thread: Loader (" + std::to_string(id) + ")");
    std::vector<WORD> labelThenName(rows[3].text.size(), 7);
    std::fill(labelThenName.begin(), labelThenName.begin() + 8, WORD(8));
    EXPECT_EQ(rows[3].colours, labelThenName);
    EXPECT_EQ(rows[4].text, "Function: Load");
    EXPECT_EQ(rows[8].text, "");
    EXPECT_EQ(rows[9].text, "Function: Draw");   // the Init thread's report has no thread line
    profiler.Shutdown();
}

// Copies taken while a thread times nested regions read its call tree as it
// stood after some Stop: whole nodes, counts that only grow, and records
// whose figures are their nodes'.
TEST_F(Threads, CopiesTakenWhileAThreadTimesReadItsCallTreeWhole)
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Tree Race", PROFILE_OUTPUT_DEBUGGER);
    std::atomic<bool> stop{false};
    std::atomic<DWORD> id{0};
    std::atomic<int> pairs{0};
    // Each copy reads every kept call: past a bound the copies would take
    // longer with every call the worker keeps meanwhile, and a 32-bit
    // process under load would run out of room.
    constexpr int kMostPairs = 2000000;
    std::thread worker([&] {
        id = GetCurrentThreadId();
        while (!stop && pairs < kMostPairs) {
            profiler.Start("Outer", "Loop()", "", true, 1000);
            profiler.Start("Inner", "Outer()", "", false, 1);
            profiler.Stop("Inner", "Outer()");
            profiler.Stop("Outer", "Loop()");
            ++pairs;
        }
    });
    // Stopped and joined on every way out, so that a failed check is told,
    // not lost to std::terminate with the worker still running.
    struct StopWorker {
        std::atomic<bool>& stop;
        std::thread& worker;
        void Now()
        {
            stop = true;
            if (worker.joinable())
                worker.join();
        }
        ~StopWorker() { Now(); }
    } stopWorker{stop, worker};
    while (pairs < 10)
        Sleep(1);
    std::uint64_t outerBefore = 0;
    std::uint64_t innerBefore = 0;
    int seen = 0;
    for (int copy = 0; copy < 300; ++copy) {
        for (const CProfiler::THREAD_PROFILES& thread : profiler.ThreadProfiles()) {
            if (thread.threadId != id)
                continue;
            ++seen;
            ASSERT_EQ(thread.callTree.size(), 2u);
            const CProfiler::CALL_NODE& outer = thread.callTree[0];
            const CProfiler::CALL_NODE& inner = thread.callTree[1];
            ASSERT_EQ(thread.profiles[outer.profile].function, "Outer");
            ASSERT_EQ(thread.profiles[inner.profile].function, "Inner");
            EXPECT_EQ(inner.parent, 0u);
            // Inner closes first: at most one call ahead of Outer.
            EXPECT_GE(inner.calls, outer.calls);
            EXPECT_LE(inner.calls, outer.calls + 1);
            EXPECT_GE(outer.calls, outerBefore);
            EXPECT_GE(inner.calls, innerBefore);
            outerBefore = outer.calls;
            innerBefore = inner.calls;
            EXPECT_GE(outer.selfTicks, 0);
            EXPECT_LE(outer.selfTicks, outer.totalTicks);
            EXPECT_EQ(inner.selfTicks, inner.totalTicks);
            EXPECT_EQ(thread.profiles[outer.profile].accountedCalls, outer.calls);
            EXPECT_EQ(thread.profiles[inner.profile].accountedCalls, inner.calls);
            EXPECT_EQ(thread.profiles[inner.profile].coveredTicks, inner.totalTicks);
        }
    }
    stopWorker.Now();
    EXPECT_EQ(seen, 300);
    profiler.Shutdown();
}

// Regions handed between threads, as a pool's tasks or resumed coroutines
// are: only the thread that started a region stops it, so the other thread's
// Stops change nothing, and readers meanwhile never wait for good.
TEST_F(Threads, RegionsStoppedOnAnotherThreadChangeNothingAndReadersCarryOn)
{
    constexpr int kRegions = 100000;
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Hand-over", 7);   // a mode with no output
    static profiler::detail::CallSite site;
    std::mutex handLock;
    std::vector<CProfiler::OpenRegion> handed;
    std::atomic<bool> done{false};
    std::atomic<DWORD> hopperId{0};
    std::thread hopper([&] {
        hopperId = GetCurrentThreadId();
        for (int i = 0; i < kRegions; ++i) {
            const CProfiler::OpenRegion region = profiler.StartAt(site, "Hop", "Task()", "", false, 1);
            if (i % 2 == 0) {
                profiler.StopAt(region);
            } else {
                std::lock_guard<std::mutex> hold(handLock);
                handed.push_back(region);
            }
        }
        done = true;
    });
    std::thread other([&] {
        for (bool last = false; !last;) {
            last = done;
            std::vector<CProfiler::OpenRegion> taken;
            {
                std::lock_guard<std::mutex> hold(handLock);
                taken.swap(handed);
            }
            for (const CProfiler::OpenRegion& region : taken)
                profiler.StopAt(region);
        }
    });
    long reads = 0;
    std::thread reader([&] {
        while (!done) {
            profiler.ThreadProfiles();
            ++reads;
        }
    });
    hopper.join();
    other.join();
    reader.join();

    const CProfiler::FUNCTION_PROFILE* hop = nullptr;
    const std::vector<CProfiler::THREAD_PROFILES> threads = profiler.ThreadProfiles();
    for (const CProfiler::THREAD_PROFILES& thread : threads) {
        if (thread.threadId == hopperId && thread.profiles.size() == 1)
            hop = &thread.profiles[0];
    }
    ASSERT_NE(hop, nullptr);
    EXPECT_EQ(hop->callCount, static_cast<std::uint64_t>(kRegions / 2));
    EXPECT_EQ(hop->openCalls, static_cast<std::uint64_t>(kRegions / 2));
    ASSERT_EQ(hop->ticks.size(), static_cast<std::size_t>(kRegions / 2));
    EXPECT_GE(*std::min_element(hop->ticks.begin(), hop->ticks.end()), 0);
    EXPECT_GT(reads, 0);
}
