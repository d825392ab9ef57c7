// A program that times as a hostile one would: thousands of threads that
// end with calls open, spill under a small budget or average, while another
// thread copies the figures and Shutdown runs; folded tables timed again
// deeper than the tree and past the budget; fibers that share one stack of
// open calls. Every figure is checked against what each thread did.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "profiler/Profiler.h"
#include "profiler/timing/Registry.h"
#include "support/ProfilerSession.h"
#include "support/TestFiles.h"
#include "support/ThreadFigures.h"

using profiler::detail::CRegistry;

namespace {

const CProfiler::FUNCTION_PROFILE* ProfileOf(const CProfiler::THREAD_PROFILES& thread, const std::string& function)
{
    for (const CProfiler::FUNCTION_PROFILE& profile : thread.profiles) {
        if (profile.function == function)
            return &profile;
    }
    return nullptr;
}

// What the pool's thread number `which` times, and what it leaves open.
struct PoolShape {
    std::uint64_t work;
    bool leavesOpen;
    bool overlapsAcrossItsEnd;
    std::uint64_t spills;
};

PoolShape ShapeOf(int which)
{
    return PoolShape{static_cast<std::uint64_t>(which % 5 + 1), which % 3 == 0, which % 7 == 0,
                     which % 97 == 0 ? 6000u : 0u};
}

void TimePoolShape(CProfiler& profiler, const PoolShape& shape)
{
    for (std::uint64_t i = 0; i < shape.work; ++i) {
        PROFILE_SCOPE("Work", "Pool()", "");
    }
    for (int i = 0; i < 7; ++i) {
        profiler.Start("Average", "Pool()", "", true, 3);
        profiler.Stop("Average", "Pool()");
    }
    for (std::uint64_t i = 0; i < shape.spills; ++i) {
        profiler.Start("Spill", "Pool()", "", false, 1);
        profiler.Stop("Spill", "Pool()");
    }
    if (shape.overlapsAcrossItsEnd) {
        profiler.Start("A", "Overlap()", "", false, 1);
        profiler.Start("B", "Overlap()", "", false, 1);
        profiler.Stop("A", "Overlap()");   // B stays open as the thread ends
    }
    if (shape.leavesOpen)
        profiler.Start("Open", "Pool()", "", false, 1);
}

// The pool's thread number `which` names itself so: the system reuses an
// ended thread's id.
std::string PoolThreadName(int which)
{
    return "Pool " + std::to_string(which);
}

// Each thread's figures against what it timed.
int CountMismatches(const std::vector<CProfiler::THREAD_PROFILES>& threads, int count)
{
    int mismatches = 0;
    for (int which = 0; which < count; ++which) {
        const PoolShape shape = ShapeOf(which);
        const CProfiler::THREAD_PROFILES* thread = ThreadNamed(threads, PoolThreadName(which));
        if (thread == nullptr) {
            ++mismatches;
            continue;
        }
        const CProfiler::FUNCTION_PROFILE* work = ProfileOf(*thread, "Work");
        const CProfiler::FUNCTION_PROFILE* average = ProfileOf(*thread, "Average");
        const CProfiler::FUNCTION_PROFILE* spill = ProfileOf(*thread, "Spill");
        const CProfiler::FUNCTION_PROFILE* open = ProfileOf(*thread, "Open");
        const CProfiler::FUNCTION_PROFILE* b = ProfileOf(*thread, "B");
        const bool good =
            work != nullptr && work->callCount == shape.work && work->ticks.size() == shape.work &&
            work->openCalls == 0 && average != nullptr && average->callCount == 4 && average->sampleCount == 2 &&
            (shape.spills == 0 ? spill == nullptr
                               : spill != nullptr && spill->callCount == shape.spills &&
                                     spill->ticks.size() + spill->droppedSamples == shape.spills) &&
            (shape.leavesOpen ? open != nullptr && open->openCalls == 1 && open->callCount == 0 : open == nullptr) &&
            (shape.overlapsAcrossItsEnd ? b != nullptr && b->openCalls == 1 && ProfileOf(*thread, "A")->callCount == 1
                                        : b == nullptr);
        if (!good) {
            ADD_FAILURE() << "thread " << which << ":\n" << FiguresText(*thread).substr(0, 2000);
            ++mismatches;
        }
    }
    return mismatches;
}

}  // namespace

class HostileTiming : public ::testing::Test {
protected:
    CScratchFolder folder;
};

