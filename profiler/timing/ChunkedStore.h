#ifndef PROFILER_CHUNKED_STORE_H
#define PROFILER_CHUNKED_STORE_H

// Internal to the profiler: items kept in the order they were made, in
// chunks that double from a few items up to a cap, so that a thread that
// makes few keeps little, and an item never moves. The owner adds items
// with the table lock held; a reader walks them with a cursor, under the
// lock, a piece at a time. A store may charge its chunks' bytes to a budget
// (Charge: Hold, false where the bytes would pass it, and Release).

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace profiler::detail {

// Chunks charged to no budget.
struct NoCharge {
    static bool Hold(std::size_t) { return true; }
    static void Release(std::size_t) {}
};

template <typename Item, std::size_t kFirstItems = 4, std::size_t kMostItems = 256, typename Charge = NoCharge>
class CChunkedStore {
    struct Chunk {
        Chunk* next;
        std::size_t capacity;
        std::size_t used;
    };
    // Items begin at the first bound of their alignment past the chunk's header.
    static constexpr std::size_t kItemsAt = (sizeof(Chunk) + alignof(Item) - 1) / alignof(Item) * alignof(Item);
    // Where a chunk's item lies, made or not.
    static void* PlaceOf(Chunk* chunk, std::size_t at)
    {
        return reinterpret_cast<unsigned char*>(chunk) + kItemsAt + at * sizeof(Item);
    }
    // A chunk's item, made.
    static Item* ItemOf(Chunk* chunk, std::size_t at) { return std::launder(static_cast<Item*>(PlaceOf(chunk, at))); }
    static const Item* ItemOf(const Chunk* chunk, std::size_t at)
    {
        return std::launder(reinterpret_cast<const Item*>(reinterpret_cast<const unsigned char*>(chunk) + kItemsAt +
                                                          at * sizeof(Item)));
    }
    static_assert(alignof(Item) <= alignof(std::max_align_t), "operator new aligns the chunk for its items");

public:
    CChunkedStore() = default;
    ~CChunkedStore() { Clear(); }
    CChunkedStore(const CChunkedStore&) = delete;
    CChunkedStore& operator=(const CChunkedStore&) = delete;

    std::size_t Size() const { return count; }

    // The bytes the chunks of a store of this many items hold, headers too.
    static std::size_t BytesFor(std::size_t items)
    {
        std::size_t bytes = 0;
        std::size_t capacity = kFirstItems;
        for (std::size_t kept = 0; kept < items; kept += capacity) {
            if (kept != 0)
                capacity = NextCapacity(capacity);
            bytes += ChunkBytes(capacity);
        }
        return bytes;
    }

    // A new item at the end, made of arguments (whose constructor throws
    // nothing); null, adding none, when memory ran out. Throws nothing
    // (NoThrowArray.h).
    template <typename... Arguments>
    Item* Emplace(Arguments&&... arguments)
    {
        if (last == nullptr || last->used == last->capacity) {
            const std::size_t capacity = last == nullptr ? kFirstItems : NextCapacity(last->capacity);
            if (!Charge::Hold(ChunkBytes(capacity)))
                return nullptr;
            Chunk* chunk = static_cast<Chunk*>(std::malloc(ChunkBytes(capacity)));
            if (chunk == nullptr) {
                Charge::Release(ChunkBytes(capacity));
                return nullptr;
            }
            chunk->next = nullptr;
            chunk->capacity = capacity;
            chunk->used = 0;
            (last == nullptr ? first : last->next) = chunk;
            last = chunk;
        }
        Item* item = new (PlaceOf(last, last->used)) Item(std::forward<Arguments>(arguments)...);
        ++last->used;
        ++count;
        return item;
    }

    // Every item gone, and every chunk given back.
    void Clear()
    {
        for (Chunk* chunk = first; chunk != nullptr;) {
            Chunk* next = chunk->next;
            for (std::size_t i = 0; i < chunk->used; ++i)
                ItemOf(chunk, i)->~Item();
            const std::size_t bytes = ChunkBytes(chunk->capacity);
            std::free(chunk);
            Charge::Release(bytes);
            chunk = next;
        }
        first = nullptr;
        last = nullptr;
        count = 0;
    }

    void Swap(CChunkedStore& other)
    {
        std::swap(first, other.first);
        std::swap(last, other.last);
        std::swap(count, other.count);
    }

    // A reader's place among the items: from the first, each Next gives
    // the one after, up to Size() as read with the lock held.
    class Cursor {
    public:
        Cursor() = default;
        explicit Cursor(const CChunkedStore& store) : chunk(store.first) {}
        const Item* Next()
        {
            if (at == chunk->capacity) {
                chunk = chunk->next;
                at = 0;
            }
            return ItemOf(chunk, at++);
        }

    private:
        const Chunk* chunk = nullptr;
        std::size_t at = 0;
    };

private:
    static std::size_t NextCapacity(std::size_t capacity)
    {
        return capacity * 2 < kMostItems ? capacity * 2 : kMostItems;
    }
    static std::size_t ChunkBytes(std::size_t capacity) { return kItemsAt + capacity * sizeof(Item); }

    Chunk* first = nullptr;
    Chunk* last = nullptr;
    std::size_t count = 0;
};

}  // namespace profiler::detail

#endif
