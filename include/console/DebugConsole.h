#ifndef CONSOLE_DEBUG_CONSOLE_H
#define CONSOLE_DEBUG_CONSOLE_H

// No system header here: the handles are the system's opaque pointers, and
// an attribute is the console's 16-bit character attribute.

#include <cstdint>
#include <string_view>

// A text console of its own for a window program: allocated on demand, with
// coloured output and without a Close command in its window's system menu,
// so that closing the console cannot end the program.
class CDebugConsole {
public:
    using Attribute = std::uint16_t;   // WORD
    using Handle = void*;              // HANDLE
    using WindowHandle = void*;        // HWND

    CDebugConsole() = default;

    // Allocates the console and opens its output buffer. False when a console
    // is already held or a step failed; a console allocated by a failing call
    // stays held (and is released by Free).
    bool Create(const char* title);
    // Opens the output buffer of the console the process already has (a
    // console program's own), leaving its title and Close command alone.
    bool Attach();
    // Closes the output buffer that Attach opened; the console stays the
    // process's.
    void Detach();

    void DisableClose();
    void SetColor(Attribute attribute);
    // Empty text writes one line break.
    void Write(std::string_view text);
    void SetTitle(const char* title);
    // The process-wide title buffer; the next call overwrites it.
    const char* GetTitle();
    WindowHandle GetWindow();
    void Show(bool visible);
    void Clear();
    void Free();

    bool IsOpen() const { return handle != nullptr; }
    Handle OutputHandle() const { return handle; }

private:
    Handle handle = nullptr;
};

#endif
