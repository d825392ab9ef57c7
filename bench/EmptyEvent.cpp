#include "EmptyEvent.h"

#include <windows.h>
#include <intrin.h>
#include <winternl.h>

#include <cstddef>
#include <cstdlib>

#include "profiler/clock/Counter.h"

// Out of line, as the profiler's Start and Stop are.
#define BENCH_NOINLINE __attribute__((noinline))

namespace {

// 16 bytes: the site, with the low bit set for a stop, and the reading.
struct Event {
    std::uintptr_t site;
    std::int64_t ticks;
};

struct Buffer {
    Event* next;
    Event* end;
    Event* first;
};

DWORD slot = TLS_OUT_OF_INDEXES;

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
// One load relative to the segment of the thread's environment block, as
// the profiler reads its table (timing/ThreadSlot.h); the bench takes a
// slot among the first 64.
inline Buffer* ThisThreadBuffer()
{
    constexpr unsigned long kSlots = offsetof(TEB, TlsSlots);
#if defined(_WIN64)
    return reinterpret_cast<Buffer*>(__readgsqword(kSlots + slot * sizeof(void*)));
#else
    return reinterpret_cast<Buffer*>(__readfsdword(kSlots + slot * sizeof(void*)));
#endif
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

BENCH_NOINLINE void StartAgain(Buffer* buffer)
{
    buffer->next = buffer->first;
}

inline void Put(std::uintptr_t site, std::int64_t ticks)
{
    Buffer* buffer = ThisThreadBuffer();
    Event* event = buffer->next;
    if (event == buffer->end) {
        StartAgain(buffer);
        event = buffer->next;
    }
    event->site = site;
    event->ticks = ticks;
    buffer->next = event + 1;
}

}  // namespace

void MakeEmptyEventBuffer(std::uint32_t events)
{
    if (slot == TLS_OUT_OF_INDEXES)
        slot = TlsAlloc();
    if (slot >= 64 || TlsGetValue(slot) != nullptr)
        return;
    Event* first = static_cast<Event*>(std::calloc(events, sizeof(Event)));
    Buffer* buffer = static_cast<Buffer*>(std::calloc(1, sizeof(Buffer)));
    *buffer = Buffer{first, first + events, first};
    TlsSetValue(slot, buffer);
}

// The reading last in a start and first in a stop, as the pair's.
BENCH_NOINLINE void EmptyEventStart(const void* site)
{
    Put(reinterpret_cast<std::uintptr_t>(site), profiler::detail::ReadCounter());
}

BENCH_NOINLINE void EmptyEventStop(const void* site)
{
    const std::int64_t ticks = profiler::detail::ReadCounter();
    Put(reinterpret_cast<std::uintptr_t>(site) | 1u, ticks);
}
