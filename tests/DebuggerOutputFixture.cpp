// Run under a debugger by DebuggerOutputTest, with a scripted counter.
// Without arguments: profiles in debugger mode, and exits with 0 when no
// console was opened, 2 otherwise. With "early": a region timed before Init
// and one after, in debugger mode. With "frame-budget": frame budgets of NaN
// and infinities after one of 10 ms. With "unwritable-log": a log whose name is
// taken by a folder; exits with 0 when Shutdown said the log was not written,
// 4 otherwise. With "dropped": more reports than a small queue holds while the
// writer is held up, then Shutdown, which writes the queued ones and the count
// of the rest. With "stopped-elsewhere": two regions started on the main
// thread and stopped on another; exits with 0 when those Stops changed nothing
// and the main thread's own Stop still closes its call, 3 otherwise. With
// "no-spill-folder": more samples than the memory budget holds, with the
// temporary folder missing, and two Shutdowns; exits with 0. With "hot": a
// region of 1,000,001 calls and one of 1,000,000, of a tick each, in log mode
// with the trace on; exits with 0. With "many-sets": frames marked in 66
// named sets, two past the most kept; exits with 0. With "no-memory-for-
// the-run": 100,000 records and every output on, then Shutdown with no
// block of 1 MiB or more to be had, so that the run cannot be read; exits
// with 0 when Shutdown said so and wrote no log. On a fault it
// says on its standard error what it found (not in the debugger output, which
// the tests compare).

#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "profiler/live/LiveWriter.h"
#include "support/ProfilerSession.h"
#include "support/LogFileName.h"
#include "support/TestFiles.h"

namespace {

// Armed, no block of 1 MiB or more is had.
std::atomic<bool> noLargeBlocks{false};

}  // namespace

