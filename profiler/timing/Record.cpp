#include "profiler/timing/Record.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "profiler/timing/FixedText.h"
#include "profiler/timing/Registry.h"
#include "profiler/timing/ThreadTable.h"

namespace profiler::detail {

CRecord::CRecord(CThreadTable& table, std::mutex& tableLock, const CSequenceLock& sequence, std::string_view function,
                 std::string_view location, std::string_view notes, const char* fixedFunction,
                 const char* fixedLocation, bool averaged, std::uint32_t sampleLimit)
    : function(function),
      location(location),
      notes(notes),
      table(table),
      fixedFunction(fixedFunction),
      fixedLocation(fixedLocation),
      tableLock(tableLock),
      sequence(sequence)
{
    figures.own.averaged = averaged;
    figures.own.sampleLimit = averaged ? sampleLimit : 1;
    figures.PublishAll();
}

namespace {

// Once in the process: the first region whose kind changed. The text is
// made on the stack: with the heap gone, a throw would end the process.
void TellTurnedAveraged(const CRecord& record)
{
    static std::atomic<bool> told{false};
    if (told.exchange(true, std::memory_order_relaxed))
        return;
    char text[1024];
    std::size_t length = 0;
    // Leaves room for the line's end and the terminating zero.
    const auto append = [&](std::string_view piece) {
        const std::size_t room = sizeof text - 2 - length;
        const std::size_t taken = piece.size() < room ? piece.size() : room;
        std::memcpy(text + length, piece.data(), taken);
        length += taken;
    };
    append("Code Profiler: the region \"");
    append(record.function);
    append("\" at \"");
    append(record.location);
    append("\" was timed per call and then started averaged: it is averaged from here on, with a window of 1 "
           "call, so its first call is its only one counted; start a region one way only");
    text[length++] = '\n';
    text[length] = '\0';
    std::lock_guard<std::mutex> output(CRegistry::Get().outputLock);
    OutputDebugStringA(text);
}

char* CopiedTo(char* at, std::string_view text)
{
    if (!text.empty())
        std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

}  // namespace

void CRecord::TurnAveraged()
{
    RecordFigures& own = figures.own;
    own.averaged = true;
    if (own.callCount == 0)
        return;   // no call yet: nothing was timed per call
    // Of the calls open, only a first call is in the window now.
    own.openCalls = table.calls.OldestOpenNumber(*this) == 1 ? 1 : 0;
    // A first call closed per call is the one that filled the window, its
    // ticks the mark where they are at hand.
    own.windowFilled = own.openCalls == 0;
    std::int64_t ticks = 0;
    std::int64_t start = 0;
    if (own.windowFilled && store.FirstWithStart(ticks, start))
        Mark(start, ticks);
    TellTurnedAveraged(*this);
}

CRecord* CRecord::Make(CThreadTable& table, std::mutex& tableLock, const CSequenceLock& sequence,
                       std::string_view function, std::string_view location, std::string_view notes, bool averaged,
                       std::uint32_t sampleLimit)
{
    static_assert(sizeof(CRecord) % alignof(CRecord) == 0, "the labels follow the record");
    const std::size_t labelBytes = function.size() + location.size() + notes.size();
    // malloc, as operator new's nothrow form throws and catches inside.
    void* block = std::malloc(sizeof(CRecord) + labelBytes);
    if (block == nullptr)
        return nullptr;
    char* const ownFunction = static_cast<char*>(block) + sizeof(CRecord);
    char* const ownLocation = CopiedTo(ownFunction, function);
    char* const ownNotes = CopiedTo(ownLocation, location);
    CopiedTo(ownNotes, notes);
    const bool fixed = IsFixedText(function) && IsFixedText(location);
    return new (block) CRecord(table, tableLock, sequence, {ownFunction, function.size()},
                               {ownLocation, location.size()}, {ownNotes, notes.size()},
                               fixed ? function.data() : nullptr, fixed ? location.data() : nullptr, averaged,
                               sampleLimit);
}

void CRecord::Free(CRecord* record)
{
    if (record == nullptr)
        return;
    record->~CRecord();
    std::free(record);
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
        read.lastTicks = read.averaged ? LastAdded() : store.First();
        return ClosedCallsCounted(read, 0);
    }
    // Another thread reads only what the owner published.
    std::uint32_t openedSince = 0;
    sequence.ReadWhole([&] {
        read = figures.Published();
        openedSince = openedSinceStop.load(std::memory_order_relaxed);
        if (!read.averaged)
            read.slots = read.callCount;
        read.lastTicks = read.averaged ? LastAdded() : store.First();
    });
    return ClosedCallsCounted(read, openedSince);
}

}  // namespace profiler::detail
