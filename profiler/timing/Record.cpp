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
      tableLock(tableLock)
{
    figures.own.averaged = averaged;
    figures.own.sampleLimit = averaged ? sampleLimit : 1;
    figures.PublishAll();
    open.reserve(4);
}

std::int64_t* CRecord::OpenGrowing()
{
    try {
        open.push_back(OpenCall{figures.own.callCount, 0});
    } catch (const std::bad_alloc&) {
        return nullptr;   // counted, never closed: its slot keeps 0
    }
    return &open.back().startTicks;
}

RecordFigures CRecord::ReadFigures(bool byOwner) const
{
    RecordFigures read;
    if (byOwner) {
        read = figures.own;
        read.slots = store.Size();
        read.lastTicks = store.First();
        return read;
    }
    // Another thread reads only what the owner published.
    for (int attempt = 0;; ++attempt) {
        const std::uint32_t begun = sequence.BeginRead();
        read = figures.Published();
        read.lastTicks = store.First();
        if (sequence.ReadWasGood(begun))
            return read;
        if (attempt > 64)
            std::this_thread::yield();
    }
}

}  // namespace profiler::detail
