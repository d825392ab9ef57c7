/*
 * Replaces the global operator new and delete with versions over malloc and free that keep a
 * running total of the bytes in use and its peak. Allocate writes the size into a header before
 * the block, and Release reads it back, so the size given to a sized delete isn't needed.
 */
#include "AllocationCount.h"

#include <cstdlib>
#include <new>

// Every allocation carries its size in front, so that delete can count it.
namespace {

// The larger of the two keeps the caller's pointer aligned: with an alignment of 16 and an 8-byte
// size, the header takes 16.
constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(std::size_t) ? alignof(std::max_align_t)
                                                                                 : sizeof(std::size_t);
std::size_t held = 0;
std::size_t peak = 0;

void* Allocate(std::size_t size)
{
    void* block = std::malloc(size + kHeader);
    if (block == nullptr)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    held += size;
    if (held > peak)
        peak = held;
    return static_cast<char*>(block) + kHeader;
}

void Release(void* pointer)
{
    if (pointer == nullptr)
        return;
    void* block = static_cast<char*>(pointer) - kHeader;
    held -= *static_cast<std::size_t*>(block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }

std::size_t BytesHeld() { return held; }
std::size_t PeakBytesHeld() { return peak; }
void ResetPeakBytesHeld() { peak = held; }