// A pool that makes and ends threads by the thousand while another thread
// copies the figures, then Shutdown, then a second Init and Shutdown.
TEST_F(HostileTiming, APoolOfEndingThreadsReadAsTheyTimed)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    profiler.WriteSummary(true);
    profiler.SetMemoryBudget(64 * 1024);
    scripted_counter::Reset(100, 3);
    constexpr int kThreads = 1500;
    constexpr int kAtOnce = 12;
    std::atomic<bool> done{false};
    std::atomic<int> readings{0};
    std::thread reader([&] {
        while (!done) {
            const std::vector<CProfiler::THREAD_PROFILES> threads = profiler.ThreadProfiles();
            const std::vector<CProfiler::FUNCTION_PROFILE> profiles = profiler.Profiles();
            ++readings;
        }
    });
    const auto started = std::chrono::steady_clock::now();
    for (int first = 0; first < kThreads; first += kAtOnce) {
        std::vector<std::thread> batch;
        for (int which = first; which < first + kAtOnce && which < kThreads; ++which) {
            batch.emplace_back([&, which] {
                profiler.NameThread(PoolThreadName(which));
                TimePoolShape(profiler, ShapeOf(which));
            });
        }
        for (std::thread& thread : batch)
            thread.join();
        ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(3));
    }
    EXPECT_TRUE(profiler.Shutdown());
    done = true;
    reader.join();
    EXPECT_GT(readings.load(), 0);
    EXPECT_EQ(CountMismatches(profiler.ThreadProfiles(), kThreads), 0);
    const std::string log = ReadFileBytes("Code Profiler Log.txt");
    EXPECT_NE(log.find("Calls still open: 1"), std::string::npos);

    profiler.Init("Test Build Again", PROFILE_OUTPUT_LOG);
    EXPECT_TRUE(profiler.Shutdown());
    EXPECT_NE(ReadFileBytes("Code Profiler Log.txt").find("Test Build Again"), std::string::npos);
    EXPECT_EQ(CountMismatches(profiler.ThreadProfiles(), kThreads), 0);
}

// Shutdown while threads time and end: each Shutdown returns, and the
// threads' figures are whole afterwards.
TEST_F(HostileTiming, ShutdownWhileThreadsTimeAndEnd)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    profiler.WriteSummary(true);
    profiler.WriteTrace(true);
    profiler.WriteReport(true);
    profiler.SetMemoryBudget(64 * 1024);
    scripted_counter::Reset(100, 3);
    constexpr int kThreads = 300;
    std::atomic<bool> stop{false};
    std::thread maker([&] {
        for (int first = 0; first < kThreads; first += 10) {
            std::vector<std::thread> batch;
            for (int which = first; which < first + 10; ++which) {
                batch.emplace_back([&, which] {
                    profiler.NameThread(PoolThreadName(which));
                    TimePoolShape(profiler, ShapeOf(which));
                });
            }
            for (std::thread& thread : batch)
                thread.join();
        }
        stop = true;
    });
    int shutdowns = 0;
    while (!stop) {
        EXPECT_TRUE(profiler.Shutdown());
        profiler.Init("Test Build", PROFILE_OUTPUT_LOG);
        ++shutdowns;
    }
    maker.join();
    EXPECT_TRUE(profiler.Shutdown());
    EXPECT_GT(shutdowns, 0);
    EXPECT_EQ(CountMismatches(profiler.ThreadProfiles(), kThreads), 0);
}

// A table folded and timed again, deeper than the tree keeps and past the
// budget, reads as that of a thread that never folded.
TEST_F(HostileTiming, AFoldedTableTimedDeeperAndPastTheBudgetReadsAsNeverFolded)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    profiler.SetMemoryBudget(64 * 1024);
    std::string figures[2];
    for (int giveBack = 0; giveBack < 2; ++giveBack) {
        std::thread([&] {
            scripted_counter::Reset(100, 7);
            TimePoolShape(profiler, PoolShape{3, false, false, 3000});
            if (giveBack == 1)
                CRegistry::ThisThread()->CompactAsThreadEnds();
            std::vector<std::string> functions;
            for (int depth = 0; depth < 100; ++depth) {
                functions.push_back("Deep" + std::to_string(depth % 7));
                profiler.Start(functions.back(), "Nest()", "", depth % 2 == 0, 4);
            }
            for (int i = 0; i < 20000; ++i) {
                profiler.Start("Spill", "Pool()", "", false, 1);
                profiler.Stop("Spill", "Pool()");
            }
            for (int depth = 99; depth >= 0; --depth)
                profiler.Stop(functions[static_cast<std::size_t>(depth)], "Nest()");
            if (giveBack == 1)
                CRegistry::ThisThread()->CompactAsThreadEnds();
            TimePoolShape(profiler, PoolShape{2, true, true, 100});
            figures[giveBack] = FiguresText(*ThreadOf(profiler.ThreadProfiles(), GetCurrentThreadId()));
        }).join();
    }
    EXPECT_GT(figures[0].size(), 1000u);
    EXPECT_EQ(figures[1], figures[0]);
}

