#ifndef EXAMPLES_FRAMES_SCENE_DRAWING_H
#define EXAMPLES_FRAMES_SCENE_DRAWING_H

#include <windows.h>

#include <cstdint>

#include "Scene.h"

// What the frame's caption line in the window says.
struct FrameCaption {
    std::uint64_t frameNumber = 0;
    double lastFrameMilliseconds = 0;
    bool slow = false;               // this frame takes the slow step
};

// Draws the whole scene into the canvas, background first.
void DrawScene(HDC canvas, const CScene& scene, const FrameCaption& caption);

#endif
