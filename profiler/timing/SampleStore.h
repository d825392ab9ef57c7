#ifndef PROFILER_SAMPLE_STORE_H
#define PROFILER_SAMPLE_STORE_H

// Internal to the profiler: the ticks of a record's calls, one slot a call,
// held in blocks that are never copied or resized. Past the memory budget,
// full blocks move to the spill file; only when that fails too are the
// samples of a block dropped (still counted).
//
// One thread owns a store and is the only one that adds or writes slots; it
// writes them under its record's sequence count. Other threads read it while
// they hold the lock of the owner's table, which the owner also holds
// whenever it changes the store's list of blocks.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "profiler/timing/Published.h"
#include "profiler/timing/SpillFile.h"

namespace profiler::detail {

// Process-wide accounting of the bytes held in blocks.
void SetSampleMemoryBudget(std::size_t bytes);
std::size_t SampleMemoryBudget();
std::size_t SampleMemoryHeld();
// While on, new blocks keep each call's start reading beside its ticks.
void KeepStartTicks(bool keep);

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

    // Owner: adds a slot holding 0. oldestOpen is the first slot that a call
    // still open may write (blocks from it on stay in memory). The table lock
    // is taken only when a new block is needed.
    void Append(std::mutex& tableLock, std::uint64_t oldestOpen)
    {
        if (size - currentFirst >= currentCapacity)
            NewBlock(tableLock, size, oldestOpen);
        ++size;
    }

    // Owner: adds a slot as Append does, holding ticks; a slot beyond those
    // published, so it is written outside the sequence count.
    void AppendHolding(std::mutex& tableLock, std::uint64_t oldestOpen, std::int64_t ticks)
    {
        Append(tableLock, oldestOpen);
        if (current != nullptr)
            current->ticks[static_cast<std::size_t>(size - 1 - currentFirst)].Set(static_cast<std::uint64_t>(ticks));
    }

    // Owner, under the record's sequence count: the ticks of a call, and its
    // start reading where starts are kept. A slot that was dropped takes nothing.
    void Write(std::uint64_t index, std::int64_t ticks, std::int64_t start)
    {
        SampleBlock* block = index - currentFirst < currentCapacity ? current : Find(index);
        if (block != nullptr)
            WriteIn(block, index, ticks, start);
    }

    // Slot 0, where an averaged record keeps its last sample; 0 when not held.
    // Read under the record's sequence count.
    std::int64_t First() const
    {
        return !segments.empty() && segments.front().where == Where::memory
                   ? static_cast<std::int64_t>(segments.front().block->ticks[0].Get())
                   : 0;
    }

    // Reader, with the table lock held: every slot below count in order, as
    // visit(index, ticks, start, hasStart), each read whole under the
    // record's sequence count; returns how many were not kept.
    template <typename Visit>
    std::uint64_t ForEach(std::uint64_t count, const CSequence& sequence, Visit visit) const;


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
    void SpillBlocksBefore(std::uint64_t oldestOpen, bool& spillFailed);
    SampleBlock* Find(std::uint64_t index) const;
    static void WriteIn(SampleBlock* block, std::uint64_t index, std::int64_t ticks, std::int64_t start);
    // Returns how many of the segment's first count slots could not be read.
    template <typename Visit>
    std::uint64_t VisitSpilled(const Segment& segment, std::uint64_t count, Visit& visit) const;

    std::uint64_t size = 0;
    // Owner's view of the block slots go to now.
    SampleBlock* current = nullptr;
    std::uint64_t currentFirst = 0;
    std::uint64_t currentCapacity = 0;
    std::size_t blocksMade = 0;
    std::size_t heldBytes = 0;
    std::vector<Segment> segments;   // in slot order; changed under the table lock
};

inline void CSampleStore::WriteIn(SampleBlock* block, std::uint64_t index, std::int64_t ticks, std::int64_t start)
{
    const std::size_t at = static_cast<std::size_t>(index - block->first);
    block->ticks[at].Set(static_cast<std::uint64_t>(ticks));
    if (block->starts != nullptr)
        block->starts[at].Set(static_cast<std::uint64_t>(start));
}

template <typename Visit>
std::uint64_t CSampleStore::ForEach(std::uint64_t count, const CSequence& sequence, Visit visit) const
{
    // A piece of a block is copied whole between two readings of the count
    // that agree, so that no slot is seen half written.
    constexpr std::uint64_t kPiece = 64;
    std::int64_t ticks[kPiece];
    std::int64_t starts[kPiece];
    std::uint64_t dropped = 0;
    for (const Segment& segment : segments) {
        if (segment.first >= count)
            break;
        const std::uint64_t inSegment = count - segment.first < segment.count ? count - segment.first : segment.count;
        if (segment.where == Where::memory) {
            const SampleBlock& block = *segment.block;
            for (std::uint64_t done = 0; done < inSegment; done += kPiece) {
                const std::size_t piece = static_cast<std::size_t>(inSegment - done < kPiece ? inSegment - done : kPiece);
                const std::size_t from = static_cast<std::size_t>(done);
                for (int attempt = 0;; ++attempt) {
                    const std::uint32_t begun = sequence.BeginRead();
                    for (std::size_t i = 0; i < piece; ++i) {
                        ticks[i] = static_cast<std::int64_t>(block.ticks[from + i].Get());
                        starts[i] = block.starts != nullptr ? static_cast<std::int64_t>(block.starts[from + i].Get()) : 0;
                    }
                    if (sequence.ReadWasGood(begun))
                        break;
                    if (attempt > 64)
                        std::this_thread::yield();
                }
                for (std::size_t i = 0; i < piece; ++i)
                    visit(segment.first + done + i, ticks[i], starts[i], block.starts != nullptr);
            }
        } else if (segment.where == Where::dropped) {
            dropped += inSegment;
        } else {
            dropped += VisitSpilled(segment, inSegment, visit);
        }
    }
    return dropped;
}

// Read back in pieces, so that a reader holds little memory whatever the
// segment's size.
template <typename Visit>
std::uint64_t CSampleStore::VisitSpilled(const Segment& segment, std::uint64_t count, Visit& visit) const
{
    constexpr std::uint64_t kPiece = 1024;
    std::int64_t ticks[kPiece];
    std::int64_t starts[kPiece];
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t piece = count - done < kPiece ? count - done : kPiece;
        const std::size_t bytes = static_cast<std::size_t>(piece) * sizeof(std::int64_t);
        const std::int64_t ticksAt = segment.offset + static_cast<std::int64_t>(done * sizeof(std::int64_t));
        const std::int64_t startsAt =
            segment.offset + static_cast<std::int64_t>((segment.count + done) * sizeof(std::int64_t));
        if (!ReadSpilledBytes(ticksAt, ticks, bytes) ||
            (segment.hasStarts && !ReadSpilledBytes(startsAt, starts, bytes)))
            return count - done;
        for (std::uint64_t i = 0; i < piece; ++i) {
            const std::size_t at = static_cast<std::size_t>(i);
            visit(segment.first + done + i, ticks[at], segment.hasStarts ? starts[at] : 0, segment.hasStarts);
        }
        done += piece;
    }
    return 0;
}

}  // namespace profiler::detail

#endif
