#ifndef PROFILER_RECORD_H
#define PROFILER_RECORD_H

// Internal to the profiler: the record of one pair of labels on one thread.
// The owning thread times it without locks; other threads read it only
// through ReadFigures, with the table lock held, and ForEachSample. Its open
// calls are frames of the thread's stack (ThreadCalls.h), which hand each
// call's number and start back to Close, under the thread's sequence count.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "profiler/timing/Labels.h"
#include "profiler/timing/OwnedCount.h"
#include "profiler/timing/Published.h"
#include "profiler/timing/RecordAccounting.h"
#include "profiler/timing/SampleStore.h"

namespace profiler::detail {

class CEndedRecord;
class CThreadTable;

// What an averaged or per-call record shows apart from its per-call ticks,
// as one consistent set.
struct alignas(8) RecordFigures {
    bool averaged = false;
    // Averaged: the window's last call (number sampleLimit) has closed; in
    // the word of openCalls, published with it.
    bool windowFilled = false;
    // Calls opened and not yet closed that the count holds (an averaged
    // record's beyond its window are in no count). Read, callCount is of the
    // closed calls alone, and the slots of open calls are skipped.
    std::uint32_t openCalls = 0;
    std::uint64_t callCount = 0;
    std::uint32_t sampleLimit = 1;
    std::uint64_t slots = 0;          // per-call slots, or the averaged record's one (the store's)
    std::int64_t lastTicks = 0;       // slot 0: an averaged record's last sample added (the store's)
    std::int64_t totalTicks = 0;
    std::uint64_t sampleCount = 0;
    std::int64_t minTicks = 0;
    std::int64_t maxTicks = 0;
    // Averaged: the start and ticks of the call that filled the window once
    // it closed, else of the last one added; markTicks is -1 with none.
    std::int64_t markStart = 0;
    std::int64_t markTicks = -1;
    // Of the averaged samples, for their variance: a double, as 4 billion
    // squares of any tick count overflow every integer type.
    double sumSquares = 0;
};

class CRecord {
public:
    // A record with its labels copied into its own block, made without
    // throwing (NoThrowArray.h); null when memory ran out. Freed by Free.
    static CRecord* Make(CThreadTable& table, std::mutex& tableLock, const CSequenceLock& sequence,
                         std::string_view function, std::string_view location, std::string_view notes, bool averaged,
                         std::uint32_t sampleLimit);
    static void Free(CRecord* record);
    CRecord(const CRecord&) = delete;
    CRecord& operator=(const CRecord&) = delete;

    // In the record's own block.
    const std::string_view function;
    const std::string_view location;
    const std::string_view notes;
    CThreadTable& table;
    // Self and covered time, kept by the thread's CThreadCalls.
    RecordAccounting accounting;
    // Where the labels the record was made with lie, when both are fixed
    // text (FixedText.h); null otherwise.
    const char* const fixedFunction;
    const char* const fixedLocation;
    // Its place among its table's records (CThreadTable::LiveAt), set by
    // the table as it adds the record or makes it live again.
    std::uint32_t place = 0;

    // Whether the labels name this record: the record's own fixed text at
    // the same addresses and lengths, or else the same bytes.
    bool NamedBy(std::string_view givenFunction, std::string_view givenLocation) const
    {
        if (givenFunction.data() == fixedFunction && givenLocation.data() == fixedLocation && fixedFunction != nullptr)
            return givenFunction.size() == function.size() && givenLocation.size() == location.size();
        return SameLabel(function, givenFunction) && SameLabel(location, givenLocation);
    }

    // Owner: counts a call and opens it; returns its number, which the
    // thread's frame keeps for Close. Other threads see the call as open
    // from here on.
    std::uint64_t Open(bool averagedStart)
    {
        RecordFigures& own = figures.own;
        if (averagedStart) {
            if (store.Size() == 0)
                store.AppendHolding(tableLock, 0, 0);
            // A per-call record that an averaged Start reaches changes kind.
            if (!own.averaged)
                TurnAveraged();
            // Counting stops one past the window, so the report fires only
            // once; in 64 bits, so that no limit wraps.
            if (own.callCount < static_cast<std::uint64_t>(own.sampleLimit) + 1)
                ++own.callCount;
        } else if (own.averaged) {
            // An averaged record keeps slot 0; the slot counts as written.
            store.AppendHolding(tableLock, 0, 0);
            ++own.callCount;
        } else {
            // The new slot holds kOpenCallTicks until its Stop writes it.
            if (store.Full())
                AppendInNewBlock();
            else
                store.Append(tableLock, 0);
            ++own.callCount;
        }
        if (Counted(own.callCount)) {
            ++own.openCalls;
            // Published at once, so that other threads see a call open
            // before any Stop; a word of its own, outside the sequence count.
            openedSinceStop.store(openedSinceStop.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }
        return own.callCount;
    }

    // Owner, under the thread's sequence count: closes the call of the given
    // number and start at the given reading. True when the Stop reports,
    // with what it reports in closed (left as it was otherwise).
    struct Closed {
        std::uint64_t callNumber;
        std::int64_t ticks;
    };
    bool Close(std::uint64_t number, std::int64_t startTicks, std::int64_t stopTicks, Closed& closed)
    {
        RecordFigures& own = figures.own;
        openedSinceStop.store(0, std::memory_order_relaxed);
        // Wrapping arithmetic: defined whatever two readings it is given.
        const std::int64_t elapsed =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(stopTicks) - static_cast<std::uint64_t>(startTicks));
        if (own.averaged)
            return CloseAveraged(number, startTicks, elapsed, closed);
        // A per-call record counts every call, and a record never turns
        // per-call again: this call is one of its open calls.
        --own.openCalls;
        store.Write(number - 1, elapsed, startTicks);
        closed.callNumber = number;
        closed.ticks = elapsed;
        // Its count says how many slots it has too (ReadFigures).
        figures.PublishAt<offsetof(RecordFigures, openCalls)>(own.openCalls);
        figures.PublishAt<offsetof(RecordFigures, callCount)>(own.callCount);
        return true;
    }

