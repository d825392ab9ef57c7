/*
 * Keeps entries, each a fixed head followed by the report's bytes, in a byte ring that a push
 * fills at tail and a pop empties at head. A spin lock guards the positions, the counts and the
 * writer's two flags; room alone is read without it, as a hint. A push settles under the lock
 * whether the writer must be started or woken, and returns that for the caller to act on
 * afterwards.
 */
#include "profiler/live/ReportQueue.h"

#include <cstring>
#include <mutex>
#include <new>

namespace profiler::detail {

CReportQueue::CReportQueue(std::size_t budget)
    : capacity(budget), ring(new (std::nothrow) char[budget])
{
    // With no ring, room stays 0, so LooksFull is true for any size and PushLocked drops every
    // report.
    room.store(ring != nullptr ? capacity : 0, std::memory_order_relaxed);
}

void CReportQueue::CountDropped()
{
    std::lock_guard<CSpinLock> hold(lock);
    ++dropped;
    ++droppedUntold;
}

CReportQueue::Pushed CReportQueue::Push(std::string_view report)
{
    std::lock_guard<CSpinLock> hold(lock);
    return PushLocked(report, droppedUntold, true);
}

CReportQueue::Pushed CReportQueue::PushDroppedCount(LiveTarget target)
{
    // Made before the lock is taken, since CReportPieces allocates.
    CReportPieces none;
    none.Begin(target);
    none.End();
    std::lock_guard<CSpinLock> hold(lock);
    if (droppedUntold == 0)
        return {};
    // Finding no room loses nothing here: droppedUntold stays as it was for a later push.
    return PushLocked(none.Bytes(), droppedUntold, false);
}

CReportQueue::Pushed CReportQueue::PushLocked(std::string_view report, std::uint64_t droppedBefore,
                                              bool countIfDropped)
{
    Pushed pushed;
    const std::size_t size = EntrySize(report.size());
    // tail - head never exceeds capacity, so the subtraction cannot wrap.
    if (ring == nullptr || report.size() > UINT32_MAX || size > capacity - (tail - head)) {
        if (countIfDropped) {
            ++dropped;
            ++droppedUntold;
        }
        return pushed;
    }
    const EntryHead entry{static_cast<std::uint32_t>(report.size()), droppedBefore};
    CopyIn(&entry, sizeof entry);
    CopyIn(report.data(), report.size());
    room.store(capacity - static_cast<std::size_t>(tail - head), std::memory_order_relaxed);
    droppedUntold = 0;
    ++queued;
    pushed.queued = true;
    // Set under the lock, so of several pushers only one is told to start the writer.
    if (!writerRunning) {
        writerRunning = true;
        writerSleeping = false;
        pushed.startWriter = true;
    } else if (writerSleeping) {
        writerSleeping = false;
        pushed.wakeWriter = true;
    }
    return pushed;
}

bool CReportQueue::Pop(std::string& report, std::uint64_t& droppedBefore)
{
    std::lock_guard<CSpinLock> hold(lock);
    if (head == tail)
        return false;
    EntryHead entry;
    CopyOut(&entry, sizeof entry);
    report.resize(entry.size);
    CopyOut(&report[0], entry.size);
    room.store(capacity - static_cast<std::size_t>(tail - head), std::memory_order_relaxed);
    droppedBefore = entry.droppedBefore;
    return true;
}

bool CReportQueue::SleepIfEmpty()
{
    // Test and mark share one lock hold: a push comes either before, and is seen here, or after,
    // and sees the sleeper.
    std::lock_guard<CSpinLock> hold(lock);
    if (head != tail)
        return false;
    writerSleeping = true;
    return true;
}

bool CReportQueue::EndIfEmpty()
{
    std::lock_guard<CSpinLock> hold(lock);
    if (head != tail)
        return false;
    writerRunning = false;
    writerSleeping = false;
    return true;
}

bool CReportQueue::TakeSleeper()
{
    std::lock_guard<CSpinLock> hold(lock);
    const bool sleeping = writerSleeping;
    writerSleeping = false;
    return sleeping;
}

std::uint64_t CReportQueue::Queued()
{
    std::lock_guard<CSpinLock> hold(lock);
    return queued;
}

std::uint64_t CReportQueue::Dropped()
{
    std::lock_guard<CSpinLock> hold(lock);
    return dropped;
}

void CReportQueue::CopyIn(const void* from, std::size_t size)
{
    const std::size_t at = static_cast<std::size_t>(tail % capacity);
    // With capacity 100 and tail 290, 16 bytes go as 10 at offset 90 and 6 at offset 0. The caller
    // has checked the room.
    const std::size_t first = size < capacity - at ? size : capacity - at;
    std::memcpy(ring.get() + at, from, first);
    std::memcpy(ring.get(), static_cast<const char*>(from) + first, size - first);
    tail += size;
}

void CReportQueue::CopyOut(void* to, std::size_t size)
{
    const std::size_t at = static_cast<std::size_t>(head % capacity);
    const std::size_t first = size < capacity - at ? size : capacity - at;
    std::memcpy(to, ring.get() + at, first);
    std::memcpy(static_cast<char*>(to) + first, ring.get(), size - first);
    head += size;
}

}  // namespace profiler::detail
