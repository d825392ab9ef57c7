#ifndef PROFILER_PUBLISHED_H
#define PROFILER_PUBLISHED_H

// Internal to the profiler: 64-bit values that one thread writes and others
// read under a sequence count (CSequenceLock, OwnedCount.h), which tells a
// reader to read again when a write came between. Where the target writes 64 bits in one
// instruction the value is one atomic; a 32-bit target writes its halves as
// two, since its 64-bit atomic stores go through the x87 or SSE registers
// and cost several times as much on the hot path.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace profiler::detail {

#if INTPTR_MAX > INT32_MAX

class CPublished64 {
public:
    std::uint64_t Get() const { return value.load(std::memory_order_relaxed); }
    void Set(std::uint64_t to) { value.store(to, std::memory_order_relaxed); }
    // Only by the one thread that writes it.
    void Add(std::uint64_t delta) { Set(Get() + delta); }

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
    // Only by the one thread that writes it: the halves it stored are read
    // back as they were stored, each forwarded from its own store.
    void Add(std::uint64_t delta)
    {
        const std::uint32_t lowBefore = low.load(std::memory_order_relaxed);
        const std::uint32_t lowAfter = lowBefore + static_cast<std::uint32_t>(delta);
        const std::uint32_t carry = lowAfter < lowBefore ? 1u : 0u;
        low.store(lowAfter, std::memory_order_relaxed);
        high.store(high.load(std::memory_order_relaxed) + static_cast<std::uint32_t>(delta >> 32) + carry,
                   std::memory_order_relaxed);
    }

private:
    std::atomic<std::uint32_t> low;
    std::atomic<std::uint32_t> high;
};

#endif

static_assert(sizeof(CPublished64) == sizeof(std::int64_t), "a published value has the size of an int64");

// A set of figures as one value: the owner's own copy, which it reads and
// writes freely, and the copy other threads read, published word by word
// under a sequence count. A figure added to the set is published with it.
template <typename Figures>
class CPublishedFigures {
    static_assert(std::is_trivially_copyable<Figures>::value, "figures are copied as bytes");

public:
    Figures own{};

    CPublishedFigures() { PublishAll(); }

    // Owner, under the sequence count: publishes the word that holds each
    // of the given figures of its own.
    template <typename... Figure>
    void Publish(const Figure&... figure)
    {
        (PublishFigure(figure), ...);
    }
    // The same for the figure at Offset in the set (offsetof), for a hot
    // path: the word is known when the code is compiled.
    template <std::size_t Offset, typename Figure>
    void PublishAt(const Figure& figure)
    {
        static_assert(sizeof(Figure) <= 8 && Offset % alignof(Figure) == 0 &&
                          Offset / 8 == (Offset + sizeof(Figure) - 1) / 8,
                      "a figure fits one word");
        if constexpr (sizeof(Figure) == 8) {
            std::uint64_t value;
            std::memcpy(&value, &figure, 8);
            words[Offset / 8].Set(value);
        } else {
            PublishWord(Offset / 8);
        }
    }
    void PublishAll()
    {
        for (std::size_t word = 0; word < kWords; ++word)
            PublishWord(word);
    }

    // Reader, between two readings of the sequence count that agree.
    Figures Published() const
    {
        Figures figures;
        for (std::size_t word = 0; word < kWords; ++word) {
            const std::uint64_t value = words[word].Get();
            std::memcpy(reinterpret_cast<unsigned char*>(&figures) + word * 8, &value, 8);
        }
        return figures;
    }

private:
    // Every figure lies within one word: none is wider than 8 bytes, and the
    // set is laid out on 8-byte bounds.
    static_assert(sizeof(Figures) % 8 == 0 && alignof(Figures) == 8, "figures fill whole words");
    static constexpr std::size_t kWords = sizeof(Figures) / 8;

    template <typename Figure>
    std::size_t WordOf(const Figure& figure) const
    {
        static_assert(sizeof(Figure) <= 8 && 8 % alignof(Figure) == 0, "a figure fits one word");
        return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&figure) -
                                        reinterpret_cast<const unsigned char*>(&own)) / 8;
    }

    // A figure of 8 bytes is its word: published from the value the owner
    // holds, with nothing read back. A smaller one shares its word.
    template <typename Figure>
    void PublishFigure(const Figure& figure)
    {
        if constexpr (sizeof(Figure) == 8) {
            std::uint64_t value;
            std::memcpy(&value, &figure, 8);
            words[WordOf(figure)].Set(value);
        } else {
            PublishWord(WordOf(figure));
        }
    }

    // Read back in halves: a figure of 4 bytes just written is then read as
    // it was stored, which the processor forwards without a stall.
    void PublishWord(std::size_t word)
    {
        const unsigned char* at = reinterpret_cast<const unsigned char*>(&own) + word * 8;
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, at, 4);
        // Keeps the halves two loads: GCC would merge them into one load of
        // the whole word, which must wait for the half just stored to land.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        std::memcpy(&high, at + 4, 4);
        words[word].Set(static_cast<std::uint64_t>(high) << 32 | low);
    }

    CPublished64 words[kWords]{};
};

}  // namespace profiler::detail

#endif
