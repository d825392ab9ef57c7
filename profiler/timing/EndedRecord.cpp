/*
 * Turns a live record into a compact, unchanging one and back again. Folding reads the record's
 * figures, copies its samples out of the store, then lays header, ticks, starts, labels and notes
 * in one malloc block; figures and self time go in a second block only when they can't be worked
 * out from the samples. Every failure on the way returns null and leaves the live record as it
 * was. Making live runs the other way: a new record is made from the labels, its store refilled,
 * then its figures and self time put back.
 */
#include "profiler/timing/EndedRecord.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "profiler/timing/ThreadTable.h"

namespace profiler::detail {

namespace {

// Decides whether figures may be dropped as derivable, so a field added to RecordFigures must be
// compared here too, or a fold could lose its value unnoticed.
bool SameFigures(const RecordFigures& a, const RecordFigures& b)
{
    // The variance's sum by its bytes, as every output is.
    return a.averaged == b.averaged && a.windowFilled == b.windowFilled && a.openCalls == b.openCalls &&
           a.callCount == b.callCount &&
           a.sampleLimit == b.sampleLimit && a.slots == b.slots &&
           a.lastTicks == b.lastTicks && a.totalTicks == b.totalTicks && a.sampleCount == b.sampleCount &&
           a.minTicks == b.minTicks && a.maxTicks == b.maxTicks && a.markStart == b.markStart &&
           a.markTicks == b.markTicks && std::memcmp(&a.sumSquares, &b.sumSquares, sizeof a.sumSquares) == 0;
}

// What a per-call record that holds nothing but its calls reads as.
RecordFigures PerCallFigures(std::uint64_t calls, std::int64_t firstTicks)
{
    // Fields not set here keep their defaults, so a record with any other value in them fails the
    // match and gets a More.
    RecordFigures figures;
    figures.callCount = calls;
    figures.slots = calls;
    figures.lastTicks = firstTicks;
    return figures;
}

}  // namespace

CEndedRecord* CEndedRecord::CompactFormOf(const CRecord& record)
{
    // Its thread has no call open (CThreadTable::CompactRecords), so neither has the record.
    const RecordFigures read = record.ReadFigures(false);
    if (read.openCalls != 0 || !SameFigures(read, record.ReadFigures(true)))
        return nullptr;
    if (record.store.Size() > kMostSlots)
        return nullptr;
    CNoThrowArray<std::int64_t> ticks;
    CNoThrowArray<std::int64_t> starts;
    bool withStarts = false;
    if (!record.store.CopyWhole(ticks, starts, withStarts))
        return nullptr;
    SelfFigures self;
    self.coveredTicks = static_cast<std::int64_t>(record.accounting.coveredTicks.Get());
    self.selfTicks = static_cast<std::int64_t>(record.accounting.selfTicks.Get());
    self.accountedCalls = record.accounting.accountedCalls.Get();
    // With ticks {50, 70} the figures must read callCount 2, slots 2 and lastTicks 50, the rest
    // default and self time zero; only then can Figures() rebuild them from the block alone.
    const bool perCall = SameFigures(read, PerCallFigures(ticks.size(), ticks.empty() ? 0 : ticks[0])) &&
                         self.coveredTicks == 0 && self.selfTicks == 0 && self.accountedCalls == 0;

    // One flag covers both function and location: either both point at fixed text or both are
    // copied.
    const bool copyLabels = record.fixedFunction == nullptr;
    const std::size_t labelBytes = (copyLabels ? record.function.size() + record.location.size() : 0) +
                                   record.notes.size();
    // For example 3 slots with starts take 48 bytes; with a copied function of 4 and location of
    // 10, the notes begin 62 bytes past the header.
    const std::size_t sampleBytes = (ticks.size() + starts.size()) * sizeof(std::int64_t);
    // malloc, as operator new's nothrow form throws and catches inside:
    // the thread that folds is ending, where nothing may throw.
    More* more = nullptr;
    if (!perCall) {
        void* room = std::malloc(sizeof(More));
        if (room == nullptr)
            return nullptr;
        more = new (room) More{read, self};
    }
    void* block = std::malloc(sizeof(CEndedRecord) + sampleBytes + labelBytes);
    if (block == nullptr) {
        // Nothing owns the figures block yet, so it is given back by hand.
        std::free(more);
        return nullptr;
    }
    CEndedRecord* ended = new (block) CEndedRecord();
    ended->functionSize = static_cast<std::uint32_t>(record.function.size());
    ended->locationSize = static_cast<std::uint32_t>(record.location.size());
    ended->notesSize = static_cast<std::uint32_t>(record.notes.size());
    ended->withStarts = withStarts;
    ended->copiedLabels = copyLabels;
    ended->slots = ticks.size();
    ended->more = more;
    // The same place Ticks() computes; the order of the copies below must match Ticks() and
    // Labels(), which find each part by slots and withStarts.
    unsigned char* at = reinterpret_cast<unsigned char*>(ended + 1);
    if (!ticks.empty())
        std::memcpy(at, ticks.data(), ticks.size() * sizeof(std::int64_t));
    at += ticks.size() * sizeof(std::int64_t);
    if (!starts.empty())
        std::memcpy(at, starts.data(), starts.size() * sizeof(std::int64_t));
    at += starts.size() * sizeof(std::int64_t);
    char* labels = reinterpret_cast<char*>(at);
    if (copyLabels) {
        // No terminators are copied: the texts run together and are told apart by their sizes
        // alone.
        std::memcpy(labels, record.function.data(), record.function.size());
        std::memcpy(labels + record.function.size(), record.location.data(), record.location.size());
        ended->function = labels;
        ended->location = labels + record.function.size();
    } else {
        ended->function = record.fixedFunction;
        ended->location = record.fixedLocation;
    }
    // LabelBytesBeforeNotes() reads the sizes and copiedLabels, so those must be set before this.
    std::memcpy(labels + ended->LabelBytesBeforeNotes(), record.notes.data(), record.notes.size());
    return ended;
}

// Copied labels go with the block, and fixed text is not the record's to free.
void CEndedRecord::Free(CEndedRecord* record)
{
    if (record == nullptr)
        return;
    std::free(record->more);
    record->~CEndedRecord();
    std::free(record);
}

RecordFigures CEndedRecord::Figures() const
{
    if (more != nullptr)
        return more->figures;
    // With no slots, Ticks() would point at the labels or past the block, so it is not read.
    return PerCallFigures(slots, slots == 0 ? 0 : Ticks()[0]);
}

// The folded record is only read, so it stays whole if this throws, and the caller still has to
// free it afterwards.
CRecord* CEndedRecord::MakeLive(CThreadTable& table, std::mutex& tableLock) const
{
    const RecordFigures figures = Figures();
    CRecord* record = CRecord::Make(table, tableLock, table.calls.Sequence(), Function(), Location(), Notes(),
                                    figures.averaged, figures.sampleLimit);
    if (record == nullptr)
        throw std::bad_alloc();
    try {
        record->store.Restore(slots, Ticks(), withStarts ? Ticks() + slots : nullptr);
    } catch (const std::bad_alloc&) {
        // The new record has no other owner yet, so it is freed before the exception goes on.
        CRecord::Free(record);
        throw;
    }
    // The owner's own copy as it was: the store's figures are the store's,
    // and a per-call record publishes no count of slots.
    RecordFigures& own = record->figures.own;
    own = figures;
    own.lastTicks = 0;
    if (!own.averaged)
        own.slots = 0;
    // Comes after the adjustments above, so that what is published is the corrected copy and not
    // the folded figures as they stood.
    record->figures.PublishAll();
    const SelfFigures self = Self();
    record->accounting.coveredTicks.Set(static_cast<std::uint64_t>(self.coveredTicks));
    record->accounting.selfTicks.Set(static_cast<std::uint64_t>(self.selfTicks));
    record->accounting.accountedCalls.Set(self.accountedCalls);
    return record;
}

}  // namespace profiler::detail
