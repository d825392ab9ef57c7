#ifndef PROFILER_OWNED_COUNT_H
#define PROFILER_OWNED_COUNT_H

// Internal to the profiler: counts that one thread adds to and others read
// under a sequence count, for a thread's call tree (ThreadCalls.h).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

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

// A sequence lock that only its owner writes, so that it keeps the count
// where it need not read it back: odd while the owner changes what it
// guards. Readers read through TryReadWhole and ReadWhole, the one way a
// reader of the thread's figures, nodes and samples reads.
class CSequenceLock {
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

    // Reader: read() at most attempts times, until one falls between two
    // readings of the count that agree; whether one did.
    template <typename Read>
    bool TryReadWhole(int attempts, Read&& read) const
    {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            const std::uint32_t begun = BeginRead();
            read();
            if (ReadWasGood(begun))
                return true;
        }
        return false;
    }
    // Reader: read(0, count) whole, at most attempts times in a row, in as
    // many rounds with the reader's thread yielding between them; failing
    // that, read(i, i + 1) for each i below count, each whole by itself. For
    // a range read from one moment where it can be, each item whole always.
    template <typename ReadRange>
    void ReadRangeWhole(std::size_t count, int attempts, ReadRange&& read, int rounds = 1) const
    {
        for (int round = 0; round < rounds; ++round) {
            if (round > 0)
                std::this_thread::yield();
            if (TryReadWhole(attempts, [&] { read(std::size_t{0}, count); }))
                return;
        }
        for (std::size_t i = 0; i < count; ++i)
            ReadWhole([&] { read(i, i + 1); });
    }
    // Reader: read() until one is whole; past 64 tries it lets the owner run
    // between tries, as the owner may be stopped in the middle of a write.
    template <typename Read>
    void ReadWhole(Read&& read) const
    {
        for (int attempt = 0;; ++attempt) {
            if (TryReadWhole(1, read))
                return;
            if (attempt > 64)
                std::this_thread::yield();
        }
    }

private:
    std::uint32_t written = 0;
    std::atomic<std::uint32_t> count{0};
};

}  // namespace profiler::detail

#endif
