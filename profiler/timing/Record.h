#ifndef PROFILER_RECORD_H
#define PROFILER_RECORD_H

// Internal to the profiler: the record of one pair of labels on one thread.
// The owning thread times it without locks; other threads read it only
// through ReadFigures, with the table lock held, and ForEachSample.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "profiler/timing/Labels.h"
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
    // Calls opened and not yet closed that the count holds (an averaged
    // record's beyond its window are in no count). Read, callCount is of the
    // closed calls alone, and the slots of open calls are skipped.
    std::uint32_t openCalls = 0;
    std::uint64_t callCount = 0;
    std::uint32_t sampleLimit = 1;
    // Owner: calls opened since the latest Stop, published at each Start
    // without the sequence count (the word holds no other figure that
    // changes), so that other threads see a call open before any Stop.
    std::uint32_t openedSinceStop = 0;
    std::uint64_t slots = 0;          // per-call slots, or the averaged record's one (the store's)
    std::int64_t lastTicks = 0;       // slot 0: an averaged record's last sample added (the store's)
    std::int64_t totalTicks = 0;
    std::uint64_t sampleCount = 0;
    std::int64_t minTicks = 0;
    std::int64_t maxTicks = 0;
    // Averaged: the start and ticks of the call that filled the window, or
    // of the last one added while it is open; markTicks is -1 with none.
    std::int64_t markStart = 0;
    std::int64_t markTicks = -1;
    // Of the averaged samples, for their variance: a double, as 4 billion
    // squares of any tick count overflow every integer type.
    double sumSquares = 0;
};

// What a per-call slot holds while its call is open: a reading no call can
// take (2^63 ticks).
constexpr std::int64_t kOpenCallTicks = INT64_MIN;

// A call opened by Start and not yet closed by Stop.
struct OpenCall {
    std::uint64_t number;     // the record's call count that the Start gave it
    std::int64_t startTicks;
};

class CRecord {
public:
    CRecord(CThreadTable& table, std::mutex& tableLock, std::string_view function, std::string_view location,
            std::string_view notes, bool averaged, std::uint32_t sampleLimit);
    CRecord(const CRecord&) = delete;
    CRecord& operator=(const CRecord&) = delete;

    const std::string function;
    const std::string location;
    const std::string notes;
    CThreadTable& table;
    // Self and covered time, kept by the thread's CThreadCalls.
    RecordAccounting accounting;
    // Where the labels the record was made with lie, when both are fixed
    // text (FixedText.h); null otherwise.
    const char* const fixedFunction;
    const char* const fixedLocation;

    // Whether the labels name this record: the record's own fixed text at
    // the same addresses and lengths, or else the same bytes.
    bool NamedBy(std::string_view givenFunction, std::string_view givenLocation) const
    {
        if (givenFunction.data() == fixedFunction && givenLocation.data() == fixedLocation && fixedFunction != nullptr)
            return givenFunction.size() == function.size() && givenLocation.size() == location.size();
        return SameLabel(function, givenFunction) && SameLabel(location, givenLocation);
    }

    // Owner: counts the call and opens it; returns where the Start's counter
    // reading goes (null when the call could not be opened). Other threads
    // see the call as open from here on.
    std::int64_t* Open(bool averagedStart)
    {
        RecordFigures& own = figures.own;
        if (averagedStart) {
            if (store.Size() == 0)
                store.Append(tableLock, 0);
            // Counting stops one past the window, so the report fires only
            // once; in 64 bits, so that no limit wraps.
            if (own.callCount < static_cast<std::uint64_t>(own.sampleLimit) + 1)
                ++own.callCount;
            own.averaged = true;
        } else {
            // Slots from the oldest open call on stay in memory: its Stop
            // writes there; an averaged record keeps slot 0.
            if (own.averaged)
                store.Append(tableLock, 0);
            else
                store.AppendHolding(tableLock, open.empty() ? ~std::uint64_t(0) : open.front().number - 1,
                                    kOpenCallTicks);
            ++own.callCount;
        }
        if (Counted(own.callCount)) {
            ++own.openCalls;
            ++own.openedSinceStop;
            figures.Publish(own.openedSinceStop);
        }
        if (open.size() == open.capacity())
            return OpenGrowing();
        open.push_back(OpenCall{own.callCount, 0});
        return &open.back().startTicks;
    }

    // Owner: closes the innermost open call at the given reading. False when
    // none is open; closed says what to report, if anything.
    struct Closed {
        bool report = false;
        std::uint64_t callNumber = 0;
        std::int64_t ticks = 0;
    };
    bool Close(std::int64_t stopTicks, Closed& closed)
    {
        if (open.empty())
            return false;
        RecordFigures& own = figures.own;
        const OpenCall call = open.back();
        open.pop_back();
        if (Counted(call.number) && own.openCalls > 0)
            --own.openCalls;
        own.openedSinceStop = 0;
        // Wrapping arithmetic: defined whatever two readings it is given.
        const std::int64_t elapsed = static_cast<std::int64_t>(static_cast<std::uint64_t>(stopTicks) -
                                                               static_cast<std::uint64_t>(call.startTicks));
        sequence.BeginWrite();
        if (own.averaged) {
            if (call.number < own.sampleLimit) {
                AddAveragedSample(elapsed);
                Mark(call.startTicks, elapsed);
            } else if (call.number == own.sampleLimit) {
                closed.report = true;
                closed.callNumber = own.callCount;
                closed.ticks = store.First();
                Mark(call.startTicks, elapsed);
            }
        } else {
            store.Write(call.number - 1, elapsed, call.startTicks);
            closed.report = true;
            closed.callNumber = call.number;
            closed.ticks = elapsed;
        }
        PublishCounts();
        sequence.EndWrite();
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

    // Owner, with the table lock held, once its thread has ended: gives
    // back the room kept for open calls when none is open.
    void GiveBack()
    {
        if (open.empty())
            std::vector<OpenCall>().swap(open);
    }

private:
    // Folds a record whose thread ended, and makes it live again.
    friend class CEndedRecord;

    std::int64_t* OpenGrowing();

    // Whether a call of this number is in the record's count.
    bool Counted(std::uint64_t number) const
    {
        return !figures.own.averaged || number <= figures.own.sampleLimit;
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
        figures.Publish(own.totalTicks, own.sampleCount, own.minTicks, own.maxTicks, own.sumSquares);
    }

    void Mark(std::int64_t start, std::int64_t elapsed)
    {
        RecordFigures& own = figures.own;
        own.markStart = start;
        own.markTicks = elapsed;
        figures.Publish(own.markStart, own.markTicks);
    }

    // A per-call record has a slot for each call counted, so its count says
    // how many slots it has (ReadFigures); only an averaged record's slots
    // are published.
    void PublishCounts()
    {
        RecordFigures& own = figures.own;
        // averaged and openCalls share a word, as do sampleLimit and openedSinceStop.
        figures.Publish(own.openCalls, own.callCount, own.openedSinceStop);
        if (own.averaged) {
            own.slots = store.Size();
            figures.Publish(own.slots);
        }
    }

    std::mutex& tableLock;
    CSampleStore store;
    std::vector<OpenCall> open;   // innermost last

    // The owner's figures (slot 0 is the store's), and what other threads
    // read of them: published under the sequence count at every Stop.
    CSequence sequence;
    CPublishedFigures<RecordFigures> figures;
};

}  // namespace profiler::detail

#endif
