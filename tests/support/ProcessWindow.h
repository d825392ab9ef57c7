#ifndef TESTS_PROCESS_WINDOW_H
#define TESTS_PROCESS_WINDOW_H

#include <windows.h>

// The demo's window, if the given process has it open: tests running at the
// same time may each have one.
HWND FindDemoWindow(DWORD processId);

#endif
