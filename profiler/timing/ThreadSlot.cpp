/*
 * Holds the module's one thread-local slot index, whose unset value makes reads give null and
 * writes false.
 */
#include "profiler/timing/ThreadSlot.h"

namespace profiler::detail {

DWORD threadSlot = TLS_OUT_OF_INDEXES;

void MakeThreadSlot()
{
    if (threadSlot == TLS_OUT_OF_INDEXES)
        threadSlot = TlsAlloc();
}

void FreeThreadSlot()
{
    if (threadSlot == TLS_OUT_OF_INDEXES)
        return;
    TlsFree(threadSlot);
    // Unset again, the index fails the inline reader's below-64 test, so reads come to
    // ReadThreadSlotSlowly and get null.
    threadSlot = TLS_OUT_OF_INDEXES;
}

void* ReadThreadSlotSlowly()
{
    if (threadSlot == TLS_OUT_OF_INDEXES)
        return nullptr;
    const DWORD lastError = GetLastError();
    void* value = TlsGetValue(threadSlot);
    SetLastError(lastError);
    return value;
}

bool WriteThreadSlot(void* value)
{
    return threadSlot != TLS_OUT_OF_INDEXES && TlsSetValue(threadSlot, value) != 0;
}

}  // namespace profiler::detail
