// A scope whose call a Stop of the same labels closed early, on a fiber
// whose thread's table then folds, ends after the records it started went
// into their folded form: it must change nothing and read nothing that
// went. This program fills every block operator delete frees with a
// pattern, and the heap's free blocks too once the table has folded, so
// that a read of a freed record reads the pattern rather than what was
// there.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "profiler/Profiler.h"
#include "profiler/timing/Registry.h"
#include "support/ProfilerSession.h"
#include "support/ScriptedCounter.h"
#include "support/TestFiles.h"
#include "support/ThreadFigures.h"

// Every block freed is filled with 0xDD first.
void operator delete(void* block) noexcept
{
    if (block != nullptr)
        std::memset(block, 0xDD, _msize(block));
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}
void* operator new(std::size_t bytes)
{
    if (void* block = std::malloc(bytes != 0 ? bytes : 1))
        return block;
    throw std::bad_alloc();
}

namespace {

using profiler::detail::CRegistry;
using profiler::detail::CThreadTable;

// The heap's free blocks of every small size filled with 0xDD: taken,
// filled and given back.
void FillFreeBlocks()
{
    std::vector<void*> taken;
    for (std::size_t size = 8; size <= 4096; size += 8) {
        for (int each = 0; each < 4; ++each) {
            if (void* block = std::malloc(size)) {
                std::memset(block, 0xDD, size);
                taken.push_back(block);
            }
        }
    }
    for (void* block : taken)
        std::free(block);
}

// How many of a table's records are folded.
std::size_t FoldedOf(CThreadTable* table)
{
    if (table == nullptr)
        return 0;
    std::lock_guard<std::mutex> hold(table->lock);
    std::size_t folded = 0;
    for (const profiler::detail::CRecordRef record : table->Records())
        folded += record.Ended() != nullptr;
    return folded;
}

std::string FiguresOf(DWORD id)
{
    const std::vector<CProfiler::THREAD_PROFILES> threads = CProfiler::GetInstance().ThreadProfiles();
    const CProfiler::THREAD_PROFILES* thread = ThreadOf(threads, id);
    return thread != nullptr ? FiguresText(*thread) : std::string();
}

// What the fibers of a case share.
struct Hand {
    CProfiler* profiler = nullptr;
    void* primary = nullptr;       // the fiber the first thread became
    void* resumer = nullptr;       // the fiber of the thread that resumes the scope, if any
    void* scoped = nullptr;        // the fiber the scope is on
    bool deletePrimary = false;    // the first route: the thread deletes its primary fiber
    std::size_t foldedBeforeScopeEnds = 0;
    std::string figuresBeforeEnd;
    DWORD firstThread = 0;
};

// A region the thread's table keeps, timed on the plain thread.
void TimeBefore(CProfiler& profiler)
{
    profiler.Start("Before", "Thread()", "", false, 1);
    profiler.Stop("Before", "Thread()");
}

void WINAPI OnTheScopedFiber(void* given)
{
    Hand& hand = *static_cast<Hand*>(given);
    {
        PROFILE_SCOPE("Scoped", "Fiber()", "");
        hand.profiler->Stop("Scoped", "Fiber()");   // the scope's call, closed early
        hand.figuresBeforeEnd = FiguresOf(GetCurrentThreadId());
        if (hand.deletePrimary) {
            // The thread runs on as a plain thread on this fiber's stack,
            // and the deletion of the fiber that holds its table tells it.
            ConvertFiberToThread();
            DeleteFiber(hand.primary);
            hand.foldedBeforeScopeEnds = FoldedOf(CRegistry::ThisThreadIfAny());
            FillFreeBlocks();
        } else {
            // Back to the first thread, which ends; another resumes us.
            SwitchToFiber(hand.primary);
        }
    }
    if (hand.deletePrimary)
        ExitThread(0);
    SwitchToFiber(hand.resumer);
}

DWORD WINAPI FirstThread(void* given)
{
    Hand& hand = *static_cast<Hand*>(given);
    hand.firstThread = GetCurrentThreadId();
    scripted_counter::Reset(100, 7);
    TimeBefore(*hand.profiler);   // the table is made on a plain thread
    hand.primary = ConvertThreadToFiber(nullptr);
    hand.scoped = CreateFiber(0, &OnTheScopedFiber, &hand);
    if (hand.primary == nullptr || hand.scoped == nullptr)
        return 1;
    SwitchToFiber(hand.scoped);
    // The second route: the scope's fiber outlives this thread.
    ConvertFiberToThread();
    return 0;
}

class FiberScope : public ::testing::Test {
protected:
    CScratchFolder folder;
};

}  // namespace

TEST_F(FiberScope, AScopeWhoseRecordsFoldedEndsChangingNothing)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    for (const bool deletePrimary : {true, false}) {
        SCOPED_TRACE(deletePrimary ? "its thread deletes its primary fiber after ConvertFiberToThread"
                                   : "its fiber outlives its thread and another thread resumes it");
        Hand hand;
        hand.profiler = &profiler;
        hand.deletePrimary = deletePrimary;
        const HANDLE first = CreateThread(nullptr, 0, &FirstThread, &hand, 0, nullptr);
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(WaitForSingleObject(first, 60000), WAIT_OBJECT_0);
        CloseHandle(first);
        if (deletePrimary) {
            EXPECT_GT(hand.foldedBeforeScopeEnds, 0u) << "the deletion folds the table";
        } else {
            CThreadTable* table = nullptr;
            for (CThreadTable* each : CRegistry::Get().TablesInLogOrder())
                table = each->threadId == hand.firstThread ? each : table;
            EXPECT_GT(FoldedOf(table), 0u) << "the thread's end folds its table";
            FillFreeBlocks();
            // This thread resumes the scope's fiber, whose scope ends here.
            std::thread([&] {
                hand.resumer = ConvertThreadToFiber(nullptr);
                ASSERT_NE(hand.resumer, nullptr);
                SwitchToFiber(hand.scoped);
                DeleteFiber(hand.scoped);
                ConvertFiberToThread();
            }).join();
        }
        EXPECT_EQ(FiguresOf(hand.firstThread), hand.figuresBeforeEnd);
        EXPECT_NE(hand.figuresBeforeEnd.find("Scoped"), std::string::npos) << hand.figuresBeforeEnd;
    }
    EXPECT_TRUE(profiler.Shutdown());
}
