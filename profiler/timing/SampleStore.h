#ifndef PROFILER_SAMPLE_STORE_H
#define PROFILER_SAMPLE_STORE_H

// Internal to the profiler: the ticks of a record's calls, one slot a call,
// held in blocks that are never copied or resized. Past the memory budget,
// full blocks move to the spill file; only when that fails too are the
// samples of a block dropped (still counted).
//
// One thread owns a store and is the only one that adds or writes slots; it
// writes them under its thread's sequence count. Other threads read its
// blocks while they hold the lock of the owner's table, which the owner also
// holds whenever it changes the store's list of blocks.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "profiler/timing/NoThrowArray.h"
#include "profiler/timing/OwnedCount.h"
#include "profiler/timing/Published.h"
#include "profiler/timing/SpillFile.h"

namespace profiler::detail {

// Process-wide accounting of the bytes held in blocks.
void SetSampleMemoryBudget(std::size_t bytes);
std::size_t SampleMemoryBudget();
std::size_t SampleMemoryHeld();
// While on, new blocks keep each call's start reading beside its ticks.
void KeepStartTicks(bool keep);
bool StartTicksKept();
// Memory held beside the blocks (the frame marks'), within the same budget:
// false, holding nothing, where the bytes would pass it.
bool HoldSampleMemory(std::size_t bytes);
void ReleaseSampleMemory(std::size_t bytes);

// What a slot reads as until its call is written: a reading no call can take
// (-2^63 ticks). Readers skip such slots, those of calls still open.
constexpr std::int64_t kOpenCallTicks = INT64_MIN;

// A slot holds its ticks with the top bit flipped, so that the zero bytes of
// a new block read as kOpenCallTicks: a Start writes nothing to its slot, and
// a block's pages are touched only as its calls are written.
inline std::uint64_t StoredTicks(std::int64_t ticks)
{
    return static_cast<std::uint64_t>(ticks) ^ (std::uint64_t(1) << 63);
}
inline std::int64_t LoadedTicks(std::uint64_t stored)
{
    return static_cast<std::int64_t>(stored ^ (std::uint64_t(1) << 63));
}

// Slots first to first + count - 1 as a reader copied them; starts are 0
// where they were not kept.
struct SamplePiece {
    static constexpr std::size_t kSlots = 1024;
    std::uint64_t first = 0;
    std::size_t count = 0;
    bool hasStarts = false;
    std::int64_t ticks[kSlots];
    std::int64_t starts[kSlots];
};

struct SampleBlock {
    std::uint64_t first;
    std::uint32_t capacity;
    CPublished64* ticks;
    CPublished64* starts;   // null where starts are not kept
};


class CSampleStore {
public:
    CSampleStore() = default;
    ~CSampleStore();
    CSampleStore(const CSampleStore&) = delete;
    CSampleStore& operator=(const CSampleStore&) = delete;

    // Owner: slots added so far (kept or not).
    std::uint64_t Size() const { return size; }

    // Owner: whether the next slot needs a new block.
    bool Full() const { return room == 0; }

    // Owner: adds a slot holding kOpenCallTicks. oldestOpen is the first slot
    // that a call still open may write (blocks from it on stay in memory); it
    // matters only when the store is Full. The table lock is taken only when
    // a new block is needed.
    void Append(std::mutex& tableLock, std::uint64_t oldestOpen)
    {
        if (Full())
            NewBlock(tableLock, size, oldestOpen);
        --room;
        ++size;
    }

    // Owner: adds a slot as Append does, holding ticks; a slot beyond those
    // published, so it is written outside the sequence count.
    void AppendHolding(std::mutex& tableLock, std::uint64_t oldestOpen, std::int64_t ticks)
    {
        Append(tableLock, oldestOpen);
        if (current != nullptr)
            current->ticks[static_cast<std::size_t>(size - 1 - currentFirst)].Set(StoredTicks(ticks));
    }

    // Owner, under the thread's sequence count: the ticks of a call, and its
    // start reading where starts are kept. A slot that was dropped takes nothing.
    void Write(std::uint64_t index, std::int64_t ticks, std::int64_t start)
    {
        SampleBlock* block = index - currentFirst < currentCapacity ? current : Find(index);
        if (block != nullptr)
            WriteIn(block, index, ticks, start);
    }

    // Slot 0, where an averaged record keeps its last sample; 0 when not held.
    // Read under the thread's sequence count.
    std::int64_t First() const
    {
        return !segments.empty() && segments[0].where == Where::memory
                   ? LoadedTicks(segments[0].block->ticks[0].Get())
                   : 0;
    }

    // Owner: slot 0's ticks and start (0 where starts are not kept), when it
    // lies in memory and its call wrote it.
    bool FirstWithStart(std::int64_t& ticks, std::int64_t& start) const;

