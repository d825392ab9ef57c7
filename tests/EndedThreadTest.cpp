// A thread's table as its thread ends: its records and call tree fold into
// the compact forms readers read, and every output is the one written from
// the live records just before the end, byte for byte. Should the thread
// time on (a fiber's end), it times on as if nothing had been folded.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "profiler/run/LiveRun.h"
#include "profiler/Profiler.h"
#include "profiler/output/LogFile.h"
#include "profiler/output/OutputNames.h"
#include "profiler/output/ReportPageFile.h"
#include "profiler/output/SummaryFile.h"
#include "profiler/output/SummaryRows.h"
#include "profiler/output/TraceFile.h"
#include "profiler/capture/CaptureFile.h"
#include "profiler/timing/Registry.h"
#include "profiler/timing/SampleStore.h"
#include "support/ProfilerSession.h"
#include "support/TestFiles.h"
#include "support/ThreadFigures.h"
#include "support/ToldFailures.h"

using profiler::detail::CRegistry;
using profiler::detail::CThreadTable;

namespace {

// Every file Shutdown writes, written now from the live tables, as name and bytes.
std::vector<std::pair<std::string, std::string>> EveryOutput()
{
    profiler::detail::RunFacts facts;
    facts.buildInfo = "Build Info: Ended Test";
    facts.clock = "scripted";
    facts.frequency = 1000;
    facts.initTicks = 0;
    facts.endTicks = 1000000;
    facts.processId = 7;
    facts.date = "2026-01-02 03:04:05";
    const profiler::detail::CLiveRun run(facts);
    CToldFailures teller;
    EXPECT_TRUE(profiler::detail::WriteLogFile(run, teller, profiler::detail::kLogFileName));
    const profiler::detail::SummaryTable table = profiler::detail::CollectSummary(run, true);
    profiler::detail::WriteSummaryFiles(run.Facts(), table, teller, profiler::detail::kSummaryFileName,
                                        profiler::detail::kSummaryCsvFileName);
    profiler::detail::WriteReportFile(run, table, teller, profiler::detail::kReportFileName);
    profiler::detail::WriteTraceFile(run, teller, profiler::detail::kTraceFileName);
    profiler::detail::WriteCaptureFile(run, teller, profiler::detail::kCaptureFileName);
    EXPECT_TRUE(teller.told.empty());
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name :
         {profiler::detail::kLogFileName, profiler::detail::kSummaryFileName, profiler::detail::kSummaryCsvFileName,
          profiler::detail::kReportFileName, profiler::detail::kTraceFileName, profiler::detail::kCaptureFileName})
        files.emplace_back(name, ReadFileBytes(name));
    return files;
}

// A thread's figures as read now; empty for a thread with no records.
std::string FiguresText(DWORD id)
{
    const std::vector<CProfiler::THREAD_PROFILES> threads = CProfiler::GetInstance().ThreadProfiles();
    const CProfiler::THREAD_PROFILES* thread = ThreadOf(threads, id);
    return thread != nullptr ? FiguresText(*thread) : std::string();
}

CThreadTable* TableOf(DWORD id)
{
    for (CThreadTable* table : CRegistry::Get().TablesInLogOrder()) {
        if (table->threadId == id)
            return table;
    }
    return nullptr;
}

// The records each shape makes.
constexpr std::size_t kShapeRecords = 11;

// How many of a table's records are folded, and how many there are.
std::pair<std::size_t, std::size_t> FoldedOf(CThreadTable& table)
{
    std::lock_guard<std::mutex> hold(table.lock);
    std::size_t folded = 0;
    for (const profiler::detail::CRecordRef record : table.Records())
        folded += record.Ended() != nullptr;
    return {folded, table.Records().size()};
}

void Nest(CProfiler& profiler, int depth)
{
    const std::string function = "Deep" + std::to_string(depth % 5);
    profiler.Start(function, "Nest()", "", false, 1);
    if (depth > 0)
        Nest(profiler, depth - 1);
    profiler.Stop(function, "Nest()");
}

