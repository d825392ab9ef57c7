#include "support/DebugCapture.h"

#include <windows.h>

namespace {

std::string ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info)
{
    std::string text(info.nDebugStringLength, '\0');
    SIZE_T read = 0;
    ReadProcessMemory(process, info.lpDebugStringData, &text[0], text.size(), &read);
    text.resize(read);
    // The length counts the terminator.
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

}  // namespace

DebugCapture RunUnderDebugger(const std::string& commandLine, unsigned long timeoutMs)
{
    DebugCapture capture;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string mutableLine = commandLine;
    if (!CreateProcessA(nullptr, &mutableLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                        nullptr, &startup, &process))
        return capture;
    capture.started = true;

    const DWORD deadline = GetTickCount() + timeoutMs;
    for (;;) {
        const DWORD now = GetTickCount();
        if (static_cast<LONG>(deadline - now) <= 0)
            break;
        DEBUG_EVENT event;
        if (!WaitForDebugEvent(&event, deadline - now)) {
            // Under a loaded Wine the wait can fail at once, before any
            // event: that is the debugger's hiccup, not the program's end,
            // so it waits again until the deadline says the program hung.
            if (GetLastError() == ERROR_SEM_TIMEOUT)
                break;
            Sleep(10);
            continue;
        }

        DWORD continueStatus = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT:
            capture.texts.push_back(ReadDebugString(process.hProcess, event.u.DebugString));
            break;
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile != nullptr)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile != nullptr)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoint is ours to pass; anything else is the
            // program's own.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                continueStatus = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            capture.exitCode = event.u.ExitProcess.dwExitCode;
            capture.finished = true;
            break;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
        if (capture.finished)
            break;
    }

    if (!capture.finished)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return capture;
}
