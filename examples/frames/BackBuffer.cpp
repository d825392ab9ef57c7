/*
 * Keeps an off-screen bitmap the size of the window's client area, selected into a memory device
 * context for drawing. FitToWindow comes before drawing and replaces the bitmap only when the size
 * changes, which discards its picture; Present then copies it to the window.
 */
#include "BackBuffer.h"

CBackBuffer::CBackBuffer(HWND window) : window(window)
{
    HDC screen = GetDC(window);
    canvas = CreateCompatibleDC(screen);
    ReleaseDC(window, screen);
}

CBackBuffer::~CBackBuffer()
{
    FreeBitmap();
    if (canvas != nullptr)
        DeleteDC(canvas);
}

void CBackBuffer::FreeBitmap()
{
    if (bitmap == nullptr)
        return;
    // GDI does not delete a bitmap that is still selected, so the canvas first takes back its
    // original one.
    SelectObject(canvas, canvasFirstBitmap);
    DeleteObject(bitmap);
    bitmap = nullptr;
}

bool CBackBuffer::FitToWindow()
{
    if (canvas == nullptr)
        return false;
    RECT client = {};
    GetClientRect(window, &client);
    const int newWidth = client.right - client.left;
    const int newHeight = client.bottom - client.top;
    if (newWidth <= 0 || newHeight <= 0)
        return false;   // minimised
    if (bitmap != nullptr && newWidth == width && newHeight == height)
        return true;
    FreeBitmap();
    HDC screen = GetDC(window);
    // Made from the window's context, as a new memory context holds a monochrome bitmap and would
    // yield another.
    bitmap = CreateCompatibleBitmap(screen, newWidth, newHeight);
    ReleaseDC(window, screen);
    if (bitmap == nullptr)
        return false;
    canvasFirstBitmap = SelectObject(canvas, bitmap);
    width = newWidth;
    height = newHeight;
    return true;
}

void CBackBuffer::Present() const
{
    if (bitmap == nullptr)
        return;
    HDC screen = GetDC(window);
    BitBlt(screen, 0, 0, width, height, canvas, 0, 0, SRCCOPY);
    ReleaseDC(window, screen);
    // GDI batches its calls: the present is done once they have been carried out.
    GdiFlush();
}
