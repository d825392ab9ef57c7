#include "Scene.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTurnsASecond = 1.0;
constexpr double kFullTurn = 6.283185307179586;

struct BallStart {
    double x, y;        // share of the area
    double speedX, speedY;
    int radius;
    std::uint32_t colour;
};

constexpr BallStart kBallStarts[] = {
    {0.20, 0.30, 230, 170, 28, 0xE8553E}, {0.50, 0.60, -190, 240, 22, 0x3E8EE8}, {0.70, 0.20, 150, -210, 34, 0x52C46A},
    {0.35, 0.75, -260, -140, 18, 0xF2C230}, {0.80, 0.70, 120, 260, 26, 0xA55FD6}, {0.10, 0.85, 300, -90, 16, 0xE87FB0},
};

// Keeps a ball inside [radius, size - radius] along one axis, turning it back
// at an edge.
void Bounce(double& position, double& speed, int radius, int size)
{
    const double low = radius;
    const double high = std::max(low, static_cast<double>(size - radius));
    if (position < low) {
        position = low + (low - position);
        speed = std::fabs(speed);
    }
    if (position > high) {
        position = high - (position - high);
        speed = -std::fabs(speed);
    }
    position = std::clamp(position, low, high);
}

}  // namespace

CScene::CScene(int width, int height) : width(width), height(height)
{
    for (const BallStart& start : kBallStarts) {
        Ball ball;
        ball.x = start.x * width;
        ball.y = start.y * height;
        ball.speedX = start.speedX;
        ball.speedY = start.speedY;
        ball.radius = start.radius;
        ball.colour = start.colour;
        balls.push_back(ball);
    }
}

void CScene::Step(double seconds, int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    for (Ball& ball : balls) {
        ball.x += ball.speedX * seconds;
        ball.y += ball.speedY * seconds;
        Bounce(ball.x, ball.speedX, ball.radius, width);
        Bounce(ball.y, ball.speedY, ball.radius, height);
    }
    handAngle = std::fmod(handAngle + kFullTurn * kTurnsASecond * seconds, kFullTurn);
}

bool IsSlowFrame(std::uint64_t frameNumber)
{
    return frameNumber % kSlowFrameEvery == 0;
}

void SlowStep()
{
    // Spins rather than sleeps: a sleep may wake late by a tick of the
    // system's timer, and a step that takes too long keeps its thread busy.
    const auto until = std::chrono::steady_clock::now() + kSlowStepTime;
    while (std::chrono::steady_clock::now() < until) {
    }
}
