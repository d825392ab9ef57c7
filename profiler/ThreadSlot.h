#ifndef PROFILER_THREAD_SLOT_H
#define PROFILER_THREAD_SLOT_H

// Internal to the profiler: one pointer per thread, the thread's table.
// The system's thread-local slots live in the thread's environment block,
// where the profiler reads its slot directly: TlsGetValue costs a call and
// clears the thread's last-error value, which the program may be about to
// read, and the compiler's emulated thread_local costs several times more.

#include <windows.h>
#include <winternl.h>

namespace profiler::detail {

extern DWORD threadSlot;

// Once, before any thread reads its slot.
void MakeThreadSlot();
bool WriteThreadSlot(void* value);
void* ReadThreadSlotSlowly();

inline void* ReadThreadSlot()
{
    // The first 64 slots are an array of the environment block; later ones
    // are elsewhere, reached through TlsGetValue.
    if (threadSlot < 64)
        return NtCurrentTeb()->TlsSlots[threadSlot];
    return ReadThreadSlotSlowly();
}

}  // namespace profiler::detail

#endif
