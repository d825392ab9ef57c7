#ifndef PROFILER_LIVE_REPORT_QUEUE_H
#define PROFILER_LIVE_REPORT_QUEUE_H

// Internal to the profiler: the live reports made but not yet written, in
// the order they were made, in a ring of a fixed number of bytes. A report
// that finds no room is dropped and counted; the count travels with the next
// report that finds room, so the writer can say how many were not shown.
// Any thread may push; one writer pops. The lock is held for a copy only.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "profiler/live/SpinLock.h"
#include "profiler/live/ReportPieces.h"

namespace profiler::detail {

class CReportQueue {
public:
    explicit CReportQueue(std::size_t budget);

    // What one report takes of the budget: its bytes and a head.
    struct EntryHead {
        std::uint32_t size;            // of the report's bytes that follow
        std::uint64_t droppedBefore;
    };
    static constexpr std::size_t EntrySize(std::size_t reportSize) { return sizeof(EntryHead) + reportSize; }

    // What a push found, for the pusher to act on outside the lock.
    struct Pushed {
        bool queued = false;
        bool startWriter = false;   // no writer runs: the pusher starts one
        bool wakeWriter = false;    // the writer sleeps: the pusher wakes it
    };
    Pushed Push(std::string_view report);
    // A report of no pieces for target that carries the count of reports
    // dropped and not yet told; nothing when there is none.
    Pushed PushDroppedCount(LiveTarget target);

    // Any thread, without the lock: whether a report of this size would find
    // no room as the queue stood a moment ago, so that one need not be made
    // only to be dropped; CountDropped then counts it.
    bool LooksFull(std::size_t reportSize) const
    {
        return EntrySize(reportSize) > room.load(std::memory_order_relaxed);
    }
    void CountDropped();

    // Writer: the oldest report, with the reports dropped right before it;
    // false when there is none.
    bool Pop(std::string& report, std::uint64_t& droppedBefore);
    // Writer: with nothing queued, marks the writer asleep (woken by the next
    // push) or, when ending, gone (the next push starts another); false
    // when something was queued meanwhile.
    bool SleepIfEmpty();
    bool EndIfEmpty();
    // Any thread: wakes the writer if it sleeps; true when it did.
    bool TakeSleeper();

    // Reports queued so far (dropped ones not counted), and dropped so far.
    std::uint64_t Queued();
    std::uint64_t Dropped();
    std::size_t Budget() const { return capacity; }

private:
    Pushed PushLocked(std::string_view report, std::uint64_t droppedBefore, bool countIfDropped);
    void CopyIn(const void* from, std::size_t size);
    void CopyOut(void* to, std::size_t size);

    CSpinLock lock;
    const std::size_t capacity;
    std::unique_ptr<char[]> ring;
    std::uint64_t head = 0;   // byte positions, from the start, never wrapping
    std::uint64_t tail = 0;
    std::atomic<std::size_t> room{0};   // capacity - (tail - head), as of the last change
    std::uint64_t queued = 0;
    std::uint64_t dropped = 0;
    std::uint64_t droppedUntold = 0;
    bool writerRunning = false;
    bool writerSleeping = false;
};

}  // namespace profiler::detail

#endif
