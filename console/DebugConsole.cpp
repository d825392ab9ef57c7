/*
 * Opens a console through Create, which allocates one, or Attach, which uses the one the process
 * has, and writes text to it through the handle they store. Both start only from the closed state,
 * to which Free and Detach return. Coloured text is written in one colour first and its cells are
 * then recoloured in one sweep, at positions computed from the cursor and size read beforehand.
 * Text whose cells cannot be computed that way goes out in pieces of one attribute each.
 */
#include "console/DebugConsole.h"

#include <windows.h>

#include "CellAttributes.h"

namespace {

constexpr DWORD kTitleBufferSize = 256;
constexpr WORD kDefaultAttribute = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
// The cell layout relies on both modes: the first makes '\n' act as a line break, the second moves
// a full row on to the next.
constexpr DWORD kProcessedOutputAndWrap = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;

// One buffer for every console of the process, as the console itself is one
// per process.
char titleBuffer[kTitleBufferSize] = "";

}  // namespace

bool CDebugConsole::Create(const char* title)
{
    if (state != State::closed)
        return false;
    // Fails when the process already has a console; the state stays closed, so Attach can still be
    // tried.
    if (!AllocConsole())
        return false;

    // CONOUT$ names the console's active screen buffer even when standard output is redirected.
    // Read access is needed for the queries of cursor, size and attribute.
    HANDLE output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        // The console is allocated by now but has no handle, so a further Create is refused until
        // Free or Detach resets the state.
        state = State::failed;
        return false;
    }
    handle = output;
    state = State::opened;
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
    if (state != State::closed)
        return false;
    HANDLE output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE)
        return false;
    handle = output;
    state = State::attached;
    return true;
}

void CDebugConsole::Detach()
{
    // Only the handle is given up; the process keeps its console.
    if (handle != nullptr)
        CloseHandle(handle);
    handle = nullptr;
    state = State::closed;
}

void CDebugConsole::DisableClose()
{
    HWND window = static_cast<HWND>(GetWindow());
    if (window == nullptr)
        return;
    HMENU systemMenu = GetSystemMenu(window, FALSE);
    if (systemMenu == nullptr)
        return;
    // Closing a console window ends the processes attached to it, so the command is taken out of
    // the window's menu.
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
    // An empty text becomes a single line break here, whereas WriteColoured writes nothing for it.
    if (text.empty())
        WriteConsoleA(handle, "\n", 1, &written, nullptr);
    else
        WriteConsoleA(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void CDebugConsole::WriteColoured(std::string_view text, const Attribute* attributes, Attribute finalAttribute)
{
    using console::detail::AppliedAttribute;
    if (handle == nullptr)
        return;
    const WORD last = AppliedAttribute(finalAttribute);
    CONSOLE_SCREEN_BUFFER_INFO before;
    if (!GetConsoleScreenBufferInfo(handle, &before))
        return;

    bool singleByteCodePage = true;
    if (console::detail::HasBytesPastAscii(text)) {
        CPINFO codePage;
        // A code page that cannot be queried counts as multi-byte, which leads to WritePieces.
        // Code page 1252 has a MaxCharSize of 1 and is laid out by cells; UTF-8 has more and is
        // not.
        singleByteCodePage = GetCPInfo(GetConsoleOutputCP(), &codePage) && codePage.MaxCharSize == 1;
    }
    if (attributes != nullptr && !console::detail::IsOneCellPerByte(text, singleByteCodePage)) {
        WritePieces(text, attributes);
        SetConsoleTextAttribute(handle, last);
        return;
    }

    // Set before the text, so the console already holds the final attribute when the cells are
    // recoloured, and no later call has to restore it.
    if (before.wAttributes != last)
        SetConsoleTextAttribute(handle, last);
    if (text.empty())
        return;
    int column = before.dwCursorPosition.X;
    // FirstWriteLength returns at least 1 for a non-empty rest, so the loop ends, and column
    // carries over from call to call. At width 80 from column 0, 80 letters followed by "\nb" go
    // out as 80 bytes and then 2.
    for (std::size_t done = 0; done < text.size();) {
        const std::string_view rest = text.substr(done);
        const std::size_t length = console::detail::FirstWriteLength(rest, before.dwSize.X, column);
        DWORD written = 0;
        WriteConsoleA(handle, rest.data(), static_cast<DWORD>(length), &written, nullptr);
        done += length;
    }
    if (attributes == nullptr)
        return;

    // Where the cursor ends follows from the text, the width and the height:
    // no second look at the console is needed.
    const long endRow = console::detail::EndRowOf(text, before.dwSize.X, before.dwSize.Y, before.dwCursorPosition.X,
                                                  before.dwCursorPosition.Y);
    console::detail::CellRun run;
    // Lends the member's storage to the run, so its capacity survives from call to call; a return
    // before the swap back below would lose it.
    run.attributes.swap(cellAttributes);
    console::detail::LayOutCells(text, attributes, before.dwSize.X, before.dwCursorPosition.X,
                                 before.dwCursorPosition.Y, endRow, run);
    if (!run.attributes.empty()) {
        // Turns the cell number back into a position: at width 80, cell 165 is column 5 of row 2.
        // The attribute write runs on from the end of a row into the next, so one call covers the
        // run.
        const COORD first = {static_cast<SHORT>(run.firstCell % before.dwSize.X),
                             static_cast<SHORT>(run.firstCell / before.dwSize.X)};
        DWORD coloured = 0;
        WriteConsoleOutputAttribute(handle, run.attributes.data(), static_cast<DWORD>(run.attributes.size()), first,
                                    &coloured);
    }
    run.attributes.swap(cellAttributes);
}

// Needs one attribute for each byte of text. Attributes 7, 7, 12 give a piece of two bytes and a
// piece of one; the last piece's attribute stays current until the caller sets another.
void CDebugConsole::WritePieces(std::string_view text, const Attribute* attributes)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start + 1;
        while (end < text.size() && attributes[end] == attributes[start])
            ++end;
        DWORD written = 0;
        SetConsoleTextAttribute(handle, console::detail::AppliedAttribute(attributes[start]));
        WriteConsoleA(handle, text.data() + start, static_cast<DWORD>(end - start), &written, nullptr);
        start = end;
    }
}

void CDebugConsole::SetTitle(const char* title)
{
    SetConsoleTitleA(title);
}

const char* CDebugConsole::GetTitle()
{
    GetConsoleTitleA(titleBuffer, kTitleBufferSize);
    // The pointer is to the shared buffer, so the next GetTitle, or a GetWindow that calls it,
    // overwrites the text.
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
    // Covers the whole buffer, not just the visible part: 80 columns by 300 rows are 24000 cells.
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
    // Reached from any state, failed included, so Create or Attach can follow.
    state = State::closed;
}
