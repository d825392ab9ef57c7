#ifndef PROFILER_REGISTRY_H
#define PROFILER_REGISTRY_H

// Internal to the profiler: every thread's table, in the order the tables
// were made, and what the threads share. Tables are never freed, not even at
// exit, so that a thread still timing while the process ends finds its table
// whole.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "profiler/timing/NoThrowArray.h"
#include "profiler/timing/ThreadSlot.h"
#include "profiler/timing/ThreadTable.h"

namespace profiler::detail {

class CRegistry {
public:
    static CRegistry& Get();

    // The calling thread's table, made on its first use; null when memory
    // ran out. Nothing on the way throws (NoThrowArray.h).
    static CThreadTable* ThisThread()
    {
        void* table = ReadThreadSlot();
        return table != nullptr ? static_cast<CThreadTable*>(table) : Get().MakeThisThreadsTable();
    }
    // The calling thread's table, or null when it has none yet.
    static CThreadTable* ThisThreadIfAny() { return static_cast<CThreadTable*>(ReadThreadSlot()); }

    // The tables to write, in log order: the Init thread's first, then every
    // other thread's in the order of its first Start; tables with no record
    // are left out.
    std::vector<CThreadTable*> TablesInLogOrder() const;
    // Whether any thread has made a table: this copy has timed regions.
    bool AnyTableMade() const { return tableMade.load(std::memory_order_relaxed); }
    // The module that carries this copy is being unloaded while the process
    // runs on: no thread ending later may run the callback below, whose
    // code goes with the module.
    void TakeBackThreadEnd();
    // visit(CThreadTable&) for every table, with the list's lock held; one
    // returning true ends the visits. Throws nothing of its own.
    template <typename Visit>
    void ForEachTable(Visit visit)
    {
        std::lock_guard<std::mutex> hold(tablesLock);
        for (CThreadTable* table : tables) {
            if (visit(*table))
                return;
        }
    }
    // The table of the thread that called Init last.
    std::atomic<CThreadTable*> initTable{nullptr};
    std::atomic<std::uint32_t> callSitesNumbered{0};
    // Walks over every table taken so far (RecordWalk.h), for the tests
    // that count how often a reader reads the live tables.
    std::atomic<std::uint64_t> walksTaken{0};
    // Live reports and told failures are written whole, one at a time.
    std::mutex outputLock;
    // Init and Shutdown, one at a time.
    std::mutex controlLock;

private:
    CRegistry();
    CThreadTable* MakeThisThreadsTable();

    mutable std::mutex tablesLock;
    CNoThrowArray<CThreadTable*> tables;   // owned, never freed
    std::atomic<bool> tableMade{false};
    // A fiber-local slot whose callback the system runs on each thread as
    // it ends, with the thread's table: how a thread's end is seen without
    // a DLL of the profiler's own.
    unsigned long threadEndSlot;
};

}  // namespace profiler::detail

#endif