void Recurse(CProfiler& profiler, int depth)
{
    profiler.Start("Recurse", "Self()", "", false, 1);
    if (depth > 0)
        Recurse(profiler, depth - 1);
    profiler.Stop("Recurse", "Self()");
}

// Every shape a record and a node take: per-call and averaged records,
// fixed labels and computed ones, notes, regions that overlap, recursion,
// calls past the tree's depth, and a region timed again after the window.
void TimeEveryShape(CProfiler& profiler)
{
    for (int i = 0; i < 40; ++i) {
        profiler.Start("Load", "Pool()", "disk", false, 1);
        profiler.Stop("Load", "Pool()");
    }
    for (int i = 0; i < 9; ++i) {
        profiler.Start("Average", "Pool()", "", true, 5);
        profiler.Stop("Average", "Pool()");
    }
    const std::string computed = "Computed " + std::to_string(GetCurrentThreadId() % 1);
    profiler.Start(computed, std::string("Here()"), "", false, 1);
    profiler.Start("A", "Overlap()", "", false, 1);
    profiler.Start("B", "Overlap()", "", false, 1);
    profiler.Stop("A", "Overlap()");
    profiler.Stop("B", "Overlap()");
    profiler.Stop(computed, std::string("Here()"));
    Recurse(profiler, 4);
    Nest(profiler, 70);
}

// More calls of one record than a record folds with, each under an outer call.
void TimeMany(CProfiler& profiler)
{
    profiler.Start("Outer", "Many()", "", false, 1);
    for (int i = 0; i < 4100; ++i) {
        profiler.Start("Many", "Many()", "", false, 1);
        profiler.Stop("Many", "Many()");
    }
    profiler.Stop("Outer", "Many()");
}

}  // namespace

struct FiberWork {
    CProfiler* profiler;
    void* thread;   // the fiber to go back to
};

void WINAPI TimeOnAFiber(void* given)
{
    FiberWork& work = *static_cast<FiberWork*>(given);
    TimeEveryShape(*work.profiler);
    SwitchToFiber(work.thread);
}

class EndedThread : public ::testing::Test {
protected:
    CScratchFolder folder;
};

// The oracle: every output and figure read while the threads were live,
// against the same read from the folded tables once they ended.
TEST_F(EndedThread, EveryOutputIsTheOneWrittenBeforeTheThreadsEnded)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Ended Test");
    profiler.WriteTrace(true);   // the threads' samples keep their starts
    profiler.WriteSummary(true);
    profiler.WriteReport(true);
    profiler.WriteCapture(true);
    scripted_counter::Reset(100, 7);
    profiler.Start("Main", "Main()", "", false, 1);
    profiler.Stop("Main", "Main()");

    std::mutex lock;
    std::condition_variable changed;
    int timed = 0;
    bool mayEnd = false;
    DWORD ids[3] = {};
    const auto worker = [&](int which) {
        profiler.NameThread("Worker " + std::to_string(which));
        ids[which] = GetCurrentThreadId();
        // The second keeps the starts of its later calls only.
        profiler::detail::KeepStartTicks(which != 1);
        TimeEveryShape(profiler);
        profiler::detail::KeepStartTicks(true);
        TimeEveryShape(profiler);
        for (int i = 0; which == 2 && i < 5000; ++i) {
            profiler.Start("Many", "Pool()", "", false, 1);
            profiler.Stop("Many", "Pool()");
        }
        std::unique_lock<std::mutex> hold(lock);
        ++timed;
        changed.notify_all();
        changed.wait(hold, [&] { return mayEnd; });
    };
    std::vector<std::thread> threads;
    for (int which = 0; which < 3; ++which) {
        threads.emplace_back(worker, which);
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return timed == which + 1; });
    }
    std::string before;
    for (DWORD id : ids)
        before += FiguresText(id);
    const auto outputsBefore = EveryOutput();
    {
        std::lock_guard<std::mutex> hold(lock);
        mayEnd = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(FoldedOf(*TableOf(ids[0])), std::make_pair(kShapeRecords, kShapeRecords));
    // A record of blocks with starts and blocks without stays live among
    // the folded, as does a record of more samples than fold.
    const std::pair<std::size_t, std::size_t> mixed = FoldedOf(*TableOf(ids[1]));
    EXPECT_GT(mixed.first, 0u);
    EXPECT_LT(mixed.first, mixed.second);
    EXPECT_EQ(FoldedOf(*TableOf(ids[2])), std::make_pair(kShapeRecords, kShapeRecords + 1));
    std::string after;
    for (DWORD id : ids)
        after += FiguresText(id);
    EXPECT_EQ(after, before);
    const auto outputsAfter = EveryOutput();
    ASSERT_EQ(outputsAfter.size(), outputsBefore.size());
    for (std::size_t i = 0; i < outputsBefore.size(); ++i) {
        SCOPED_TRACE(outputsBefore[i].first);
        EXPECT_GT(outputsBefore[i].second.size(), 100u);
        EXPECT_TRUE(outputsAfter[i].second == outputsBefore[i].second);
    }
}

