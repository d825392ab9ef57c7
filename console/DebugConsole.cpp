#include "console/DebugConsole.h"

#include <windows.h>

namespace {

constexpr DWORD kTitleBufferSize = 256;
constexpr WORD kDefaultAttribute = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
constexpr DWORD kProcessedOutputAndWrap = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;

// One buffer for every console of the process, as the console itself is one
// per process.
char titleBuffer[kTitleBufferSize] = "";

}  // namespace

bool CDebugConsole::Create(const char* title)
{
    if (handle != nullptr)
        return false;
    if (!AllocConsole())
        return false;

    handle = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    if (!SetConsoleMode(handle, kProcessedOutputAndWrap))
        return false;

    // Before the title changes: the window is still found by the caption the
    // system gave the new console.
    DisableClose();
    if (title != nullptr)
        SetConsoleTitleA(title);
    return true;
}

bool CDebugConsole::Attach()
{
    if (handle != nullptr)
        return false;
    HANDLE output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE)
        return false;
    handle = output;
    return true;
}

void CDebugConsole::Detach()
{
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = nullptr;
}

void CDebugConsole::DisableClose()
{
    HWND window = static_cast<HWND>(GetWindow());
    if (window == nullptr)
        return;
    HMENU systemMenu = GetSystemMenu(window, FALSE);
    if (systemMenu == nullptr)
        return;
    DeleteMenu(systemMenu, SC_CLOSE, MF_BYCOMMAND);
    DrawMenuBar(window);
}

void CDebugConsole::SetColor(Attribute attribute)
{
    if (handle == nullptr)
        return;
    SetConsoleTextAttribute(handle, attribute == 0 ? kDefaultAttribute : attribute);
}

void CDebugConsole::Write(std::string_view text)
{
    DWORD written = 0;
    if (text.empty())
        WriteConsoleA(handle, "\n", 1, &written, nullptr);
    else
        WriteConsoleA(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void CDebugConsole::SetTitle(const char* title)
{
    SetConsoleTitleA(title);
}

const char* CDebugConsole::GetTitle()
{
    GetConsoleTitleA(titleBuffer, kTitleBufferSize);
    return titleBuffer;
}

CDebugConsole::WindowHandle CDebugConsole::GetWindow()
{
    if (handle == nullptr)
        return nullptr;
    return FindWindowA("ConsoleWindowClass", GetTitle());
}

void CDebugConsole::Show(bool visible)
{
    HWND window = static_cast<HWND>(GetWindow());
    if (window != nullptr)
        ShowWindow(window, visible ? SW_SHOWNORMAL : SW_HIDE);
}

void CDebugConsole::Clear()
{
    if (handle == nullptr)
        return;

    const COORD origin = {0, 0};
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(handle, &info))
        return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);

    DWORD filled = 0;
    if (!FillConsoleOutputCharacterA(handle, ' ', cells, origin, &filled))
        return;
    if (!GetConsoleScreenBufferInfo(handle, &info))
        return;
    if (!FillConsoleOutputAttribute(handle, info.wAttributes, cells, origin, &filled))
        return;
    SetConsoleCursorPosition(handle, origin);
}

void CDebugConsole::Free()
{
    FreeConsole();
    handle = nullptr;
}
