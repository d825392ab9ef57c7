#include "profiler/timing/Record.h"

#include <new>

#include "profiler/timing/FixedText.h"
#include "profiler/timing/ThreadTable.h"

namespace profiler::detail {

CRecord::CRecord(CThreadTable& table, std::mutex& tableLock, const COwnedSequence& sequence, std::string_view function,
                 std::string_view location, std::string_view notes, bool averaged, std::uint32_t sampleLimit)
    : function(function),
      location(location),
      notes(notes),
      table(table),
      fixedFunction(IsFixedText(function) && IsFixedText(location) ? function.data() : nullptr),
      fixedLocation(fixedFunction != nullptr ? location.data() : nullptr),
      tableLock(tableLock),
      sequence(sequence)
{
    figures.own.averaged = averaged;
    figures.own.sampleLimit = averaged ? sampleLimit : 1;
    figures.PublishAll();
}

void CRecord::AppendInNewBlock()
{
    store.Append(tableLock, table.calls.OldestOpenNumber(*this) - 1);
}

namespace {

// The closed calls alone in the count; open ones are in openCalls.
RecordFigures ClosedCallsCounted(RecordFigures read, std::uint32_t openedSinceStop)
{
    // The count holds the calls open at the latest Stop, not those since.
    const std::uint32_t openAtStop = read.openCalls;
    read.openCalls += openedSinceStop;
    if (openAtStop == 0)
        return read;
    if (read.averaged)
        read.callCount = (read.callCount < read.sampleLimit ? read.callCount : read.sampleLimit) - openAtStop;
    else
        read.callCount -= openAtStop;
    return read;
}

}  // namespace

RecordFigures CRecord::ReadFigures(bool byOwner) const
{
    RecordFigures read;
    if (byOwner) {
        read = figures.own;
        read.slots = store.Size();
        read.lastTicks = store.First();
        return ClosedCallsCounted(read, 0);
    }
    // Another thread reads only what the owner published.
    std::uint32_t openedSince = 0;
    sequence.ReadWhole([&] {
        read = figures.Published();
        openedSince = openedSinceStop.load(std::memory_order_relaxed);
        if (!read.averaged)
            read.slots = read.callCount;
        read.lastTicks = store.First();
    });
    return ClosedCallsCounted(read, openedSince);
}

}  // namespace profiler::detail