void* operator new(std::size_t bytes)
{
    if (noLargeBlocks.load(std::memory_order_relaxed) && bytes >= (std::size_t(1) << 20))
        throw std::bad_alloc();
    if (void* block = std::malloc(bytes != 0 ? bytes : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

int ShutDownWithNoMemoryForTheRun()
{
    CScratchFolder folder;
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Debugger Test");
    profiler.WriteSummary(true);
    profiler.WriteTrace(true);
    profiler.WriteReport(true);
    profiler.WriteCapture(true);
    scripted_counter::Reset(0, 1);
    for (int i = 0; i < 100000; ++i) {
        const std::string function = "Region" + std::to_string(i);
        profiler.Start(function, "Many()", "", false, 1);
        profiler.Stop(function, "Many()");
    }
    noLargeBlocks.store(true);
    const bool whole = profiler.Shutdown();
    noLargeBlocks.store(false);
    if (whole || FileExists(kLogFileName)) {
        std::fprintf(stderr, "debugger output fixture: Shutdown with no memory for the run wrote a log\n");
        return 4;
    }
    return 0;
}

int ProfileInDebuggerMode()
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_DEBUGGER, 1000, "Debugger Test");
    TimeCall(profiler, "Alpha", "Setup()", false, 1000, 100, 142, "Made once");
    TimeCall(profiler, "Beta", "Loop()", true, 3, 0, 10);
    TimeCall(profiler, "Beta", "Loop()", true, 3, 20, 27);
    TimeCall(profiler, "Beta", "Loop()", true, 3, 30, 99);
    TimeCall(profiler, "Beta", "Loop()", true, 3, 40, 50);
    TimeCall(profiler, "Gamma", "Tick()", true, 2, 0, 6, "Twice");
    TimeCall(profiler, "Gamma", "Tick()", true, 2, 10, 11);
    TimeCall(profiler, "Alpha", "Setup()", false, 1000, 200, 205);
    profiler.Shutdown();

    const bool profilersConsole = profiler.Console().IsOpen();
    const bool anyConsole = ProcessHasConsole();
    if (!profilersConsole && !anyConsole)
        return 0;
    std::fprintf(stderr, "debugger output fixture: a console was opened in debugger mode (%s)\n",
                 profilersConsole ? "the profiler's console is open" : "the process has a console");
    return 2;
}

int TimeBeforeAndAfterInit()
{
    CProfiler& profiler = CProfiler::GetInstance();
    TimeCall(profiler, "Early", "Boot()", false, 1, 0, 5);
    StartProfiler(PROFILE_OUTPUT_DEBUGGER, 1000, "Debugger Test");
    TimeCall(profiler, "Late", "Run()", false, 1, 10, 12);
    return 0;
}

// Two calls left open: one around the whole run, at the top of the tree,
// and one inside a region that closes over it, with calls after it.
int ShutDownWithRegionsLeftOpen()
{
    CScratchFolder folder;
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Debugger Test");
    profiler.NameThread("Main");
    scripted_counter::Reset(0, 10);
    profiler.Start("Whole", "Main()", "", false, 1);
    profiler.Start("Run", "Main()", "", false, 1);
    profiler.Start("Step", "Run()", "", false, 1);
    profiler.Start("Read", "Step()", "", false, 1);
    profiler.Stop("Read", "Step()");
    profiler.Stop("Run", "Main()");
    profiler.Start("Write", "Main()", "", true, 10);
    profiler.Stop("Write", "Main()");
    const bool whole = profiler.Shutdown();
    // Closed, a later Shutdown names none.
    profiler.Stop("Step", "Run()");
    profiler.Stop("Whole", "Main()");
    return whole && profiler.Shutdown() ? 0 : 5;
}

int ShutDownWithAHotRegion()
{
    CScratchFolder folder;
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Debugger Test");
    profiler.WriteTrace(true);
    profiler.NameThread("Main");
    scripted_counter::Reset(0, 1);
    for (int call = 0; call < 1000001; ++call) {
        profiler.Start("Hot", "Loop()", "", false, 1);
        profiler.Stop("Hot", "Loop()");
    }
    for (int call = 0; call < 1000000; ++call) {
        profiler.Start("Warm", "Loop()", "", false, 1);
        profiler.Stop("Warm", "Loop()");
    }
    return profiler.Shutdown() ? 0 : 5;
}

int MarkMoreSetsThanAreKept()
{
    CScratchFolder folder;
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Debugger Test");
    for (int set = 0; set < 66; ++set) {
        const std::string name = "Set " + std::to_string(set);
        profiler.MarkFrame(name);
        profiler.MarkFrame(name);
    }
    return profiler.Shutdown() ? 0 : 5;
}

// Budgets that are no number of milliseconds, refused after one that is.
int RefuseFrameBudgets()
{
    CScratchFolder folder;
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_DEBUGGER, 1000, "Debugger Test");
    profiler.SetFrameBudget(10);
    profiler.SetFrameBudget(std::nan(""));
    profiler.SetFrameBudget(INFINITY);
    profiler.SetFrameBudget(-INFINITY);
    return profiler.Shutdown() ? 0 : 5;
}

int ShutDownWithAnUnwritableLog()
{
    CScratchFolder folder;
    CreateDirectoryA(kLogFileName, nullptr);
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Debugger Test");
    TimeCall(profiler, "Any", "A()", false, 1, 0, 5);
    if (!profiler.Shutdown())
        return 0;
    std::fprintf(stderr, "debugger output fixture: Shutdown said the log was written, though a folder has its name\n");
    return 4;
}

int DropReportsThenShutDown()
{
    profiler::detail::SetLiveReportBudget(2048);
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_DEBUGGER, 1000, "Debugger Test");
    profiler::detail::HoldLiveWriter(true);
    for (int call = 0; call < 100; ++call)
        TimeCall(profiler, "Step", "Loop()", false, 1, 0, 5);
    profiler::detail::HoldLiveWriter(false);
    profiler.Shutdown();
    return 0;
}

