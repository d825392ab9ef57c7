#ifndef EXAMPLES_FRAMES_BACK_BUFFER_H
#define EXAMPLES_FRAMES_BACK_BUFFER_H

#include <windows.h>

// The off-screen bitmap a frame is drawn into, the size of the window's
// client area, so that the window only ever shows whole frames.
class CBackBuffer {
public:
    explicit CBackBuffer(HWND window);
    ~CBackBuffer();
    CBackBuffer(const CBackBuffer&) = delete;
    CBackBuffer& operator=(const CBackBuffer&) = delete;

    // Makes the bitmap the client area's size again when the window's has
    // changed; false when there is no bitmap to draw into.
    bool FitToWindow();
    HDC Canvas() const { return canvas; }
    int Width() const { return width; }
    int Height() const { return height; }
    // Copies the frame to the window, and waits until GDI has done it.
    void Present() const;

private:
    void FreeBitmap();

    HWND window;
    HDC canvas = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ canvasFirstBitmap = nullptr;
    int width = 0;
    int height = 0;
};

#endif
