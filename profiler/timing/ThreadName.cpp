#include "profiler/timing/ThreadName.h"

#include <windows.h>

namespace profiler::detail {

namespace {

using GetThreadDescriptionCall = HRESULT(WINAPI*)(HANDLE, PWSTR*);

GetThreadDescriptionCall FindGetThreadDescription()
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    FARPROC found = kernel != nullptr ? GetProcAddress(kernel, "GetThreadDescription") : nullptr;
    if (found == nullptr) {
        HMODULE kernelBase = GetModuleHandleA("kernelbase.dll");
        found = kernelBase != nullptr ? GetProcAddress(kernelBase, "GetThreadDescription") : nullptr;
    }
    // The usual way to take a typed function from GetProcAddress.
    return reinterpret_cast<GetThreadDescriptionCall>(reinterpret_cast<void (*)()>(found));
}

// Looked up before any thread's end: a static's first use takes a lock of
// the runtime's, which may fail where memory ran out.
const GetThreadDescriptionCall getDescription = FindGetThreadDescription();

// The description into text, which gives room for size bytes and
// returns where they go, or null when memory ran out.
template <typename Room>
bool Describe(HANDLE thread, Room room)
{
    if (getDescription == nullptr || thread == nullptr)
        return true;
    PWSTR wide = nullptr;
    bool made = true;
    if (SUCCEEDED(getDescription(thread, &wide)) && wide != nullptr && wide[0] != L'\0') {
        const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        if (size > 1) {
            char* at = room(static_cast<std::size_t>(size));
            if (at != nullptr)
                WideCharToMultiByte(CP_ACP, 0, wide, -1, at, size, nullptr, nullptr);
            made = at != nullptr;
        }
    }
    if (wide != nullptr)
        LocalFree(wide);
    return made;
}

}  // namespace

void* OpenThisThread()
{
    return OpenThread(THREAD_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, GetCurrentThreadId());
}

bool HasThreadEnded(void* thread)
{
    return WaitForSingleObject(static_cast<HANDLE>(thread), 0) == WAIT_OBJECT_0;
}

void CloseThread(void* thread)
{
    if (thread != nullptr)
        CloseHandle(thread);
}

std::string DescribeThread(void* thread)
{
    std::string narrow;
    Describe(static_cast<HANDLE>(thread), [&narrow](std::size_t size) {
        narrow.resize(size);
        return &narrow[0];
    });
    if (!narrow.empty())
        narrow.pop_back();   // the terminating zero
    return narrow;
}

bool DescribeThreadInto(void* thread, CNoThrowArray<char>& text)
{
    const bool made = Describe(static_cast<HANDLE>(thread), [&text](std::size_t size) {
        return text.Resize(size, '\0') ? text.data() : nullptr;
    });
    if (made && !text.empty())
        text.Resize(text.size() - 1, '\0');   // the terminating zero
    return made;
}

std::uint32_t ThisThreadId()
{
    return GetCurrentThreadId();
}

std::uint32_t ThisProcessId()
{
    return GetCurrentProcessId();
}

}  // namespace profiler::detail
