#ifndef PROFILER_THREAD_SLOT_H
#define PROFILER_THREAD_SLOT_H

// Internal to the profiler: one pointer per thread, the thread's table. The
// system's thread-local slot (TlsGetValue) costs a few nanoseconds where the
// compiler's emulated thread_local costs several times that. Reading it
// leaves the thread's last-error value as the program had it.

namespace profiler::detail {

// Once, before any thread reads its slot.
void MakeThreadSlot();
void* ReadThreadSlot();
bool WriteThreadSlot(void* value);

}  // namespace profiler::detail

#endif
