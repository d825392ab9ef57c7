#ifndef CONSOLE_DEBUG_CONSOLE_H
#define CONSOLE_DEBUG_CONSOLE_H

// No system header here: the handles are the system's opaque pointers, and
// an attribute is the console's 16-bit character attribute.

#include <cstdint>
#include <string_view>
#include <vector>

// A text console of its own for a window program: allocated on demand, with
// coloured output and without a Close command in its window's system menu,
// so that closing the console cannot end the program.
class CDebugConsole {
public:
    using Attribute = std::uint16_t;   // WORD
    using Handle = void*;              // HANDLE
    using WindowHandle = void*;        // HWND

    // What the object holds, said once:
    // closed   - nothing (made so, or after Free or Detach, or when no
    //            console could be allocated);
    // opened   - a console it allocated, with its output buffer open (its
    //            output mode may not have been set: it still works);
    // attached - the output buffer of the process's own console;
    // failed   - a console it allocated whose output buffer would not open:
    //            nothing can be written, and Free releases it.
    enum class State { closed, opened, attached, failed };

    CDebugConsole() = default;

    // Allocates the console and opens its output buffer. False when a console
    // is already held or a step failed; the state says what a failing call
    // left.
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
    // Shows text coloured byte by byte just as SetColor and Write piece by
    // piece would, and leaves finalAttribute current; 0 is light grey, as for
    // SetColor. attributes: one per byte (a line break's colours the rest of
    // its row), or null for all in finalAttribute. Empty text writes
    // nothing. Whatever the number of colours: the buffer's state before and
    // after, the colour when it changes, one write of the text (one more for
    // each row it fills to the last column right before a line break) and
    // one of the colours over its cells. Control bytes other than line
    // breaks, or bytes past ASCII in a code page of several bytes a
    // character, go piece by piece instead.
    void WriteColoured(std::string_view text, const Attribute* attributes, Attribute finalAttribute);
    void SetTitle(const char* title);
    // The process-wide title buffer; the next call overwrites it.
    const char* GetTitle();
    WindowHandle GetWindow();
    void Show(bool visible);
    void Clear();
    void Free();

    State CurrentState() const { return state; }
    // Whether text written now reaches a console: opened or attached.
    bool IsOpen() const { return state == State::opened || state == State::attached; }
    // The output buffer; null unless open.
    Handle OutputHandle() const { return handle; }

private:
    void WritePieces(std::string_view text, const Attribute* attributes);

    State state = State::closed;
    Handle handle = nullptr;
    std::vector<Attribute> cellAttributes;   // reused by WriteColoured
};

#endif
