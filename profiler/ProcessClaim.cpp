#include "profiler/ProcessClaim.h"

#include <windows.h>

#include <cstring>
#include <mutex>

#include "profiler/ThisModule.h"

namespace profiler::detail {

namespace {

constexpr DWORD kClaimSize = MAX_PATH + 1;

struct Held {
    std::mutex lock;               // this copy's calls, one at a time
    bool asked = false;
    bool alone = false;            // no claim could be had: this copy writes as a lone one would
    HANDLE mapping = nullptr;      // while this copy holds the claim
    char* shared = nullptr;
    std::string thisModule;
};

Held& HeldByThisCopy()
{
    // Never destroyed: a module's end may still ask.
    static Held* held = new Held;
    return *held;
}

// The copies of one process look at the claim one at a time. Taken with no
// call into the loader inside, as a module's end holds the loader's lock.
class CAcrossCopies {
public:
    CAcrossCopies()
    {
        char name[64];
        wsprintfA(name, "CodeProfiler.ProcessClaimLock.%lu", GetCurrentProcessId());
        mutex = CreateMutexA(nullptr, FALSE, name);
        if (mutex != nullptr)
            WaitForSingleObject(mutex, INFINITE);
    }
    ~CAcrossCopies()
    {
        if (mutex != nullptr) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }
    CAcrossCopies(const CAcrossCopies&) = delete;
    CAcrossCopies& operator=(const CAcrossCopies&) = delete;

private:
    HANDLE mutex = nullptr;
};

// With the copies' lock held: takes the claim when none holds it, else
// names the module that does.
void LookAtTheClaim(Held& held, ProcessClaim& claim)
{
    char name[64];
    wsprintfA(name, "CodeProfiler.Process.%lu", GetCurrentProcessId());
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kClaimSize, name);
    if (mapping == nullptr) {
        held.alone = true;
        return;
    }
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    char* shared = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kClaimSize));
    if (shared == nullptr) {
        CloseHandle(mapping);
        held.alone = true;
        return;
    }
    // An empty name is a claim given up by a module that was unloaded.
    if (existed && shared[0] != '\0') {
        claim.first = false;
        claim.firstModule.assign(shared, strnlen(shared, MAX_PATH));
        UnmapViewOfFile(shared);
        CloseHandle(mapping);
        return;
    }
    const std::size_t length = held.thisModule.size() < MAX_PATH ? held.thisModule.size() : MAX_PATH;
    std::memcpy(shared, held.thisModule.data(), length);
    shared[length] = '\0';
    held.mapping = mapping;
    held.shared = shared;
}

}  // namespace

ProcessClaim ClaimProcess()
{
    Held& held = HeldByThisCopy();
    std::lock_guard<std::mutex> hold(held.lock);
    if (!held.asked) {
        held.thisModule = ThisModuleFile();
        held.asked = true;
    }
    ProcessClaim claim;
    claim.thisModule = held.thisModule;
    claim.firstModule = held.thisModule;
    if (held.alone || held.mapping != nullptr)
        return claim;
    const CAcrossCopies oneAtATime;
    LookAtTheClaim(held, claim);
    return claim;
}

void EndProcessClaim()
{
    Held& held = HeldByThisCopy();
    std::lock_guard<std::mutex> hold(held.lock);
    if (held.mapping == nullptr)
        return;
    const CAcrossCopies oneAtATime;
    held.shared[0] = '\0';
    UnmapViewOfFile(held.shared);
    CloseHandle(held.mapping);
    held.shared = nullptr;
    held.mapping = nullptr;
}

}  // namespace profiler::detail
