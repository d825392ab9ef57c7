/*
 * Walks the top-level windows until one has the wanted process id, class and caption, and returns
 * its handle, or null when none matches. Search carries the id in and the handle out through
 * EnumWindows.
 */
#include "support/ProcessWindow.h"

#include <cstring>

#include "demo/DemoWindow.h"

namespace {

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK CheckWindow(HWND window, LPARAM parameter)
{
    Search& search = *reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[64] = "";
    char caption[64] = "";
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, caption, sizeof caption);
    if (owner == search.processId && std::strcmp(className, kDemoWindowClass) == 0 &&
        std::strcmp(caption, kDemoWindowCaption) == 0) {
        search.found = window;
        // FALSE ends the walk at the first match.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND FindDemoWindow(DWORD processId)
{
    Search search = {processId, nullptr};
    EnumWindows(CheckWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
