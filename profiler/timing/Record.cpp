#include "profiler/timing/Record.h"

#include <new>
#include <thread>

namespace profiler::detail {

CRecord::CRecord(CThreadTable& table, std::mutex& tableLock, std::string_view function, std::string_view location,
                 std::string_view notes, bool averaged, std::uint32_t sampleLimit)
    : function(function),
      location(location),
      notes(notes),
      table(table),
      tableLock(tableLock),
      publishedAveraged(averaged)
{
    own.averaged = averaged;
    own.sampleLimit = averaged ? sampleLimit : 1;
    publishedMarkTicks.Set(static_cast<std::uint64_t>(own.markTicks));
    open.reserve(4);
}

std::int64_t* CRecord::OpenGrowing()
{
    try {
        open.push_back(OpenCall{own.callCount, 0});
    } catch (const std::bad_alloc&) {
        return nullptr;   // counted, never closed: its slot keeps 0
    }
    return &open.back().startTicks;
}

RecordFigures CRecord::ReadFigures(bool byOwner) const
{
    RecordFigures figures;
    if (byOwner) {
        figures = own;
        figures.slots = store.Size();
        figures.lastTicks = store.First();
        return figures;
    }
    // Another thread reads only what the owner published.
    figures.sampleLimit = own.sampleLimit;
    for (int attempt = 0;; ++attempt) {
        const std::uint32_t begun = sequence.BeginRead();
        figures.averaged = publishedAveraged.load(std::memory_order_relaxed);
        figures.callCount = publishedCallCount.Get();
        figures.slots = publishedSlots.Get();
        figures.lastTicks = store.First();
        figures.totalTicks = static_cast<std::int64_t>(publishedTotalTicks.Get());
        figures.sampleCount = publishedSampleCount.Get();
        figures.minTicks = static_cast<std::int64_t>(publishedMinTicks.Get());
        figures.maxTicks = static_cast<std::int64_t>(publishedMaxTicks.Get());
        figures.markStart = static_cast<std::int64_t>(publishedMarkStart.Get());
        figures.markTicks = static_cast<std::int64_t>(publishedMarkTicks.Get());
        const std::uint64_t squares = publishedSumSquares.Get();
        std::memcpy(&figures.sumSquares, &squares, sizeof squares);
        if (sequence.ReadWasGood(begun))
            return figures;
        if (attempt > 64)
            std::this_thread::yield();
    }
}

}  // namespace profiler::detail
