#ifndef TESTS_WAIT_FOR_H
#define TESTS_WAIT_FOR_H

#include <windows.h>

// Polls until ready() holds or the time is up; false when it is up.
template <typename Ready>
bool WaitFor(Ready ready, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!ready()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(20);
    }
    return true;
}

#endif
