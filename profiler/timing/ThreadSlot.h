#ifndef PROFILER_THREAD_SLOT_H
#define PROFILER_THREAD_SLOT_H

// Internal to the profiler: one pointer per thread, the thread's table.
// The system's thread-local slots live in the thread's environment block,
// where the profiler reads its slot directly: TlsGetValue costs a call and
// clears the thread's last-error value, which the program may be about to
// read, and the compiler's emulated thread_local costs several times more.

#include <windows.h>
#include <intrin.h>
#include <winternl.h>

#include <cstddef>

namespace profiler::detail {

extern DWORD threadSlot;

// Once, before any thread reads its slot.
void MakeThreadSlot();
// As the module that carries this copy is unloaded: no thread reads it again.
void FreeThreadSlot();
bool WriteThreadSlot(void* value);
void* ReadThreadSlotSlowly();

// GCC takes the segment-relative read of the block's address for a read of
// address 0x18 and warns; the read is the system header's own.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
inline void* ReadThreadSlot()
{
    // The first 64 slots are an array of the environment block; later ones
    // are elsewhere, reached through TlsGetValue. The slot is read relative
    // to the segment that holds the block, in one load rather than two (the
    // block's address, then the slot).
    constexpr unsigned long kSlots = offsetof(TEB, TlsSlots);
    if (threadSlot < 64) {
#if defined(_WIN64)
        return reinterpret_cast<void*>(__readgsqword(kSlots + threadSlot * sizeof(void*)));
#else
        return reinterpret_cast<void*>(__readfsdword(kSlots + threadSlot * sizeof(void*)));
#endif
    }
    return ReadThreadSlotSlowly();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace profiler::detail

#endif
