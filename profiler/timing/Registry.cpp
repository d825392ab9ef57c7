#include "profiler/timing/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "profiler/timing/ThreadName.h"

namespace profiler::detail {

namespace {

using ShutdownInProgress = BOOLEAN(WINAPI*)();

// ntdll's answer to whether the process is ending, looked up once, before
// any thread ends: at the process's end the callback below runs after the
// other threads were cut off, perhaps holding a table's lock or the heap's.
ShutdownInProgress processEnding = nullptr;

void WINAPI GiveBackAtThreadEnd(void* table)
{
    // Only the owner may give back what it uses: a fiber deleted on
    // another thread than the one that timed on it leaves the table be.
    if (table == nullptr || table != ReadThreadSlot())
        return;
    // What the table gives back goes with the process anyway.
    if (processEnding != nullptr && processEnding())
        return;
    // The fiber that made the table may be deleted while the thread runs
    // on: the table folds all the same (no scope holds a record that goes),
    // and comes back live at the thread's next look-up. A thread of fibers
    // keeps its handle, as this is rarely its end; a reader lets go of it
    // once the thread has ended.
    CThreadTable& owner = *static_cast<CThreadTable*>(table);
    owner.CompactAsThreadEnds();
    if (!IsThreadAFiber())
        owner.LetGoOfThread();
}

}  // namespace

CRegistry::CRegistry() : threadEndSlot(FlsAlloc(&GiveBackAtThreadEnd))
{
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll"))
        processEnding = reinterpret_cast<ShutdownInProgress>(
            reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlDllShutdownInProgress")));
    MakeThreadSlot();
}

CRegistry& CRegistry::Get()
{
    // Made on first use and never destroyed (see the header).
    static CRegistry* registry = new CRegistry();
    return *registry;
}

CThreadTable* CRegistry::MakeThisThreadsTable()
{
    // malloc, as operator new's nothrow form throws and catches inside.
    void* room = std::malloc(sizeof(CThreadTable));
    if (room == nullptr)
        return nullptr;
    CThreadTable* made = new (room) CThreadTable(ThisThreadId());
    bool kept = made->MakeLocks();
    if (kept) {
        std::lock_guard<std::mutex> hold(tablesLock);
        kept = tables.Push(made);
    }
    if (!kept) {
        made->~CThreadTable();
        std::free(room);
        return nullptr;
    }
    tableMade.store(true, std::memory_order_relaxed);
    WriteThreadSlot(made);
    if (threadEndSlot != FLS_OUT_OF_INDEXES) {
        // Keeps the thread's last-error value, which the program may be about to read.
        const DWORD lastError = GetLastError();
        FlsSetValue(threadEndSlot, made);
        SetLastError(lastError);
    }
    return made;
}

void CRegistry::TakeBackThreadEnd()
{
    if (threadEndSlot == FLS_OUT_OF_INDEXES)
        return;
    const DWORD slot = threadEndSlot;
    threadEndSlot = FLS_OUT_OF_INDEXES;
    // The unloading thread's table is not folded under the loader's lock.
    FlsSetValue(slot, nullptr);
    // Runs the callback here for every other thread's table, which it
    // leaves be (it is not this thread's), and for no thread afterwards.
    FlsFree(slot);
    FreeThreadSlot();
}

std::vector<CThreadTable*> CRegistry::TablesInLogOrder() const
{
    std::vector<CThreadTable*> ordered;
    {
        std::lock_guard<std::mutex> hold(tablesLock);
        for (CThreadTable* table : tables) {
            if (table->FirstStartOrder() != 0)
                ordered.push_back(table);
        }
    }
    const CThreadTable* initThread = initTable.load(std::memory_order_relaxed);
    std::stable_sort(ordered.begin(), ordered.end(), [initThread](const CThreadTable* a, const CThreadTable* b) {
        const bool aFirst = a == initThread;
        const bool bFirst = b == initThread;
        if (aFirst != bFirst)
            return aFirst;
        return a->FirstStartOrder() < b->FirstStartOrder();
    });
    return ordered;
}

}  // namespace profiler::detail
