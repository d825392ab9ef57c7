#ifndef PROFILER_ENDED_RECORD_H
#define PROFILER_ENDED_RECORD_H

// Internal to the profiler: a record of a thread that has ended, folded
// into what its readers read of it and no more: its labels, its figures as
// published, its self time, and its samples, in one block. A per-call
// record that holds nothing but its calls keeps only their count beside
// its samples. Nothing in it changes; should the thread time again, the
// record is made live again first (ThreadTable.h).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "profiler/timing/Record.h"
#include "profiler/timing/RecordAccounting.h"

namespace profiler::detail {

class CEndedRecord {
public:
    // Samples kept in memory that a record folds with; one with more
    // stays live, as copying them would double them for a while.
    static constexpr std::uint64_t kMostSlots = 4096;

    // Owner, with no call of its thread open: the record folded, with
    // every figure a reader reads of it the same; null where the record
    // has no call count the two agree on, samples spilled, dropped or more
    // than kMostSlots, or memory ran out.
    static CEndedRecord* CompactFormOf(const CRecord& record);
    static void Free(CEndedRecord* record);
    // The record live again on its table, for the owner to time on, with
    // every figure as folded (freed by CRecord::Free); throws bad_alloc.
    CRecord* MakeLive(CThreadTable& table, std::mutex& tableLock) const;

    std::string_view Function() const { return {function, functionSize}; }
    std::string_view Location() const { return {location, locationSize}; }
    std::string_view Notes() const { return {Labels() + LabelBytesBeforeNotes(), notesSize}; }
    RecordFigures Figures() const;
    // What its own accounting held, beside its nodes'.
    SelfFigures Self() const { return more != nullptr ? more->self : SelfFigures{}; }

    // As CRecord::ForEachSample: every slot below count but those of open calls.
    template <typename Visit>
    std::uint64_t ForEachSample(std::uint64_t count, Visit visit) const
    {
        const std::int64_t* ticks = Ticks();
        const std::int64_t* starts = withStarts ? ticks + slots : nullptr;
        for (std::uint64_t at = 0; at < count && at < slots; ++at) {
            const std::size_t slot = static_cast<std::size_t>(at);
            if (ticks[slot] != kOpenCallTicks)
                visit(at, ticks[slot], starts != nullptr ? starts[slot] : 0, starts != nullptr);
        }
        return 0;
    }

private:
    struct More {
        RecordFigures figures;
        SelfFigures self;
    };

    CEndedRecord() = default;
    const std::int64_t* Ticks() const { return reinterpret_cast<const std::int64_t*>(this + 1); }
    const char* Labels() const
    {
        return reinterpret_cast<const char*>(Ticks() + slots * (withStarts ? 2 : 1));
    }
    // The labels that are not fixed text are copied, ahead of the notes.
    std::size_t LabelBytesBeforeNotes() const { return copiedLabels ? functionSize + locationSize : 0; }

    // The record's fixed text (FixedText.h), or the copy in the block.
    const char* function = nullptr;
    const char* location = nullptr;
    std::uint32_t functionSize = 0;
    std::uint32_t locationSize = 0;
    std::uint32_t notesSize = 0;
    bool withStarts = false;
    bool copiedLabels = false;
    std::uint64_t slots = 0;
    // Null for a per-call record with nothing but its calls (Figures).
    More* more = nullptr;
    // Then the ticks of the slots, their starts where kept, the labels
    // where copied, and the notes.
};

static_assert(sizeof(CEndedRecord) % alignof(std::int64_t) == 0, "the ticks follow the record on their bound");

}  // namespace profiler::detail

#endif
