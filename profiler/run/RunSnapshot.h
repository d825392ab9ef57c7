#ifndef PROFILER_RUN_RUN_SNAPSHOT_H
#define PROFILER_RUN_RUN_SNAPSHOT_H

// Internal to the profiler: the run at one moment, made by one walk of the
// live thread tables, that every reader of a run in progress or at its end
// reads: Shutdown's outputs, the copies of the records, the live view.
//
// The moment is facts.endTicks, read by the caller just before it takes the
// snapshot. A call is in the snapshot when it had ended by then: a per-call
// call whose start was kept ends at its start plus its ticks; one without a
// kept start counts as ended when it had ended as the walk read its record.
// Every other call, still open or ending after the moment, counts as open,
// in no figure, so that every output made from the snapshot holds the same
// calls however long its threads go on timing. An averaged record is as the
// walk read it.
//
// The walk copies each record's figures and each thread's call tree; the
// samples stay where they are (they are only ever appended), read in place
// as a writer asks, below the count the walk saw. The snapshot holds a pin
// on every table it read (ThreadTable.h) until it goes, so the records stay
// in the form it found them in: a thread that ends meanwhile keeps its
// records live rather than folded.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <vector>

#include "profiler/run/RunModel.h"
#include "profiler/timing/RecordRef.h"
#include "profiler/timing/ThreadTable.h"

namespace profiler::detail {

class CRunSnapshot final : public CRun {
public:
    const RunFacts& Facts() const override { return facts; }
    // The threads and records as the one walk found them; never the live tables.
    void Walk(CRunVisitor& visitor) const override;
    const std::vector<CallTree>& CallTrees() const override { return trees; }
    // Every set's frames that had ended by the moment.
    const std::vector<FrameSet>& FrameSets() const override
    {
        if (framesLost)
            throw std::bad_alloc();
        return frameSets;
    }

    // Slots a record's later reads leave out: [from, to) (calls open as the
    // walk read them, or not kept).
    struct SlotRange {
        std::uint64_t from;
        std::uint64_t to;
    };
    struct Record {
        CRecordRef record;
        RecordFigures figures;   // callCount and openCalls as of the moment
        SelfFigures self;
        std::size_t thread = 0;       // index among the threads of the walk, as RecordFacts has it
        std::size_t threadPlace = 0;  // index into threads
        std::size_t firstLeftOut = 0;   // into leftOut
        std::size_t leftOutCount = 0;
    };

private:
    friend std::unique_ptr<CRunSnapshot> TakeRunSnapshotAt(RunFacts facts, const CThreadTable* onlyTable,
                                                           std::uint64_t compactionsBefore);
    friend class CSnapshotWalk;
    CRunSnapshot() = default;

    RunFacts facts;
    std::deque<CThreadTable::CFormHold> pins;   // one a table read
    std::vector<ThreadFacts> threads;
    std::vector<Record> records;
    std::vector<SlotRange> leftOut;
    std::vector<CallTree> trees;
    std::vector<FrameSet> frameSets;
    bool framesLost = false;   // memory ran out for them
};

// The run now, of every thread: the counter read into facts.endTicks as the
// moment, then one walk of the live tables. The other facts are the
// caller's (facts.frequency gives the frame budget its ticks). Throws
// bad_alloc, taking nothing of the tables with it.
std::unique_ptr<CRunSnapshot> TakeRunSnapshotNow(RunFacts facts);

// The run at facts.endTicks as given, of every thread or of onlyTable's
// alone; INT64_MAX takes every call that has ended (the copies of the
// records). A thread that ended between that reading and this call counts
// as ended before it.
std::unique_ptr<CRunSnapshot> TakeRunSnapshot(RunFacts facts, const CThreadTable* onlyTable = nullptr);

// As TakeRunSnapshot, with the count of compactions (ThreadTable.h) read by
// the moment.
std::unique_ptr<CRunSnapshot> TakeRunSnapshotAt(RunFacts facts, const CThreadTable* onlyTable,
                                                std::uint64_t compactionsBefore);

}  // namespace profiler::detail

#endif
