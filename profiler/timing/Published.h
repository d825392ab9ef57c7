#ifndef PROFILER_PUBLISHED_H
#define PROFILER_PUBLISHED_H

// Internal to the profiler: 64-bit values that one thread writes and others
// read under a sequence count (CSequence), which tells a reader to read
// again when a write came between. Where the target writes 64 bits in one
// instruction the value is one atomic; a 32-bit target writes its halves as
// two, since its 64-bit atomic stores go through the x87 or SSE registers
// and cost several times as much on the hot path.

#include <atomic>
#include <cstdint>

namespace profiler::detail {

#if INTPTR_MAX > INT32_MAX

class CPublished64 {
public:
    std::uint64_t Get() const { return value.load(std::memory_order_relaxed); }
    void Set(std::uint64_t to) { value.store(to, std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> value;
};

#else

// The low half first, as an int64 lies in memory on these targets, so that
// an array of them has the bytes of an array of int64.
class CPublished64 {
public:
    std::uint64_t Get() const
    {
        return static_cast<std::uint64_t>(high.load(std::memory_order_relaxed)) << 32 |
               low.load(std::memory_order_relaxed);
    }
    void Set(std::uint64_t to)
    {
        low.store(static_cast<std::uint32_t>(to), std::memory_order_relaxed);
        high.store(static_cast<std::uint32_t>(to >> 32), std::memory_order_relaxed);
    }

private:
    std::atomic<std::uint32_t> low;
    std::atomic<std::uint32_t> high;
};

#endif

static_assert(sizeof(CPublished64) == sizeof(std::int64_t), "a published value has the size of an int64");

// Odd while its writer changes what it guards.
class CSequence {
public:
    void BeginWrite()
    {
        const std::uint32_t now = count.load(std::memory_order_relaxed);
        count.store(now + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }
    void EndWrite() { count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // Reader: a read is good when it began at an even count and the count
    // has not moved since.
    std::uint32_t BeginRead() const { return count.load(std::memory_order_acquire); }
    bool ReadWasGood(std::uint32_t begun) const
    {
        std::atomic_thread_fence(std::memory_order_acquire);
        return (begun & 1u) == 0 && count.load(std::memory_order_relaxed) == begun;
    }

private:
    std::atomic<std::uint32_t> count{0};
};

}  // namespace profiler::detail

#endif
