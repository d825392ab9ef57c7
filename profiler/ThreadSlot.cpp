#include "profiler/ThreadSlot.h"

#include <windows.h>

namespace profiler::detail {

namespace {

DWORD slot = TLS_OUT_OF_INDEXES;

}  // namespace

void MakeThreadSlot()
{
    if (slot == TLS_OUT_OF_INDEXES)
        slot = TlsAlloc();
}

void* ReadThreadSlot()
{
    if (slot == TLS_OUT_OF_INDEXES)
        return nullptr;
    // TlsGetValue clears the last error; the program may be about to read it.
    const DWORD lastError = GetLastError();
    void* value = TlsGetValue(slot);
    SetLastError(lastError);
    return value;
}

bool WriteThreadSlot(void* value)
{
    return slot != TLS_OUT_OF_INDEXES && TlsSetValue(slot, value) != 0;
}

}  // namespace profiler::detail