int StopOnAnotherThread()
{
    CProfiler& profiler = StartProfiler(7, 1000, "Debugger Test");   // a mode with no output
    scripted_counter::Reset(0, 5);
    profiler.NameThread("Main");
    static profiler::detail::CallSite task;
    static profiler::detail::CallSite again;
    const CProfiler::OpenRegion first = profiler.StartAt(task, "Moved", "Task()", "", false, 1);
    const CProfiler::OpenRegion second = profiler.StartAt(again, "Moved", "Again()", "", false, 1);
    const auto before = profiler.Profiles();
    std::thread([&] {
        profiler.NameThread("Pool");
        profiler.StopAt(first);
        profiler.StopAt(second);
    }).join();
    const auto after = profiler.Profiles();
    bool unchanged = after.size() == 2;
    for (std::size_t i = 0; unchanged && i < after.size(); ++i)
        unchanged = after[i].callCount == before[i].callCount && after[i].ticks == before[i].ticks;
    profiler.StopAt(second);
    const auto closed = profiler.Profiles();
    return unchanged && closed[1].ticks.back() == 15 ? 0 : 3;
}

// A region started by labels and stopped by labels on another thread, which
// has a record of the same labels of its own, with no call open: told once.
int StopByLabelsOnAnotherThread()
{
    CProfiler& profiler = StartProfiler(7, 1000, "Debugger Test");   // a mode with no output
    scripted_counter::Reset(0, 5);
    profiler.NameThread("Main");
    profiler.Start("Moved", "Labels()", "", false, 1);
    std::thread([&] {
        profiler.NameThread("Pool");
        profiler.Stop("Moved", "Labels()");   // no record of its own yet
        profiler.Start("Moved", "Labels()", "", false, 1);
        profiler.Stop("Moved", "Labels()");
        profiler.Stop("Moved", "Labels()");   // its own record, no call open
    }).join();
    const auto open = profiler.Profiles();
    profiler.Stop("Moved", "Labels()");
    const auto closed = profiler.Profiles();
    return open.size() == 1 && open[0].openCalls == 1 && closed[0].callCount == 1 ? 0 : 3;
}

int SpillWithNoFolder()
{
    CScratchFolder folder;
    const std::string missing = folder.Path() + "\\no such folder";
    SetEnvironmentVariableA("TMP", missing.c_str());
    SetEnvironmentVariableA("TEMP", missing.c_str());
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Debugger Test");
    profiler.SetMemoryBudget(64 * 1024);
    for (int i = 0; i < 100000; ++i)
        TimeCall(profiler, "Long", "Run()", false, 1, 0, 3);
    profiler.Shutdown();
    profiler.Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "frame-budget") == 0)
        return RefuseFrameBudgets();
    if (argc > 1 && std::strcmp(argv[1], "early") == 0)
        return TimeBeforeAndAfterInit();
    if (argc > 1 && std::strcmp(argv[1], "dropped") == 0)
        return DropReportsThenShutDown();
    if (argc > 1 && std::strcmp(argv[1], "many-sets") == 0)
        return MarkMoreSetsThanAreKept();
    if (argc > 1 && std::strcmp(argv[1], "no-memory-for-the-run") == 0)
        return ShutDownWithNoMemoryForTheRun();
    if (argc > 1 && std::strcmp(argv[1], "left-open") == 0)
        return ShutDownWithRegionsLeftOpen();
    if (argc > 1 && std::strcmp(argv[1], "hot") == 0)
        return ShutDownWithAHotRegion();
    if (argc > 1 && std::strcmp(argv[1], "unwritable-log") == 0)
        return ShutDownWithAnUnwritableLog();
    if (argc > 1 && std::strcmp(argv[1], "no-spill-folder") == 0)
        return SpillWithNoFolder();
    if (argc > 1 && std::strcmp(argv[1], "stopped-elsewhere") == 0)
        return StopOnAnotherThread();
    if (argc > 1 && std::strcmp(argv[1], "stopped-elsewhere-by-labels") == 0)
        return StopByLabelsOnAnotherThread();
    return ProfileInDebuggerMode();
}