// A fiber's end gives back as a thread's does, and the thread times on: its
// figures then are those of a thread that timed the same with no fold.
TEST_F(EndedThread, ATableFoldedAndTimedAgainTimesOnAsIfNeverFolded)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    profiler.WriteTrace(true);
    std::string figures[2];
    std::size_t folded[2] = {};
    std::size_t foldedAtTheEnd[2] = {};
    for (int giveBack = 0; giveBack < 2; ++giveBack) {
        std::thread([&] {
            scripted_counter::Reset(100, 7);
            TimeEveryShape(profiler);
            TimeMany(profiler);   // stays live among the folded
            if (giveBack == 1)
                CRegistry::ThisThread()->CompactAsThreadEnds();
            folded[giveBack] = FoldedOf(*CRegistry::ThisThread()).first;
            TimeEveryShape(profiler);
            Nest(profiler, 80);
            TimeMany(profiler);
            profiler.Start("Later", "Pool()", "", false, 1);
            profiler.Stop("Later", "Pool()");
            figures[giveBack] = FiguresText(GetCurrentThreadId());
            foldedAtTheEnd[giveBack] = FoldedOf(*CRegistry::ThisThread()).first;
        }).join();
    }
    EXPECT_EQ(folded[0], 0u);
    EXPECT_EQ(folded[1], kShapeRecords + 1);   // all but Many
    EXPECT_EQ(foldedAtTheEnd[1], 0u);   // live again, all of them
    EXPECT_GT(figures[0].size(), 1000u);
    EXPECT_EQ(figures[1], figures[0]);
}

