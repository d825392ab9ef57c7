#include "profiler/live/LiveWriter.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

#include "profiler/live/ColouredText.h"
#include "profiler/live/ReportOutput.h"
#include "profiler/live/ReportQueue.h"
#include "profiler/timing/Registry.h"

namespace profiler::detail {

namespace {

// Enough for about fifteen hundred reports of short labels.
constexpr std::size_t kDefaultBudget = 256 * 1024;
// An idle writer looks again every millisecond for this many times before it
// sleeps until woken, so that a steady stream of reports costs its threads no
// wake-up call.
constexpr int kIdleLooks = 50;
// At the end of a process that did not shut the profiler down: how long the
// writer may go without writing a report, and how long in all, before the
// rest is left unwritten.
constexpr DWORD kExitStallMs = 500;
constexpr DWORD kExitLimitMs = 3000;
// How long Flush waits for reports when no writer thread runs.
constexpr DWORD kGoneMs = 200;
// Reports written in one go at most, so that Flush and the end see progress.
constexpr std::uint64_t kBatchReports = 64;

std::atomic<std::size_t> requestedBudget{kDefaultBudget};

struct CLiveWriter {
    CLiveWriter() : queue(requestedBudget.load()), wake(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

    CReportQueue queue;
    HANDLE wake;
    std::atomic<std::uint64_t> written{0};
    std::atomic<bool> ending{false};
    std::atomic<bool> failed{false};   // no writer thread could be had
    bool closed = false;               // the process is ending; with the output lock held
    std::atomic<CDebugConsole*> console{nullptr};
    std::atomic<bool> held{false};
    std::atomic<unsigned> delayMs{0};

    std::mutex threadLock;   // starting the thread and the exit's look at it
    HANDLE thread = nullptr;
    bool exitHandled = false;
};

std::atomic<CLiveWriter*> made{nullptr};

// Made on first use and never freed: threads still timing while the process
// ends, and the writer itself, find it whole.
CLiveWriter* Writer()
{
    CLiveWriter* writer = made.load(std::memory_order_acquire);
    if (writer != nullptr)
        return writer;
    static std::mutex making;
    std::lock_guard<std::mutex> hold(making);
    writer = made.load(std::memory_order_acquire);
    if (writer == nullptr) {
        writer = new (std::nothrow) CLiveWriter;
        made.store(writer, std::memory_order_release);
    }
    return writer;
}

// Console reports that follow each other go in one coloured write: the
// console's calls cost the same for one report as for many.
void ShowConsoleText(CLiveWriter& writer, CColouredText& text)
{
    if (text.Size() == 0)
        return;
    std::lock_guard<std::mutex> output(CRegistry::Get().outputLock);
    CDebugConsole* console = writer.console.load(std::memory_order_acquire);
    if (!writer.closed && console != nullptr && console->IsOpen())
        WriteConsoleText(*console, text);
    text.Clear();
}

void ShowInDebugger(CLiveWriter& writer, const CReportReader& report, std::uint64_t droppedBefore)
{
    std::lock_guard<std::mutex> output(CRegistry::Get().outputLock);
    if (!writer.closed)
        WriteToDebugger(report, droppedBefore);
}

// Writes the reports queued now, up to a batch, in order; taken counts them
// as they leave the queue, whatever happens to their writing.
void WriteABatch(CLiveWriter& writer, std::string& report, CColouredText& consoleText, std::uint64_t& taken)
{
    std::uint64_t droppedBefore = 0;
    while (taken < kBatchReports && !writer.held.load(std::memory_order_acquire) &&
           writer.queue.Pop(report, droppedBefore)) {
        ++taken;
        if (const unsigned delay = writer.delayMs.load(std::memory_order_relaxed))
            Sleep(delay);
        const CReportReader reader(report);
        if (reader.Target() == LiveTarget::console) {
            AddToConsoleText(consoleText, reader, droppedBefore);
        } else if (reader.Target() == LiveTarget::debugger) {
            ShowConsoleText(writer, consoleText);
            ShowInDebugger(writer, reader, droppedBefore);
        }
    }
    ShowConsoleText(writer, consoleText);
}

void WriteUntilTheEnd()
{
    CLiveWriter& writer = *made.load(std::memory_order_acquire);
    std::string report;
    CColouredText consoleText;
    int idleLooks = 0;
    for (;;) {
        while (writer.held.load(std::memory_order_acquire))
            Sleep(1);
        std::uint64_t written = 0;
        try {
            WriteABatch(writer, report, consoleText, written);
        } catch (...) {
            // Out of memory for the text: these reports are lost, the next may fare better.
            consoleText.Clear();
        }
        if (written != 0) {
            writer.written.fetch_add(written, std::memory_order_release);
            idleLooks = 0;
            continue;
        }
        if (writer.ending.load() && writer.queue.EndIfEmpty())
            return;
        if (++idleLooks < kIdleLooks) {
            Sleep(1);
            continue;
        }
        // Asleep until a report, a Flush or the end wakes it; an end asked for
        // meanwhile is seen now.
        if (writer.queue.SleepIfEmpty() && !writer.ending.load())
            WaitForSingleObject(writer.wake, INFINITE);
        writer.queue.TakeSleeper();
        idleLooks = 0;
    }
}

// The thread runs the code of the module that carries this copy of the
// profiler: it keeps the module loaded while it runs, so that a DLL unloaded
// meanwhile goes only as the thread ends, on the way out.
DWORD WINAPI WriterMain(void* module)
{
    WriteUntilTheEnd();
    if (module != nullptr)
        FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
    return 0;
}

// A process that ends without Shutdown: the writer may finish what is queued
// while it keeps going, and is then stopped before the console it writes to
// is gone. A writer that the system already stopped (a DLL's end) is not
// waited for.
void AtProcessExit()
{
    CLiveWriter& writer = *made.load(std::memory_order_acquire);
    HANDLE thread = nullptr;
    {
        std::lock_guard<std::mutex> hold(writer.threadLock);
        thread = writer.thread;
    }
    if (thread != nullptr && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
        const std::uint64_t target = writer.queue.Queued();
        const DWORD start = GetTickCount();
        DWORD progressAt = start;
        std::uint64_t seen = writer.written.load(std::memory_order_acquire);
        while (seen < target && GetTickCount() - progressAt < kExitStallMs && GetTickCount() - start < kExitLimitMs) {
            Sleep(1);
            const std::uint64_t now = writer.written.load(std::memory_order_acquire);
            if (now != seen) {
                seen = now;
                progressAt = GetTickCount();
            }
        }
    }
    std::mutex& output = CRegistry::Get().outputLock;
    // A writer stuck in a console that does not take its text is not waited for.
    const DWORD start = GetTickCount();
    while (!output.try_lock()) {
        if (GetTickCount() - start > kExitStallMs)
            return;
        Sleep(1);
    }
    writer.closed = true;
    output.unlock();
}

bool WriterThreadRuns(CLiveWriter& writer)
{
    std::lock_guard<std::mutex> hold(writer.threadLock);
    return writer.thread != nullptr && WaitForSingleObject(writer.thread, 0) == WAIT_TIMEOUT;
}

void StartWriter(CLiveWriter& writer)
{
    std::lock_guard<std::mutex> hold(writer.threadLock);
    if (writer.thread != nullptr)
        CloseHandle(writer.thread);   // it has ended, or is ending
    writer.ending.store(false);
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WriterMain), &module);
    writer.thread = CreateThread(nullptr, 256 * 1024, WriterMain, module, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (writer.thread == nullptr) {
        if (module != nullptr)
            FreeLibrary(module);
        writer.failed.store(true);
        return;
    }
    if (!writer.exitHandled)
        writer.exitHandled = std::atexit(AtProcessExit) == 0;
}

void Hand(CLiveWriter& writer, const CReportQueue::Pushed& pushed)
{
    if (pushed.startWriter)
        StartWriter(writer);
    else if (pushed.wakeWriter)
        SetEvent(writer.wake);
}

}  // namespace

void QueueLiveReport(CDebugConsole& console, std::string_view report)
{
    CLiveWriter* writer = Writer();
    if (writer == nullptr || writer->failed.load(std::memory_order_relaxed))
        return;
    writer->console.store(&console, std::memory_order_release);
    Hand(*writer, writer->queue.Push(report));
}

bool DropIfNoRoomFor(std::size_t reportSize)
{
    CLiveWriter* writer = made.load(std::memory_order_acquire);
    if (writer == nullptr || !writer->queue.LooksFull(reportSize))
        return false;
    writer->queue.CountDropped();
    return true;
}

void FlushLiveReports()
{
    CLiveWriter* writer = made.load(std::memory_order_acquire);
    if (writer == nullptr)
        return;
    const std::uint64_t target = writer->queue.Queued();
    DWORD endedAt = 0;
    while (writer->written.load(std::memory_order_acquire) < target && !writer->failed.load()) {
        if (writer->queue.TakeSleeper())
            SetEvent(writer->wake);
        // A writer the system stopped (a process ending through ExitProcess)
        // writes no more; one that ended on its own is started again by the
        // next report, so only a writer gone for a while is given up on.
        if (!WriterThreadRuns(*writer)) {
            if (endedAt == 0)
                endedAt = GetTickCount() | 1;
            else if (GetTickCount() - endedAt > kGoneMs)
                return;
        } else {
            endedAt = 0;
        }
        Sleep(1);
    }
}

void EndLiveReports(LiveTarget target)
{
    CLiveWriter* writer = made.load(std::memory_order_acquire);
    if (writer == nullptr)
        return;
    if (target != LiveTarget::none)
        Hand(*writer, writer->queue.PushDroppedCount(target));
    FlushLiveReports();
    writer->ending.store(true);
    if (writer->queue.TakeSleeper())
        SetEvent(writer->wake);
}

std::uint64_t LiveReportsDropped()
{
    CLiveWriter* writer = made.load(std::memory_order_acquire);
    return writer != nullptr ? writer->queue.Dropped() : 0;
}

void HoldLiveWriter(bool held)
{
    if (CLiveWriter* writer = Writer())
        writer->held.store(held, std::memory_order_release);
}

void SetLiveWriterDelay(unsigned milliseconds)
{
    if (CLiveWriter* writer = Writer())
        writer->delayMs.store(milliseconds, std::memory_order_relaxed);
}

void SetLiveReportBudget(std::size_t bytes)
{
    requestedBudget.store(bytes);
}

}  // namespace profiler::detail
