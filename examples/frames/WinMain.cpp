// A window program with a frame loop, profiled as a game or a viewer would
// be: each frame is marked, its update, drawing and present are regions, and
// every 50th frame takes a slow step that the frames show.
//
//   CodeProfilerFrames.exe              runs until its window is closed
//   CodeProfilerFrames.exe --frames N   ends itself after N frames

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "BackBuffer.h"
#include "ExampleOptions.h"
#include "FramePace.h"
#include "Scene.h"
#include "SceneDrawing.h"
#include "profiler/Profiler.h"

namespace {

const char* const kBuildInfo = "Frames example";
const char* const kWindowClass = "CodeProfilerFramesExample";
const char* const kWindowCaption = "Code Profiler: frames example";
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kFramesASecond = 60.0;
// A frame on time takes the whole period, 16.7 ms, give or take the timer's
// jitter: the budget leaves room for that, so that the frames over it are
// those whose work ran into the next frame's turn.
constexpr double kFrameBudgetMilliseconds = 18.0;
constexpr int kBadOptionsExitCode = 2;
// A step longer than this (the window was dragged, a debugger stopped the
// program) moves the animation on by this much only.
constexpr double kLongestStepSeconds = 0.1;

CBackBuffer* shownBuffer = nullptr;   // what WM_PAINT shows while a frame is not yet due

LRESULT CALLBACK FramesWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;   // every frame covers the whole client area
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        if (shownBuffer != nullptr)
            shownBuffer->Present();
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND OpenWindow(HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = FramesWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassA(&windowClass))
        return nullptr;
    RECT frame = {0, 0, kWidth, kHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowExA(0, kWindowClass, kWindowCaption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                           CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           instance, nullptr);
}

// One frame's work: the step in time, the drawing into the back buffer and
// its present, each a region of its own.
void MakeFrame(CScene& scene, CBackBuffer& buffer, const FrameCaption& caption, double seconds)
{
    if (!buffer.FitToWindow())
        return;   // minimised: nothing to draw into
    {
        PROFILE_SCOPE("UpdateScene", "MakeFrame()", "moves the balls on");
        scene.Step(seconds, buffer.Width(), buffer.Height());
        if (caption.slow) {
            PROFILE_SCOPE("SlowStep", "MakeFrame()", "every 50th frame, 30 ms");
            SlowStep();
        }
    }
    {
        PROFILE_SCOPE("DrawScene", "MakeFrame()", "into the back buffer");
        DrawScene(buffer.Canvas(), scene, caption);
    }
    {
        PROFILE_SCOPE("Present", "MakeFrame()", "the back buffer to the window");
        buffer.Present();
    }
}

// The frame loop: the window's messages first, then a frame whenever one is
// due. Each mark ends the frame before (its work and the wait after it) and
// starts the next. Returns the exit code WM_QUIT carries.
int RunFrames(HWND window, std::uint64_t frameLimit)
{
    CScene scene(kWidth, kHeight);
    CBackBuffer buffer(window);
    shownBuffer = &buffer;
    CFramePace pace(kFramesASecond);
    std::uint64_t framesMade = 0;
    bool ending = false;
    auto lastFrameStart = std::chrono::steady_clock::now();
    double lastFrameMilliseconds = 0;
    MSG message = {};
    for (;;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        if (ending || !pace.Due()) {
            pace.WaitForDueOrMessage();
            continue;
        }
        PROFILE_FRAME();
        if (frameLimit != 0 && framesMade == frameLimit) {
            ending = true;   // the mark just made ended the last frame
            DestroyWindow(window);
            continue;
        }
        const auto frameStart = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(frameStart - lastFrameStart).count();
        if (framesMade > 0)
            lastFrameMilliseconds = seconds * 1000.0;
        lastFrameStart = frameStart;
        ++framesMade;
        const FrameCaption caption{framesMade, lastFrameMilliseconds, IsSlowFrame(framesMade)};
        MakeFrame(scene, buffer, caption, std::min(seconds, kLongestStepSeconds));
        pace.FrameMade();
    }
    shownBuffer = nullptr;
    return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    const ExampleOptionsReading reading = ReadExampleOptions(commandLine != nullptr ? commandLine : "");
    if (!reading.error.empty()) {
        // No message box: the program is also run by scripts, with no one to close it.
        OutputDebugStringA(("Code Profiler frames example: " + reading.error + "\n").c_str());
        return kBadOptionsExitCode;
    }

    CProfiler& profiler = CProfiler::GetInstance();
    // The log, not the console: 60 frames a second of reports on every
    // region would only fill the console's queue.
    profiler.Init(kBuildInfo, PROFILE_OUTPUT_LOG);
    profiler.WriteSummary(true);   // with the frames block, and the frames file beside it
    profiler.WriteTrace(true);
    profiler.WriteReport(true);
    profiler.WriteCapture(true);
    profiler.SetFrameBudget(kFrameBudgetMilliseconds);

    HWND window = OpenWindow(instance);
    const int exitCode = window != nullptr ? RunFrames(window, reading.options.frameLimit) : 1;
    const bool logWritten = profiler.Shutdown();
    return exitCode != 0 ? exitCode : (logWritten ? 0 : 1);
}