    // The owner reads its own figures; any other thread, with the table lock
    // held, the figures as of the owner's latest Stop, with the calls opened
    // since counted as open.
    RecordFigures ReadFigures(bool byOwner) const;
    // Every slot below count but those of open calls, as CSampleStore::ForEach
    // visits them; returns how many were not kept.
    template <typename Visit>
    std::uint64_t ForEachSample(std::uint64_t count, Visit visit) const
    {
        return store.ForEach(count, sequence, tableLock,
                             [&visit](std::uint64_t index, std::int64_t ticks, std::int64_t start, bool hasStart) {
                                 if (ticks != kOpenCallTicks)
                                     visit(index, ticks, start, hasStart);
                             });
    }

private:
    // Folds a record whose thread ended, and makes it live again.
    friend class CEndedRecord;

    // The labels in the record's block; fixedFunction and fixedLocation as
    // the members of those names.
    CRecord(CThreadTable& table, std::mutex& tableLock, const CSequenceLock& sequence, std::string_view function,
            std::string_view location, std::string_view notes, const char* fixedFunction, const char* fixedLocation,
            bool averaged, std::uint32_t sampleLimit);
    ~CRecord() = default;

    // A per-call slot in a new block: the blocks from the record's oldest
    // open call on stay in memory.
    void AppendInNewBlock();

    // Whether a call of this number is in the record's count.
    bool Counted(std::uint64_t number) const
    {
        return !figures.own.averaged || number <= figures.own.sampleLimit;
    }

    // Owner: the record timed per call becomes averaged, its window of 1
    // (the sample limit a per-call record has): its first call is the
    // window's, the later ones are past it. Told once in the debugger output.
    void TurnAveraged();

    // Slot 0 as an averaged record's last sample added: 0 where no call wrote
    // it (a per-call call still open when the record turned averaged).
    std::int64_t LastAdded() const
    {
        const std::int64_t first = store.First();
        return first == kOpenCallTicks ? 0 : first;
    }

    bool CloseAveraged(std::uint64_t number, std::int64_t startTicks, std::int64_t elapsed, Closed& closed)
    {
        RecordFigures& own = figures.own;
        if (number <= own.sampleLimit && own.openCalls > 0)
            --own.openCalls;
        bool report = false;
        if (number < own.sampleLimit) {
            AddAveragedSample(elapsed);
            // The call that filled the window stays the mark once it closed.
            if (!own.windowFilled)
                Mark(startTicks, elapsed);
        } else if (number == own.sampleLimit) {
            own.windowFilled = true;
            report = true;
            closed.callNumber = own.callCount;
            closed.ticks = LastAdded();
            Mark(startTicks, elapsed);
        }
        own.slots = store.Size();
        figures.PublishAt<offsetof(RecordFigures, openCalls)>(own.openCalls);
        figures.PublishAt<offsetof(RecordFigures, callCount)>(own.callCount);
        figures.PublishAt<offsetof(RecordFigures, slots)>(own.slots);
        return report;
    }

    void AddAveragedSample(std::int64_t elapsed)
    {
        RecordFigures& own = figures.own;
        own.totalTicks += elapsed;
        if (own.sampleCount == 0 || elapsed < own.minTicks)
            own.minTicks = elapsed;
        if (own.sampleCount == 0 || elapsed > own.maxTicks)
            own.maxTicks = elapsed;
        ++own.sampleCount;
        own.sumSquares += static_cast<double>(elapsed) * static_cast<double>(elapsed);
        store.Write(0, elapsed, 0);
        figures.PublishAt<offsetof(RecordFigures, totalTicks)>(own.totalTicks);
        figures.PublishAt<offsetof(RecordFigures, sampleCount)>(own.sampleCount);
        figures.PublishAt<offsetof(RecordFigures, minTicks)>(own.minTicks);
        figures.PublishAt<offsetof(RecordFigures, maxTicks)>(own.maxTicks);
        figures.PublishAt<offsetof(RecordFigures, sumSquares)>(own.sumSquares);
    }

    void Mark(std::int64_t start, std::int64_t elapsed)
    {
        RecordFigures& own = figures.own;
        own.markStart = start;
        own.markTicks = elapsed;
        figures.PublishAt<offsetof(RecordFigures, markStart)>(own.markStart);
        figures.PublishAt<offsetof(RecordFigures, markTicks)>(own.markTicks);
    }

    std::mutex& tableLock;
    CSampleStore store;

    // The owner's figures (slot 0 is the store's), and what other threads
    // read of them: published at every Stop under the thread's sequence
    // count, which the same Stop's call tree figures share.
    const CSequenceLock& sequence;
    CPublishedFigures<RecordFigures> figures;
    // Calls opened since the latest Stop, written by each Start outside the
    // sequence count; the Stop sets it to 0 under the count.
    std::atomic<std::uint32_t> openedSinceStop{0};
};

}  // namespace profiler::detail

#endif