    // Reader: every slot below count in order, as visit(index, ticks, start,
    // hasStart), each read whole under the thread's sequence count; takes
    // the table lock for a piece at a time and visits with it let go.
    // Returns how many were not kept.
    template <typename Visit>
    std::uint64_t ForEach(std::uint64_t count, const CSequenceLock& sequence, std::mutex& tableLock,
                          Visit visit) const;

    // Reader: the slots below count, copied a piece at a time: the table
    // lock is held for one piece, so that the owner never waits long to add
    // a block or a record, and the piece is visited with it let go.
    class CPieceReader {
    public:
        CPieceReader(const CSampleStore& store, std::uint64_t count, const CSequenceLock& sequence,
                     std::mutex& tableLock)
            : store(store), count(count), sequence(sequence), tableLock(tableLock)
        {
        }
        // The next piece of kept slots; false when there are no more.
        bool Next(SamplePiece& piece);
        // Slots that were not kept (dropped, or not read back from the file).
        std::uint64_t Dropped() const { return dropped; }

    private:
        bool NextSegment();
        void CopyFromMemory(const SampleBlock& block, std::size_t from, SamplePiece& piece) const;

        const CSampleStore& store;
        const std::uint64_t count;
        const CSequenceLock& sequence;
        std::mutex& tableLock;
        std::size_t at = 0;              // the segment being read
        bool inSegment = false;
        std::uint64_t inSegmentSlots = 0;   // of the segment, below count
        std::uint64_t done = 0;          // of those, read
        std::uint64_t dropped = 0;
    };

    // Owner, with no call open: whether every slot lies in memory, in the
    // blocks Append made, all with starts or all without, and if so copies
    // them (starts, where kept) in slot order. An ended thread's record
    // keeps its slots so (EndedRecord.h).
    // False too when memory ran out; throws nothing.
    bool CopyWhole(CNoThrowArray<std::int64_t>& ticks, CNoThrowArray<std::int64_t>& starts, bool& withStarts) const;
    // Owner, on an empty store no reader sees yet: the slots CopyWhole
    // gave, in blocks as Append made them; throws bad_alloc.
    void Restore(std::uint64_t slots, const std::int64_t* ticks, const std::int64_t* starts);

private:
    enum class Where { memory, spilled, dropped };
    struct Segment {
        std::uint64_t first;
        std::uint64_t count;
        Where where;
        SampleBlock* block;      // memory
        std::int64_t offset;     // spilled: where its ticks begin in the file
        bool hasStarts;          // spilled: starts follow the ticks
    };

    void NewBlock(std::mutex& tableLock, std::uint64_t first, std::uint64_t oldestOpen);
    // With the table lock held: false when memory ran out.
    bool PushSegment(const Segment& segment);
    void SpillBlocksBefore(std::uint64_t oldestOpen, bool& spillFailed);
    SampleBlock* Find(std::uint64_t index) const;
    static void WriteIn(SampleBlock* block, std::uint64_t index, std::int64_t ticks, std::int64_t start);
    // Reads count slots from slot from of a spilled segment; false when the
    // file could not give them.
    static bool ReadSpilled(const Segment& segment, std::uint64_t from, std::size_t count, std::int64_t* ticks,
                            std::int64_t* starts);

    std::uint64_t size = 0;
    // Owner's view of the block slots go to now.
    SampleBlock* current = nullptr;
    std::uint64_t currentFirst = 0;
    std::uint64_t currentCapacity = 0;
    std::uint32_t room = 0;   // slots left in the block slots go to now
    std::size_t blocksMade = 0;
    std::size_t heldBytes = 0;
    CNoThrowArray<Segment> segments;   // in slot order; changed under the table lock
};

inline void CSampleStore::WriteIn(SampleBlock* block, std::uint64_t index, std::int64_t ticks, std::int64_t start)
{
    const std::size_t at = static_cast<std::size_t>(index - block->first);
    block->ticks[at].Set(StoredTicks(ticks));
    if (block->starts != nullptr)
        block->starts[at].Set(static_cast<std::uint64_t>(start));
}

template <typename Visit>
std::uint64_t CSampleStore::ForEach(std::uint64_t count, const CSequenceLock& sequence, std::mutex& tableLock,
                                    Visit visit) const
{
    CPieceReader reader(*this, count, sequence, tableLock);
    SamplePiece piece;
    while (reader.Next(piece)) {
        for (std::size_t i = 0; i < piece.count; ++i)
            visit(piece.first + i, piece.ticks[i], piece.starts[i], piece.hasStarts);
    }
    return reader.Dropped();
}

}  // namespace profiler::detail

#endif
