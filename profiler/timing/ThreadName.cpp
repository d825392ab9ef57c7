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

std::string Describe(HANDLE thread)
{
    static const GetThreadDescriptionCall getDescription = FindGetThreadDescription();
    if (getDescription == nullptr || thread == nullptr)
        return {};
    PWSTR wide = nullptr;
    std::string narrow;
    if (SUCCEEDED(getDescription(thread, &wide)) && wide != nullptr && wide[0] != L'\0') {
        const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        if (size > 1) {
            narrow.resize(static_cast<std::size_t>(size));
            WideCharToMultiByte(CP_ACP, 0, wide, -1, &narrow[0], size, nullptr, nullptr);
            narrow.resize(static_cast<std::size_t>(size - 1));
        }
    }
    if (wide != nullptr)
        LocalFree(wide);
    return narrow;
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
    return Describe(static_cast<HANDLE>(thread));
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
