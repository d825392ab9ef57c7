#ifndef PROFILER_TIMING_RECORD_WALK_H
#define PROFILER_TIMING_RECORD_WALK_H

// Internal to the profiler: the one walk over every record of every thread
// that every reader of the live tables takes (the run the writers read, of
// which the copies of the records are made too), in log order: the Init thread's records first,
// then each other thread's, in the order of its first Start. A table's lock
// is held only to read one record's figures (and, by the samples' reader, one
// piece of its samples), never while a visitor writes: so a thread that
// adds a record or a block meanwhile waits microseconds, not for the writer.
// A pin on each table (ThreadTable.h) keeps its records in the form the
// walk found them in, live or folded, until the walk leaves the table.

#include <cstdint>
#include <mutex>
#include <string>

#include "profiler/timing/RecordRef.h"
#include "profiler/timing/Registry.h"

namespace profiler::detail {

struct ThreadInWalk {
    CThreadTable& table;    // a reader may pin it for longer (ThreadTable.h)
    std::size_t index;      // among the threads of the walk
    std::string title;      // "Name (id)", or the id
    bool initThread;        // its records come first, under no heading
    bool byOwner;           // the walking thread is the table's own
};

// visitor.Thread(const ThreadInWalk&) before a thread's records, then
// visitor.Record(const ThreadInWalk&, CRecordRef, const RecordFigures&)
// for each; a visitor's Done() returning true ends the walk early.
template <typename Visitor>
void WalkRecords(Visitor& visitor)
{
    CRegistry& registry = CRegistry::Get();
    registry.walksTaken.fetch_add(1, std::memory_order_relaxed);
    const CThreadTable* initTable = registry.initTable.load(std::memory_order_relaxed);
    const CThreadTable* walking = CRegistry::ThisThreadIfAny();
    std::size_t index = 0;
    for (CThreadTable* table : registry.TablesInLogOrder()) {
        if (visitor.Done())
            return;
        const ThreadInWalk thread{*table, index++, table->Title(), table == initTable, table == walking};
        const CThreadTable::CFormHold pin(*table);
        visitor.Thread(thread);
        // The records the table held when the walk came to it.
        std::size_t records = 0;
        {
            std::lock_guard<std::mutex> hold(table->lock);
            records = table->Records().size();
        }
        for (std::size_t at = 0; at < records; ++at) {
            if (visitor.Done())
                return;
            RecordFigures figures;
            CRecordRef record;
            {
                std::lock_guard<std::mutex> hold(table->lock);
                record = table->Records()[at];
                figures = record.ReadFigures(thread.byOwner);
            }
            // The pin keeps the record whole past the lock.
            visitor.Record(thread, record, figures);
        }
    }
}

}  // namespace profiler::detail

#endif