// A reader that holds a pin as the thread ends keeps the records live for
// it; one that holds a pin as a folded thread times again makes the owner
// wait for it to let go, never the other way round.
TEST_F(EndedThread, AReadersPinKeepsTheFormItReadsIn)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    scripted_counter::Reset(100, 7);
    CThreadTable* table = nullptr;
    std::string atItsEnd;
    std::mutex lock;
    std::condition_variable changed;
    bool pinnedFirst = false;
    std::thread ending([&] {
        TimeEveryShape(profiler);
        atItsEnd = FiguresText(GetCurrentThreadId());
        std::unique_lock<std::mutex> hold(lock);
        table = CRegistry::ThisThread();
        changed.notify_all();
        // Ends only once the reader holds its pin.
        changed.wait(hold, [&] { return pinnedFirst; });
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return table != nullptr; });
    }
    {
        const CThreadTable::CFormHold pin(*table);
        {
            std::lock_guard<std::mutex> hold(lock);
            pinnedFirst = true;
            changed.notify_all();
        }
        ending.join();
        EXPECT_EQ(FoldedOf(*table).first, 0u);
    }
    EXPECT_EQ(FoldedOf(*table).first, 0u);
    EXPECT_EQ(FiguresText(table->threadId), atItsEnd);

    std::atomic<bool> timedAgain{false};
    DWORD ownerId = 0;
    bool folded = false;
    bool pinned = false;
    std::string timedOn;
    std::size_t foldedOnceTimed = 1;
    std::thread owner([&] {
        TimeEveryShape(profiler);
        CThreadTable& own = *CRegistry::ThisThread();
        own.CompactAsThreadEnds();
        {
            std::unique_lock<std::mutex> hold(lock);
            ownerId = GetCurrentThreadId();
            folded = true;
            changed.notify_all();
            changed.wait(hold, [&] { return pinned; });
        }
        TimeEveryShape(profiler);
        timedAgain = true;
        timedOn = FiguresText(GetCurrentThreadId());
        foldedOnceTimed = FoldedOf(own).first;
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return folded; });
    }
    CThreadTable* ownerTable = TableOf(ownerId);
    ASSERT_NE(ownerTable, nullptr);
    {
        const CThreadTable::CFormHold pin(*ownerTable);
        EXPECT_EQ(FoldedOf(*ownerTable).first, kShapeRecords);
        {
            std::lock_guard<std::mutex> hold(lock);
            pinned = true;
        }
        changed.notify_all();
        Sleep(100);
        EXPECT_FALSE(timedAgain);
        EXPECT_EQ(FoldedOf(*ownerTable).first, kShapeRecords);
    }
    owner.join();
    EXPECT_TRUE(timedAgain);
    EXPECT_EQ(foldedOnceTimed, 0u);
    EXPECT_EQ(FoldedOf(*ownerTable).first, kShapeRecords);   // folded again at its end
    EXPECT_NE(timedOn.find("Load|Pool()|disk 0 80 "), std::string::npos) << timedOn;
}

// Readers racing threads as they end: every reading of a thread that has
// timed its last is the one it read of itself, whether the reading finds
// its records live, folding or folded.
TEST_F(EndedThread, ReadingsRacingTheEndsOfThreadsAreWhole)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    scripted_counter::Reset(100, 7);
    constexpr int kThreads = 24;
    std::mutex timing;
    std::mutex lock;
    std::vector<std::pair<DWORD, std::string>> last;   // each thread's own last reading
    std::atomic<int> ended{0};
    const auto timeAndReadItself = [&] {
        {
            // One at a time, for the scripted counter's sake; they end at once.
            std::lock_guard<std::mutex> one(timing);
            TimeEveryShape(profiler);
        }
        std::string own = FiguresText(GetCurrentThreadId());
        std::lock_guard<std::mutex> hold(lock);
        last.emplace_back(GetCurrentThreadId(), std::move(own));
    };
    // The first thread ends alone, before any reading, so that one end at
    // least finds no reading holding its table and folds; the rest race
    // the readings.
    std::thread(timeAndReadItself).join();
    ++ended;
    std::vector<std::thread> threads;
    for (int t = 1; t < kThreads; ++t)
        threads.emplace_back(timeAndReadItself);
    std::thread ender([&] {
        for (std::thread& thread : threads) {
            thread.join();
            ++ended;
        }
    });
    int readings = 0;
    int mismatches = 0;
    while (ended < kThreads || readings < 20) {
        std::vector<std::pair<DWORD, std::string>> timedTheirLast;
        {
            std::lock_guard<std::mutex> hold(lock);
            timedTheirLast = last;
        }
        const std::vector<CProfiler::THREAD_PROFILES> read = profiler.ThreadProfiles();
        for (const auto& [id, own] : timedTheirLast) {
            const CProfiler::THREAD_PROFILES* thread = ThreadOf(read, id);
            mismatches += thread == nullptr || FiguresText(*thread) != own;
        }
        ++readings;
    }
    ender.join();
    EXPECT_EQ(mismatches, 0);
    std::size_t folded = 0;
    for (const auto& [id, own] : last) {
        EXPECT_EQ(FiguresText(id), own);
        folded += FoldedOf(*TableOf(id)).first;
    }
    // The first folded as it ended; one whose end came while a reading
    // held its table stays live.
    EXPECT_GT(folded, 0u);
}

