#include "profiler/ProcessClaim.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <new>

namespace profiler::detail {

namespace {

std::string ModuleOfThisCopy()
{
    HMODULE module = nullptr;
    char path[MAX_PATH + 1] = "";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&ModuleOfThisCopy), &module) &&
        GetModuleFileNameA(module, path, MAX_PATH) != 0)
        return path;
    return "an unknown module";
}

ProcessClaim Claim()
{
    ProcessClaim claim;
    claim.thisModule = ModuleOfThisCopy();
    char name[64];
    wsprintfA(name, "CodeProfiler.Process.%lu", GetCurrentProcessId());
    // Never closed: the claim lasts as long as the process.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, MAX_PATH + 1, name);
    if (mapping == nullptr)
        return claim;   // no claim to be had: this copy writes as a lone one would
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    char* shared = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, MAX_PATH + 1));
    if (shared == nullptr)
        return claim;
    if (!existed) {
        const std::size_t length = claim.thisModule.size() < MAX_PATH ? claim.thisModule.size() : MAX_PATH;
        std::memcpy(shared, claim.thisModule.data(), length);
        shared[length] = '\0';
        claim.firstModule = claim.thisModule;
    } else {
        claim.first = false;
        claim.firstModule.assign(shared, strnlen(shared, MAX_PATH));
    }
    return claim;
}

}  // namespace

const ProcessClaim& ClaimProcess()
{
    static const ProcessClaim claim = Claim();
    return claim;
}

}  // namespace profiler::detail
