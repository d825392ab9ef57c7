#ifndef PROFILER_OWNED_COUNT_H
#define PROFILER_OWNED_COUNT_H

// Internal to the profiler: counts that one thread adds to and others read
// under a sequence count, for a thread's call tree (ThreadCalls.h).

#include <atomic>
#include <cstdint>

#include "profiler/timing/Published.h"

namespace profiler::detail {

// A count that its owner adds to and other threads read under a sequence
// count. The owner adds to what it published, half by half on a 32-bit
// target (CPublished64::Add), so that no copy of its own is stored beside it.
class COwnedCount {
public:
    void Add(std::uint64_t delta) { published.Add(delta); }
    std::uint64_t Get() const { return published.Get(); }

private:
    CPublished64 published{};
};

// A sequence count (as CSequence) that only its owner writes, so that it
// keeps the count where it need not read it back.
class COwnedSequence {
public:
    void BeginWrite()
    {
        count.store(++written, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }
    void EndWrite() { count.store(++written, std::memory_order_release); }

    std::uint32_t BeginRead() const { return count.load(std::memory_order_acquire); }
    bool ReadWasGood(std::uint32_t begun) const
    {
        std::atomic_thread_fence(std::memory_order_acquire);
        return (begun & 1u) == 0 && count.load(std::memory_order_relaxed) == begun;
    }

private:
    std::uint32_t written = 0;
    std::atomic<std::uint32_t> count{0};
};

}  // namespace profiler::detail

#endif
