// Helper for the demo's run script where nobody sits at the screen:
//   DemoWindowCloser wait SECONDS   exits 0 once the demo window exists, 1 if
//                                   it did not appear in time
//   DemoWindowCloser close          closes the demo window as its Close
//                                   button would (WM_CLOSE); 1 if none is open

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo/DemoWindow.h"

namespace {

HWND FindDemoWindow()
{
    return FindWindowA(kDemoWindowClass, kDemoWindowCaption);
}

int Usage()
{
    std::fprintf(stderr, "usage: DemoWindowCloser wait SECONDS | close\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "wait") == 0) {
        const DWORD timeoutMs = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)) * 1000;
        const DWORD start = GetTickCount();
        while (FindDemoWindow() == nullptr) {
            if (GetTickCount() - start > timeoutMs)
                return 1;
            Sleep(100);
        }
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "close") == 0) {
        HWND window = FindDemoWindow();
        if (window == nullptr)
            return 1;
        PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    }
    return Usage();
}
