#include "profiler/timing/SampleStore.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "profiler/timing/ReadyBlocks.h"

namespace profiler::detail {

namespace {

// A record's first blocks are small, as most regions are called a few times
// (a thread that made them may end, and keeps them); each block doubles, and
// from the thirteenth on every block holds 8,192 calls.
constexpr std::uint64_t kFirstBlockSlots = 2;
constexpr std::size_t kGrowingBlocks = 12;
constexpr std::uint64_t kLargestBlockSlots = 8192;

#if INTPTR_MAX > INT32_MAX
constexpr std::size_t kDefaultBudget = std::size_t(1) << 30;
#else
// A 32-bit program has 2 GiB of address space for everything it does.
constexpr std::size_t kDefaultBudget = std::size_t(256) << 20;
#endif

std::atomic<std::size_t> budget{kDefaultBudget};
// Bytes held by the blocks of every store, plus what HoldSampleMemory has granted. Relaxed order
// is enough, as the counter publishes no other data.
std::atomic<std::size_t> held{0};
// Read once for each new block, so after a change one store can hold blocks with starts beside
// blocks without them.
std::atomic<bool> keepStarts{false};

// The header and its slots share one allocation. The same sum must be used when a block is added
// to the held bytes and when it is taken off, or the counters drift.
std::size_t BlockBytes(std::uint64_t capacity, bool withStarts)
{
    return sizeof(SampleBlock) + static_cast<std::size_t>(capacity) * sizeof(std::int64_t) * (withStarts ? 2 : 1);
}

SampleBlock* MakeBlock(std::uint64_t first, std::uint64_t capacity, bool withStarts)
{
    void* memory = TakeZeroedBlock(BlockBytes(capacity, withStarts));
    if (memory == nullptr)
        return nullptr;
    SampleBlock* block = static_cast<SampleBlock*>(memory);
    block->first = first;
    block->capacity = static_cast<std::uint32_t>(capacity);
    // calloc's zero bytes are zero values of the lock-free atomics placed on
    // them: every slot reads as kOpenCallTicks until its call is written
    // (StoredTicks), every start as 0.
    block->ticks = reinterpret_cast<CPublished64*>(block + 1);
    block->starts = withStarts ? block->ticks + capacity : nullptr;
    return block;
}

// The argument is the number of blocks made before this one: 0 gives 2 slots, 1 gives 4, 11 gives
// 4,096, and 12 or more gives 8,192. The first twelve blocks together cover 8,190 slots.
std::uint64_t CapacityOfBlock(std::size_t made)
{
    return made < kGrowingBlocks ? kFirstBlockSlots << made : kLargestBlockSlots;
}

// Blocks of every size a store grows through, kept ready (ReadyBlocks.h):
// one of each growing size, and of the largest enough for a thread that
// fills one in a third of a millisecond while the helper looks every
// millisecond or two. Once for each form of block, as the first store of
// that form takes its first block.
constexpr unsigned kLargestBlocksReady = 4;
std::atomic<bool> keptReady[2] = {{false}, {false}};
// The store's list of blocks starts with room for this many.
constexpr std::size_t kFirstSegments = 4;

void KeepBlocksReady(bool withStarts, std::size_t firstSegmentBytes)
{
    if (keptReady[withStarts].load(std::memory_order_relaxed) || keptReady[withStarts].exchange(true))
        return;
    for (std::size_t made = 0; made <= kGrowingBlocks; ++made)
        KeepZeroedBlocksReady(BlockBytes(CapacityOfBlock(made), withStarts),
                              made < kGrowingBlocks ? 1 : kLargestBlocksReady);
    KeepZeroedBlocksReady(firstSegmentBytes, 1);
}

}  // namespace

void SetSampleMemoryBudget(std::size_t bytes)
{
    budget.store(bytes, std::memory_order_relaxed);
}

std::size_t SampleMemoryBudget()
{
    return budget.load(std::memory_order_relaxed);
}

std::size_t SampleMemoryHeld()
{
    return held.load(std::memory_order_relaxed);
}

void KeepStartTicks(bool keep)
{
    keepStarts.store(keep, std::memory_order_relaxed);
}

bool StartTicksKept()
{
    return keepStarts.load(std::memory_order_relaxed);
}

// Grants all the bytes or none. A failed exchange reloads the current total, so the budget is
// tested again against what other threads have added meanwhile. A caller that got true owes
// ReleaseSampleMemory the same number.
bool HoldSampleMemory(std::size_t bytes)
{
    std::size_t now = held.load(std::memory_order_relaxed);
    do {
        if (now + bytes > budget.load(std::memory_order_relaxed))
            return false;
    } while (!held.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
    return true;
}

void ReleaseSampleMemory(std::size_t bytes)
{
    held.fetch_sub(bytes, std::memory_order_relaxed);
}

// Only segments in memory own a block; the bytes of spilled ones were already taken off heldBytes
// when they moved.
CSampleStore::~CSampleStore()
{
    for (Segment& segment : segments) {
        if (segment.where == Where::memory)
            std::free(segment.block);
    }
    held.fetch_sub(heldBytes, std::memory_order_relaxed);
}

// Reads count slots beginning at slot from of the segment, not of the record. In a segment of 8
// slots with from 2, the ticks lie 16 bytes past the offset and the starts 80, after all 8 ticks.
// Without kept starts, the starts array is left untouched for the caller to fill.
bool CSampleStore::ReadSpilled(const Segment& segment, std::uint64_t from, std::size_t count, std::int64_t* ticks,
                               std::int64_t* starts)
{
    const std::size_t bytes = count * sizeof(std::int64_t);
    const std::int64_t ticksAt = segment.offset + static_cast<std::int64_t>(from * sizeof(std::int64_t));
    const std::int64_t startsAt = segment.offset + static_cast<std::int64_t>((segment.count + from) * sizeof(std::int64_t));
    if (!ReadSpilledBytes(ticksAt, ticks, bytes))
        return false;
    if (segment.hasStarts && !ReadSpilledBytes(startsAt, starts, bytes))
        return false;
    // The file holds the slots as they were stored.
    for (std::size_t i = 0; i < count; ++i)
        ticks[i] = LoadedTicks(static_cast<std::uint64_t>(ticks[i]));
    return true;
}

// Binary search, relying on segments that ascend and do not overlap. Null means that the slot has
// no memory to write to or read: it was spilled, dropped, or lies in no segment.
SampleBlock* CSampleStore::Find(std::uint64_t index) const
{
    std::size_t low = 0;
    std::size_t high = segments.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const Segment& segment = segments[middle];
        if (index < segment.first)
            high = middle;
        else if (index - segment.first >= segment.count)
            low = middle + 1;
        else
            return segment.where == Where::memory ? segment.block : nullptr;
    }
    return nullptr;
}

// Moves finished blocks out oldest first, with the table lock held by the caller. A failed write
// stops the pass: that block stays in memory and usable, while the ones moved before it stay
// spilled.
void CSampleStore::SpillBlocksBefore(std::uint64_t oldestOpen, bool& spillFailed)
{
    for (Segment& segment : segments) {
        // Slots 6 to 13 form a segment with first 6 and count 8: it may go once the oldest open
        // call is 14, but not at 13. Later segments end later still, so the pass can stop here.
        if (segment.first + segment.count > oldestOpen)
            break;   // an open call may still write here
        if (segment.where != Where::memory)
            continue;
        SampleBlock* block = segment.block;
        const bool withStarts = block->starts != nullptr;
        const std::size_t bytes = static_cast<std::size_t>(segment.count) * sizeof(std::int64_t) * (withStarts ? 2 : 1);
        const std::int64_t offset = SpillBytes(block->ticks, bytes);
        if (offset < 0) {
            spillFailed = true;
            return;
        }
        segment.where = Where::spilled;
        segment.offset = offset;
        segment.hasStarts = withStarts;
        segment.block = nullptr;
        // The newest block can be spilled too when all its calls have closed; current must not
        // keep pointing at memory about to be freed.
        if (block == current)
            current = nullptr;
        // Worked out before the free, as the capacity is read from the block itself.
        const std::size_t freed = BlockBytes(block->capacity, withStarts);
        std::free(block);
        heldBytes -= freed;
        held.fetch_sub(freed, std::memory_order_relaxed);
    }
}

void CSampleStore::NewBlock(std::mutex& tableLock, std::uint64_t first, std::uint64_t oldestOpen)
{
    const std::uint64_t capacity = CapacityOfBlock(blocksMade);
    const bool withStarts = keepStarts.load(std::memory_order_relaxed);
    const std::size_t bytes = BlockBytes(capacity, withStarts);
    ++blocksMade;
    KeepBlocksReady(withStarts, kFirstSegments * sizeof(Segment));

    std::lock_guard<std::mutex> hold(tableLock);
    bool spillFailed = false;
    if (held.load(std::memory_order_relaxed) + bytes > budget.load(std::memory_order_relaxed))
        SpillBlocksBefore(oldestOpen, spillFailed);

    SampleBlock* block = nullptr;
    // Over the budget with nowhere to spill, the samples are dropped rather
    // than let the program run out of memory.
    const bool overBudget = held.load(std::memory_order_relaxed) + bytes > budget.load(std::memory_order_relaxed);
    if (!(overBudget && spillFailed)) {
        block = MakeBlock(first, capacity, withStarts);
        if (block == nullptr && !spillFailed) {
            SpillBlocksBefore(oldestOpen, spillFailed);
            block = MakeBlock(first, capacity, withStarts);
        }
    }

    Segment segment{first, capacity, Where::memory, block, 0, false};
    if (block == nullptr)
        segment.where = Where::dropped;
    if (block == nullptr && !segments.empty() && segments.back().where == Where::dropped &&
        segments.back().first + segments.back().count == first) {
        segments.back().count += capacity;
    } else if (!PushSegment(segment)) {
        std::free(block);
        block = nullptr;   // the slots of this block are lost uncounted by any segment
    }

    current = block;
    currentFirst = first;
    currentCapacity = capacity;
    room = static_cast<std::uint32_t>(capacity);
    if (block != nullptr) {
        heldBytes += bytes;
        held.fetch_add(bytes, std::memory_order_relaxed);
    }
}

// The list of blocks grows into room made ready, asked for as the room
// before it filled.
bool CSampleStore::PushSegment(const Segment& segment)
{
    if (segments.size() == segments.capacity()) {
        const std::size_t wanted = segments.capacity() == 0 ? kFirstSegments : segments.capacity() * 2;
        if (void* room = TakeZeroedBlock(wanted * sizeof(Segment)))
            segments.MoveInto(room, wanted);
    }
    if (!segments.Push(segment))
        return false;
    if (segments.size() == segments.capacity())
        AskForZeroedBlock(segments.capacity() * 2 * sizeof(Segment));
    return true;
}

// Gives the record's first call, if its block is still in memory and the call has closed. A start
// of 0 stands for starts that were not kept.
bool CSampleStore::FirstWithStart(std::int64_t& ticks, std::int64_t& start) const
{
    if (segments.empty() || segments[0].where != Where::memory)
        return false;
    const SampleBlock& block = *segments[0].block;
    ticks = LoadedTicks(block.ticks[0].Get());
    start = block.starts != nullptr ? static_cast<std::int64_t>(block.starts[0].Get()) : 0;
    return ticks != kOpenCallTicks;
}

// Succeeds only if every block is in memory, in the regular sequence of capacities, and all agree
// on keeping starts; otherwise the store has to stay as it is. An empty store succeeds with empty
// arrays.
bool CSampleStore::CopyWhole(CNoThrowArray<std::int64_t>& ticks, CNoThrowArray<std::int64_t>& starts,
                             bool& withStarts) const
{
    if (segments.size() != blocksMade)
        return false;   // a block's segment was lost
    withStarts = !segments.empty() && segments[0].where == Where::memory && segments[0].block->starts != nullptr;
    std::uint64_t first = 0;
    for (std::size_t made = 0; made < segments.size(); ++made) {
        const Segment& segment = segments[made];
        if (segment.where != Where::memory || segment.first != first || segment.count != CapacityOfBlock(made) ||
            (segment.block->starts != nullptr) != withStarts)
            return false;
        first += segment.count;
    }
    // Some used slots lie past the last segment, so the copy would have a hole at its end.
    if (first < size)
        return false;
    if (!ticks.Resize(static_cast<std::size_t>(size), 0) ||
        !starts.Resize(withStarts ? static_cast<std::size_t>(size) : 0, 0))
        return false;
    for (const Segment& segment : segments) {
        const SampleBlock& block = *segment.block;
        for (std::uint64_t at = 0; at < segment.count && segment.first + at < size; ++at) {
            const std::size_t slot = static_cast<std::size_t>(segment.first + at);
            ticks[slot] = LoadedTicks(block.ticks[at].Get());
            if (withStarts)
                starts[slot] = static_cast<std::int64_t>(block.starts[at].Get());
        }
    }
    return true;
}

// Expects a store with no blocks yet, as slots are numbered from 0 and capacities follow
// blocksMade. If memory runs out it throws; the blocks already added are in segments and counted,
// so the destructor frees them.
void CSampleStore::Restore(std::uint64_t slots, const std::int64_t* ticks, const std::int64_t* starts)
{
    for (std::uint64_t first = 0; first < slots;) {
        const std::uint64_t capacity = CapacityOfBlock(blocksMade);
        const bool withStarts = starts != nullptr;
        SampleBlock* block = MakeBlock(first, capacity, withStarts);
        if (block == nullptr)
            throw std::bad_alloc();
        if (!segments.Push(Segment{first, capacity, Where::memory, block, 0, false})) {
            std::free(block);
            throw std::bad_alloc();
        }
        const std::size_t bytes = BlockBytes(capacity, withStarts);
        heldBytes += bytes;
        held.fetch_add(bytes, std::memory_order_relaxed);
        ++blocksMade;
        for (std::uint64_t at = 0; at < capacity && first + at < slots; ++at) {
            block->ticks[at].Set(StoredTicks(ticks[first + at]));
            if (withStarts)
                block->starts[at].Set(static_cast<std::uint64_t>(starts[first + at]));
        }
        current = block;
        currentFirst = first;
        currentCapacity = capacity;
        // With 10 slots the blocks hold 2, 4 and 8: the last one uses 4 and leaves room for 4 more
        // calls.
        const std::uint64_t used = slots - first < capacity ? slots - first : capacity;
        room = static_cast<std::uint32_t>(capacity - used);
        first += capacity;
    }
    size = slots;
}


// The segment at, or the next that holds kept slots below count; false past
// the last. A segment dropped whole counts as dropped.
bool CSampleStore::CPieceReader::NextSegment()
{
    for (;; ++at) {
        Segment segment;
        {
            // Copies the segment rather than keeping a reference, as a block added after the lock
            // is released may move the list or change the entry.
            std::lock_guard<std::mutex> hold(tableLock);
            if (at >= store.segments.size())
                return false;
            segment = store.segments[at];
        }
        if (segment.first >= count)
            return false;
        // Cuts the last segment off at count: with count 10, a segment of 8 slots from 6 gives 4.
        inSegmentSlots = count - segment.first < segment.count ? count - segment.first : segment.count;
        done = 0;
        if (segment.where != Where::dropped)
            return true;
        dropped += inSegmentSlots;
    }
}

// Hands out the kept slots in ascending order, at most kSlots at a time, stepping over dropped
// segments. False means that the end was reached; a failed read from the spill file only adds to
// dropped.
bool CSampleStore::CPieceReader::Next(SamplePiece& piece)
{
    for (;;) {
        if (!inSegment) {
            if (!NextSegment())
                return false;
            inSegment = true;
        }
        if (done >= inSegmentSlots) {
            inSegment = false;
            ++at;
            continue;
        }
        piece.count = static_cast<std::size_t>(inSegmentSlots - done < SamplePiece::kSlots ? inSegmentSlots - done
                                                                                           : SamplePiece::kSlots);
        Segment segment;
        bool inMemory = false;
        {
            std::lock_guard<std::mutex> hold(tableLock);
            segment = store.segments[at];   // it may have moved to the spill file meanwhile
            if (segment.where == Where::memory) {
                inMemory = true;
                // Must happen under the lock, since a spill frees the block while holding it. The
                // read from the spill file below needs only the copied segment, so the lock is not
                // held during file access.
                CopyFromMemory(*segment.block, static_cast<std::size_t>(done), piece);
            }
        }
        piece.first = segment.first + done;
        if (!inMemory) {
            if (!ReadSpilled(segment, done, piece.count, piece.ticks, piece.starts)) {
                // Gives up the rest of the segment. Slots handed out in earlier pieces are not
                // counted as dropped.
                dropped += inSegmentSlots - done;
                inSegment = false;
                ++at;
                continue;
            }
            piece.hasStarts = segment.hasStarts;
            if (!piece.hasStarts)
                std::fill(piece.starts, piece.starts + piece.count, std::int64_t{0});
        }
        done += piece.count;
        return true;
    }
}

// With the table lock held. Runs of 64 slots are copied whole between two
// readings of the count that agree, so that no slot is seen half written.
void CSampleStore::CPieceReader::CopyFromMemory(const SampleBlock& block, std::size_t from, SamplePiece& piece) const
{
    constexpr std::size_t kRun = 64;
    constexpr int kRunAttempts = 16;
    const bool hasStarts = block.starts != nullptr;
    piece.hasStarts = hasStarts;
    const auto readSlots = [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            piece.ticks[i] = LoadedTicks(block.ticks[from + i].Get());
            piece.starts[i] = hasStarts ? static_cast<std::int64_t>(block.starts[from + i].Get()) : 0;
        }
    };
    for (std::size_t run = 0; run < piece.count; run += kRun) {
        const std::size_t end = piece.count - run < kRun ? piece.count : run + kRun;
        // The count is the thread's, moved by every Stop on it: a run that
        // no gap between two Stops holds is read a slot at a time, each slot
        // whole.
        sequence.ReadRangeWhole(end - run, kRunAttempts,
                                [&](std::size_t first, std::size_t last) { readSlots(run + first, run + last); });
    }
}

}  // namespace profiler::detail
