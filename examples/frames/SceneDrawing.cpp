/*
 * Paints one frame with GDI into the device context it is given, layer by layer, from the scene's
 * positions and the caption's figures. Pens and brushes are made for each use and deleted
 * afterwards, so handles do not pile up from frame to frame. The text colour and background mode
 * stay changed on the canvas.
 */
#include "SceneDrawing.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr COLORREF kBackground = RGB(24, 26, 32);
constexpr COLORREF kHand = RGB(220, 220, 220);
constexpr COLORREF kText = RGB(200, 204, 212);
constexpr COLORREF kSlowText = RGB(255, 96, 80);
constexpr int kHandLength = 60;
constexpr int kMargin = 10;

COLORREF ColourOf(std::uint32_t rgb)
{
    // COLORREF keeps red in its low byte, the reverse of 0xRRGGBB: 0xE8553E becomes RGB(232, 85,
    // 62).
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void FillBackground(HDC canvas, int width, int height)
{
    HBRUSH brush = CreateSolidBrush(kBackground);
    const RECT all = {0, 0, width, height};
    FillRect(canvas, &all, brush);
    DeleteObject(brush);
}

void DrawBalls(HDC canvas, const CScene& scene)
{
    HGDIOBJ firstPen = SelectObject(canvas, GetStockObject(NULL_PEN));
    for (const Ball& ball : scene.Balls()) {
        HBRUSH brush = CreateSolidBrush(ColourOf(ball.colour));
        HGDIOBJ firstBrush = SelectObject(canvas, brush);
        const int x = static_cast<int>(std::lround(ball.x));
        const int y = static_cast<int>(std::lround(ball.y));
        Ellipse(canvas, x - ball.radius, y - ball.radius, x + ball.radius, y + ball.radius);
        // The brush has to leave the canvas first, since a GDI object must not be deleted while
        // selected.
        SelectObject(canvas, firstBrush);
        DeleteObject(brush);
    }
    SelectObject(canvas, firstPen);
}

void DrawHand(HDC canvas, const CScene& scene)
{
    const int centreX = scene.Width() / 2;
    const int centreY = scene.Height() / 2;
    HPEN pen = CreatePen(PS_SOLID, 3, kHand);
    HGDIOBJ firstPen = SelectObject(canvas, pen);
    MoveToEx(canvas, centreX, centreY, nullptr);
    // Y grows downwards, so the cosine is subtracted: angle 0 ends 60 pixels above the centre, a
    // quarter turn 60 pixels to its right.
    LineTo(canvas, centreX + static_cast<int>(std::lround(kHandLength * std::sin(scene.HandAngle()))),
           centreY - static_cast<int>(std::lround(kHandLength * std::cos(scene.HandAngle()))));
    SelectObject(canvas, firstPen);
    DeleteObject(pen);
}

void DrawCaption(HDC canvas, const FrameCaption& caption)
{
    char text[96];
    const int length = std::snprintf(text, sizeof text, "frame %llu   last frame %.1f ms%s",
                                     static_cast<unsigned long long>(caption.frameNumber),
                                     caption.lastFrameMilliseconds, caption.slow ? "   slow step" : "");
    if (length <= 0)
        return;
    SetBkMode(canvas, TRANSPARENT);
    SetTextColor(canvas, caption.slow ? kSlowText : kText);
    // snprintf returns the length the whole text would have had, so a cut text is drawn as the 95
    // characters that fit before the terminator.
    TextOutA(canvas, kMargin, kMargin, text, length < static_cast<int>(sizeof text) ? length : sizeof text - 1);
}

}  // namespace

void DrawScene(HDC canvas, const CScene& scene, const FrameCaption& caption)
{
    // Later calls paint over earlier ones: the balls pass in front of the hand, and the caption
    // stays on top.
    FillBackground(canvas, scene.Width(), scene.Height());
    DrawHand(canvas, scene);
    DrawBalls(canvas, scene);
    DrawCaption(canvas, caption);
}