// A fiber deleted while its thread runs on other fibers is no end of the
// thread: the table may fold, and a scope open there (its call closed early
// by a Stop of the same labels) then ends changing no figure, as the thread
// times on as if nothing had folded. So too when the thread has become a
// plain thread again before it deletes the fiber that made its table.
TEST_F(EndedThread, AFibersEndWhileItsThreadRunsOnChangesNoFigure)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    for (const bool convertedBack : {false, true}) {
        SCOPED_TRACE(convertedBack ? "deleted once a thread again" : "deleted on a fiber");
        std::thread([&] {
            scripted_counter::Reset(100, 7);
            FiberWork work{&profiler, ConvertThreadToFiber(nullptr)};
            ASSERT_NE(work.thread, nullptr);
            // The table is made on the fiber, so its deletion tells the table.
            void* fiber = CreateFiber(0, &TimeOnAFiber, &work);
            ASSERT_NE(fiber, nullptr);
            SwitchToFiber(fiber);
            std::string beforeItsEnd;
            {
                PROFILE_SCOPE("Scoped", "Fiber()", "");
                profiler.Stop("Scoped", "Fiber()");
                beforeItsEnd = FiguresText(GetCurrentThreadId());
                if (convertedBack)
                    ConvertFiberToThread();
                DeleteFiber(fiber);
                EXPECT_EQ(FiguresText(GetCurrentThreadId()), beforeItsEnd);
            }
            EXPECT_EQ(FiguresText(GetCurrentThreadId()), beforeItsEnd);
            if (!convertedBack)
                ConvertFiberToThread();
        }).join();
    }
}

// How many handles the process holds, near enough: the largest of 3,000
// new handles, which take the free places of the process's handle table
// and then places past every one in use. (Wine's GetProcessHandleCount
// says 0.)
std::uintptr_t HandlesHeld()
{
    std::vector<HANDLE> probes;
    std::uintptr_t largest = 0;
    for (int i = 0; i < 3000; ++i) {
        const HANDLE probe = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (probe == nullptr)
            break;
        probes.push_back(probe);
        largest = std::max(largest, reinterpret_cast<std::uintptr_t>(probe));
    }
    for (const HANDLE probe : probes)
        CloseHandle(probe);
    return largest / 4 - probes.size();
}

// An ended thread keeps no handle of the system's, whether it ended as a
// plain thread or running fibers (whose end the table is not told of):
// 2,000 threads that timed a region and ended leave the process's handles
// as they were, once Shutdown has read their names.
TEST_F(EndedThread, AnEndedThreadKeepsNoHandle)
{
    constexpr int kThreads = 2000;
    constexpr int kAtOnce = 20;
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    for (const bool asFiber : {false, true}) {
        SCOPED_TRACE(asFiber ? "threads that end running fibers" : "plain threads");
        EXPECT_TRUE(profiler.Shutdown());
        const std::uintptr_t before = HandlesHeld();
        for (int first = 0; first < kThreads; first += kAtOnce) {
            std::vector<std::thread> batch;
            for (int which = first; which < first + kAtOnce; ++which) {
                batch.emplace_back([&profiler, asFiber] {
                    if (asFiber)
                        ConvertThreadToFiber(nullptr);
                    profiler.Start("Ended", "Handle()", "", false, 1);
                    profiler.Stop("Ended", "Handle()");
                });
            }
            for (std::thread& thread : batch)
                thread.join();
        }
        EXPECT_TRUE(profiler.Shutdown());
        const std::uintptr_t after = HandlesHeld();
        EXPECT_LT(after, before + 50) << "before " << before << ", after " << after;
    }
}
