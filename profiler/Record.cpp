/*
 * Open counts a call and pushes it on a stack; Close pops the innermost one and either writes its
 * ticks to the slot of its number or folds them into running totals. Open and Close belong to the
 * owning thread and take no lock themselves. ReadFigures may run on another thread meanwhile, and
 * repeats its copy until no averaged sample was being added during it.
 */
#include "profiler/Record.h"

#include <limits>
#include <new>

#include "profiler/ThreadTable.h"

namespace profiler::detail {

namespace {

// Counter readings are monotonic, but a difference computed with wrapping
// arithmetic stays defined whatever two readings it is given.
std::int64_t Elapsed(std::int64_t from, std::int64_t to)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from));
}

}  // namespace

// A per-call record gets a limit of 1, whatever limit is passed.
CRecord::CRecord(CThreadTable& table, std::string_view function, std::string_view location, std::string_view notes,
                 bool averaged, std::uint32_t sampleLimit)
    : function(function),
      location(location),
      notes(notes),
      table(table),
      averaged(averaged),
      sampleLimit(averaged ? sampleLimit : 1)
{
    // Recursion up to four calls deep needs no allocation here.
    open.reserve(4);
}

std::int64_t* CRecord::Open(bool averagedStart)
{
    std::uint64_t number = callCount.load(std::memory_order_relaxed);
    // Slots from the oldest open call on stay in memory: its Stop writes there.
    std::uint64_t oldestOpen = open.empty() ? std::numeric_limits<std::uint64_t>::max() : open.front().number - 1;
    if (averaged.load(std::memory_order_relaxed) || averagedStart)
        oldestOpen = 0;   // slot 0 holds the last sample added

    if (averagedStart) {
        // Counting stops one past the window, so the report fires only once;
        // in 64 bits, so that no limit wraps.
        if (number < static_cast<std::uint64_t>(sampleLimit) + 1)
            callCount.store(++number, std::memory_order_release);
        // Nothing sets this back: calls still open from per-call starts are then closed as
        // averaged too.
        averaged.store(true, std::memory_order_relaxed);
        if (store.Size() == 0)
            store.Append(table.lock, oldestOpen);
    } else {
        // The slot comes before the count's release store, so a reader that acquires the new count
        // also sees its slot.
        store.Append(table.lock, oldestOpen);
        callCount.store(++number, std::memory_order_release);
    }

    try {
        open.push_back(OpenCall{number, 0});
    } catch (const std::bad_alloc&) {
        return nullptr;   // counted, never closed: its slot keeps 0
    }
    // Valid only until the next Open or Close, which may move or remove the entry.
    return &open.back().startTicks;
}

bool CRecord::Close(std::int64_t stopTicks, Closed& closed)
{
    if (open.empty())
        return false;
    const OpenCall call = open.back();
    open.pop_back();
    const std::int64_t elapsed = Elapsed(call.startTicks, stopTicks);

    if (averaged.load(std::memory_order_relaxed)) {
        // With a limit of 3, calls 1 and 2 add samples, call 3 adds none but reports the last
        // sample, and later calls do neither.
        if (call.number < sampleLimit) {
            AddAveragedSample(elapsed);
        } else if (call.number == sampleLimit) {
            closed.report = true;
            closed.callNumber = callCount.load(std::memory_order_relaxed);
            closed.ticks = store.First();
        }
        return true;
    }

    // Nested calls close out of number order: with calls 1 and 2 open, slot 1 is written first,
    // then slot 0.
    store.Write(call.number - 1, elapsed, call.startTicks);
    closed.report = true;
    closed.callNumber = call.number;
    closed.ticks = elapsed;
    return true;
}

void CRecord::AddAveragedSample(std::int64_t elapsed)
{
    const std::uint32_t at = sequence.load(std::memory_order_relaxed);
    sequence.store(at + 1, std::memory_order_relaxed);
    // Keeps the odd sequence visible before any of the new figures.
    std::atomic_thread_fence(std::memory_order_release);

    const std::uint64_t count = sampleCount.load(std::memory_order_relaxed);
    store.Write(0, elapsed, 0);
    totalTicks.store(totalTicks.load(std::memory_order_relaxed) + elapsed, std::memory_order_relaxed);
    // The minimum starts at 0, so without the count test a first sample of 5 would never replace
    // it.
    if (count == 0 || elapsed < minTicks.load(std::memory_order_relaxed))
        minTicks.store(elapsed, std::memory_order_relaxed);
    if (count == 0 || elapsed > maxTicks.load(std::memory_order_relaxed))
        maxTicks.store(elapsed, std::memory_order_relaxed);
    sampleCount.store(count + 1, std::memory_order_relaxed);

    sequence.store(at + 2, std::memory_order_release);
}

RecordFigures CRecord::ReadFigures() const
{
    RecordFigures figures;
    for (;;) {
        const std::uint32_t before = sequence.load(std::memory_order_acquire);
        figures.averaged = averaged.load(std::memory_order_relaxed);
        figures.callCount = callCount.load(std::memory_order_acquire);
        figures.sampleLimit = sampleLimit;
        figures.slots = store.Size();
        figures.lastTicks = store.First();
        figures.totalTicks = totalTicks.load(std::memory_order_relaxed);
        figures.sampleCount = sampleCount.load(std::memory_order_relaxed);
        figures.minTicks = minTicks.load(std::memory_order_relaxed);
        figures.maxTicks = maxTicks.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // An odd or changed sequence means the figures may mix two samples, so they are read
        // again.
        if ((before & 1u) == 0 && sequence.load(std::memory_order_relaxed) == before)
            return figures;
    }
}

}  // namespace profiler::detail