namespace {

struct Fibers {
    CProfiler* profiler;
    void* main;
    void* other[3];
    int turns;
};

Fibers* fibers = nullptr;

// Each fiber starts its own region and the next fiber's, and stops the
// one the fiber before it started: calls that overlap on one stack.
void WINAPI TimeOnFiber(void* given)
{
    const int which = static_cast<int>(reinterpret_cast<std::intptr_t>(given));
    const std::string own = "Fiber" + std::to_string(which);
    const std::string before = "Fiber" + std::to_string((which + 2) % 3);
    for (int turn = 0; turn < fibers->turns; ++turn) {
        fibers->profiler->Start(own, "Fiber()", "", which == 1, 5);
        {
            PROFILE_SCOPE("Scoped", "Fiber()", "");
            SwitchToFiber(fibers->other[(which + 1) % 3]);
        }
        fibers->profiler->Stop(before, "Fiber()");
    }
    SwitchToFiber(fibers->main);
}

}  // namespace

// Fibers of one thread, each timing regions the others stop; they are
// deleted as the thread runs on, and the thread ends.
TEST_F(HostileTiming, FibersOfOneThreadShareItsCalls)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    scripted_counter::Reset(100, 7);
    DWORD id = 0;
    std::thread([&] {
        id = GetCurrentThreadId();
        Fibers shared{&profiler, ConvertThreadToFiber(nullptr), {}, 50};
        ASSERT_NE(shared.main, nullptr);
        fibers = &shared;
        for (int which = 0; which < 3; ++which)
            shared.other[which] = CreateFiber(0, &TimeOnFiber, reinterpret_cast<void*>(static_cast<std::intptr_t>(which)));
        SwitchToFiber(shared.other[0]);
        for (int which = 0; which < 3; ++which)
            DeleteFiber(shared.other[which]);
        profiler.Start("After", "Fibers()", "", false, 1);
        profiler.Stop("After", "Fibers()");
        ConvertFiberToThread();
    }).join();
    const std::vector<CProfiler::THREAD_PROFILES> threads = profiler.ThreadProfiles();
    const CProfiler::THREAD_PROFILES* thread = ThreadOf(threads, id);
    ASSERT_NE(thread, nullptr);
    std::uint64_t closed = 0;
    std::uint64_t open = 0;
    for (const CProfiler::FUNCTION_PROFILE& profile : thread->profiles) {
        closed += profile.function.rfind("Fiber", 0) == 0 ? profile.callCount : 0;
        open += profile.openCalls;
        EXPECT_GE(profile.selfTicks, 0);
        // With a call still open around them, closed inner calls hold self
        // time and no covered time yet.
        if (profile.openCalls == 0) {
            EXPECT_LE(profile.selfTicks, profile.coveredTicks);
        }
    }
    EXPECT_EQ(ProfileOf(*thread, "After")->callCount, 1u);
    EXPECT_GT(closed, 100u);
    EXPECT_TRUE(profiler.Shutdown());
}

// A region stopped on another thread, by its scope's region and by its
// labels, while the thread that started it ends: nothing changes, the call
// stays open on the ended thread, and the stopping thread makes no record.
TEST_F(HostileTiming, ARegionStoppedElsewhereAsItsThreadEndsStaysOpen)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    scripted_counter::Reset(100, 7);
    static profiler::detail::CallSite site;
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> started{false};
        CProfiler::OpenRegion region;
        DWORD owner = 0;
        std::thread starting([&] {
            owner = GetCurrentThreadId();
            region = profiler.StartAt(site, "Moved", "Task()", "", false, 1);
            profiler.Start("Moved", "Task()", "", false, 1);
            profiler.Stop("Moved", "Task()");   // the inner call; the scope's stays open
            started = true;
        });
        while (!started)
            std::this_thread::yield();
        DWORD stopper = 0;
        std::thread stopping([&] {
            stopper = GetCurrentThreadId();
            profiler.Start("Own", "Stopper()", "", false, 1);
            profiler.StopAt(region);
            profiler.Stop("Moved", "Task()");
            profiler.Stop("Own", "Stopper()");
        });
        starting.join();
        stopping.join();
        const std::vector<CProfiler::THREAD_PROFILES> threads = profiler.ThreadProfiles();
        const CProfiler::FUNCTION_PROFILE* moved = ProfileOf(*ThreadOf(threads, owner), "Moved");
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->callCount, 1u);
        EXPECT_EQ(moved->openCalls, 1u);
        EXPECT_EQ(ProfileOf(*ThreadOf(threads, stopper), "Moved"), nullptr);
        EXPECT_EQ(ProfileOf(*ThreadOf(threads, stopper), "Own")->callCount, 1u);
    }
    EXPECT_TRUE(profiler.Shutdown());
    EXPECT_NE(ReadFileBytes("Code Profiler Log.txt").find("Calls still open: 1"), std::string::npos);
}
