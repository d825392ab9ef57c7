#ifndef EXAMPLES_FRAMES_SCENE_H
#define EXAMPLES_FRAMES_SCENE_H

#include <chrono>
#include <cstdint>
#include <vector>

// One ball of the animation, in pixels of the window's client area.
struct Ball {
    double x = 0;
    double y = 0;
    double speedX = 0;   // pixels a second
    double speedY = 0;
    int radius = 0;
    std::uint32_t colour = 0;   // 0xRRGGBB
};

// The deliberate slow step: every kSlowFrameEvery-th frame spends
// kSlowStepTime more in its update, so that the frames show a spike.
constexpr std::uint64_t kSlowFrameEvery = 50;
constexpr std::chrono::milliseconds kSlowStepTime{30};

// The animation: balls that bounce off the edges of an area, and the hand of
// a clock that turns once a second.
class CScene {
public:
    CScene(int width, int height);

    // Moves everything on by the time since the last step; the area may have
    // changed size (the window was resized).
    void Step(double seconds, int width, int height);

    const std::vector<Ball>& Balls() const { return balls; }
    double HandAngle() const { return handAngle; }   // radians, clockwise from twelve
    int Width() const { return width; }
    int Height() const { return height; }

private:
    std::vector<Ball> balls;
    double handAngle = 0;
    int width;
    int height;
};

bool IsSlowFrame(std::uint64_t frameNumber);   // frames count from 1
// Busy for kSlowStepTime, as a step that takes too long would be.
void SlowStep();

#endif
