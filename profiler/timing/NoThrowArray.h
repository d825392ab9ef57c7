#ifndef PROFILER_NO_THROW_ARRAY_H
#define PROFILER_NO_THROW_ARRAY_H

// Internal to the profiler: a growable array of plain items that says when
// memory ran out rather than throwing. A program's thread cannot always
// throw: with the heap gone, the runtime's exceptions need memory of their
// own (the exception, the thread's exception state, a lock made on first
// use), and the process ends. So nothing the profiler does on a program's
// thread throws; every growth here may fail and leave the array as it was.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

namespace profiler::detail {

template <typename Item>
class CNoThrowArray {
    static_assert(std::is_trivially_copyable<Item>::value && std::is_trivially_destructible<Item>::value,
                  "items are moved by their bytes");

public:
    CNoThrowArray() = default;
    ~CNoThrowArray() { std::free(items); }
    CNoThrowArray(const CNoThrowArray&) = delete;
    CNoThrowArray& operator=(const CNoThrowArray&) = delete;

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    std::size_t capacity() const { return room; }
    Item* data() { return items; }
    const Item* data() const { return items; }
    Item& operator[](std::size_t at) { return items[at]; }
    const Item& operator[](std::size_t at) const { return items[at]; }
    Item* begin() { return items; }
    Item* end() { return items + count; }
    const Item* begin() const { return items; }
    const Item* end() const { return items + count; }
    Item& back() { return items[count - 1]; }
    const Item& back() const { return items[count - 1]; }

    // Room for at least wanted items; false when memory ran out.
    bool Reserve(std::size_t wanted)
    {
        if (wanted <= room)
            return true;
        if (wanted > static_cast<std::size_t>(-1) / sizeof(Item))
            return false;
        void* grown = std::realloc(items, wanted * sizeof(Item));
        if (grown == nullptr)
            return false;
        items = static_cast<Item*>(grown);
        room = wanted;
        return true;
    }
    // The items moved into room for wanted of them (at least as many as
    // there are), made with malloc or calloc and now the array's.
    void MoveInto(void* memory, std::size_t wanted)
    {
        if (count != 0)
            std::memcpy(memory, items, count * sizeof(Item));
        std::free(items);
        items = static_cast<Item*>(memory);
        room = wanted;
    }
    // One more at the end, the room doubling; false when memory ran out.
    bool Push(const Item& item)
    {
        if (count == room && !Reserve(room == 0 ? 4 : room * 2))
            return false;
        items[count++] = item;
        return true;
    }
    // count items, each value; false (nothing changed) when memory ran out.
    bool Assign(std::size_t wanted, const Item& value)
    {
        if (!Reserve(wanted))
            return false;
        for (std::size_t at = 0; at < wanted; ++at)
            items[at] = value;
        count = wanted;
        return true;
    }
    // The first items kept, or more made of value; false when memory ran out.
    bool Resize(std::size_t wanted, const Item& value)
    {
        if (!Reserve(wanted))
            return false;
        for (std::size_t at = count; at < wanted; ++at)
            items[at] = value;
        count = wanted;
        return true;
    }
    // The room fitted to the items; kept as it was when memory ran out.
    void ShrinkToFit()
    {
        if (count == room)
            return;
        if (count == 0) {
            Free();
            return;
        }
        if (void* fitted = std::realloc(items, count * sizeof(Item))) {
            items = static_cast<Item*>(fitted);
            room = count;
        }
    }
    // Every item and the room given back.
    void Free()
    {
        std::free(items);
        items = nullptr;
        count = 0;
        room = 0;
    }
    void Swap(CNoThrowArray& other)
    {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(room, other.room);
    }

private:
    Item* items = nullptr;
    std::size_t count = 0;
    std::size_t room = 0;
};

}  // namespace profiler::detail

#endif
