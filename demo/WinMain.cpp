// A small window program that profiles itself: its whole run, the creation of
// its window and two calls of a workload whose inner loop is timed averaged.

#include <windows.h>

#include <cstdint>

#include "demo/DemoWindow.h"
#include "demo/Workload.h"
#include "profiler/Profiler.h"

namespace {

const char* const kBuildInfo = "Profiler Test @ Tervalen 10/2008";
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::uint32_t kPerCallSampleLimit = 1000;   // unused by per-call regions

}  // namespace

LRESULT CALLBACK DemoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init(kBuildInfo, PROFILE_OUTPUT_CONSOLE_AND_LOG);
    // Beside the log: the summary, the trace, the report page and the
    // capture, for code-profiler to compare with another run.
    profiler.WriteSummary(true);
    profiler.WriteTrace(true);
    profiler.WriteReport(true);
    profiler.WriteCapture(true);

    profiler.Start("WinMain", "WinMain", "See how long the program runs", false, kPerCallSampleLimit);
    // "the it" is how these notes have always read; logs and tests expect it.
    profiler.Start("WinMain", "WinMain()", "See how long the it takes to create a basic window.", false,
                   kPerCallSampleLimit);

    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_OWNDC;
    windowClass.lpfnWndProc = DemoWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kDemoWindowClass;
    if (!RegisterClassA(&windowClass))
        return 0;

    const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - kWidth / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - kHeight / 2;
    HWND window = CreateWindowExA(0, kDemoWindowClass, kDemoWindowCaption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, kWidth,
                                  kHeight, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return 0;
    profiler.Stop("WinMain", "WinMain()");

    for (int call = 0; call < 2; ++call) {
        profiler.Start("TestFunction", "WinMain()", "", false, kPerCallSampleLimit);
        TestFunction();
        profiler.Stop("TestFunction", "WinMain()");
    }

    // Polls without waiting, so the loop keeps the thread busy while the
    // window is open.
    MSG message = {};
    for (;;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    profiler.Stop("WinMain", "WinMain");
    profiler.Shutdown();
    return static_cast<int>(message.wParam);
}
