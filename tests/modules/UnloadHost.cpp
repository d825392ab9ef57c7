// A program that loads a plug-in at run time, has it time regions, unloads
// it and runs on; run in a folder of its own by ModulesTest. The plug-in
// (argv[1]) has a static copy of the profiler, or is the only user of the
// shared profiler; the program has a static copy of its own. argv[2] names
// the case. Writes "done" to standard output, redirected to Output.txt and
// fully buffered, as its last step, and exits with 0 when every check held.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "profiler/Profiler.h"

namespace {

enum Failure : int {
    kUnloadFailed = 10,     // the plug-in could not be loaded or unloaded
    kStillLoaded = 11,      // FreeLibrary left the plug-in (or the shared profiler) in the process
    kThreadNeverEnded = 12, // a thread that timed in the plug-in did not end after the unload
    kShutdownFailed = 13,   // the program's Shutdown returned false
    kLogWrong = 14,         // the program's log is missing, or not its own
    kUnknownCase = 15,
};

using Work = void (*)();
using InitIn = void (*)(int);

struct Plugin {
    HMODULE module = nullptr;
    Work work = nullptr;
    InitIn init = nullptr;
};

std::string ProgramFolder()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

bool Load(const std::string& name, Plugin& plugin)
{
    plugin.module = LoadLibraryA((ProgramFolder() + name).c_str());
    if (plugin.module == nullptr)
        return false;
    plugin.work = reinterpret_cast<Work>(reinterpret_cast<void (*)()>(GetProcAddress(plugin.module, "PluginWork")));
    plugin.init = reinterpret_cast<InitIn>(reinterpret_cast<void (*)()>(GetProcAddress(plugin.module, "PluginInit")));
    return plugin.work != nullptr && plugin.init != nullptr;
}

// Unloaded for good: neither the plug-in nor the shared profiler it alone used stays.
bool Unloaded(const std::string& name)
{
    return GetModuleHandleA((ProgramFolder() + name).c_str()) == nullptr &&
           GetModuleHandleA("libprofiler_shared.dll") == nullptr;
}

std::string Log()
{
    std::ifstream file("Code Profiler Log.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Worker {
    Work work;
    HANDLE worked;
    HANDLE mayEnd;
};

DWORD WINAPI WorkThenWait(void* parameter)
{
    Worker& worker = *static_cast<Worker*>(parameter);
    worker.work();
    SetEvent(worker.worked);
    WaitForSingleObject(worker.mayEnd, INFINITE);
    return 0;
}

int RunCase(const std::string& name, const std::string& which)
{
    Plugin plugin;
    if (!Load(name, plugin))
        return kUnloadFailed;
    if (which == "thread-ends-after-unload") {
        // A thread that timed in the plug-in ends after the unload, and so does the main one, at exit.
        plugin.init(PROFILE_OUTPUT_LOG);
        Worker worker{plugin.work, CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        HANDLE thread = CreateThread(nullptr, 0, WorkThenWait, &worker, 0, nullptr);
        WaitForSingleObject(worker.worked, INFINITE);
        plugin.work();
        if (!FreeLibrary(plugin.module))
            return kUnloadFailed;
        if (!Unloaded(name))
            return kStillLoaded;
        SetEvent(worker.mayEnd);
        if (WaitForSingleObject(thread, 10000) != WAIT_OBJECT_0)
            return kThreadNeverEnded;
        return 0;
    }
    if (which == "exit-after-unload") {
        // Only the main thread timed in the plug-in; it ends with the process.
        plugin.init(PROFILE_OUTPUT_LOG);
        plugin.work();
        if (!FreeLibrary(plugin.module))
            return kUnloadFailed;
        return Unloaded(name) ? 0 : kStillLoaded;
    }
    if (which == "claim-ends-with-the-module" || which == "claim-ends-after-the-programs-init") {
        // The plug-in's copy claims the process first and is unloaded, before
        // the program's own copy calls Init or after; that copy then writes.
        const bool initFirst = which == "claim-ends-after-the-programs-init";
        CProfiler& profiler = CProfiler::GetInstance();
        plugin.init(PROFILE_OUTPUT_LOG);
        plugin.work();
        if (initFirst)
            profiler.Init("Host", PROFILE_OUTPUT_LOG);
        if (!FreeLibrary(plugin.module))
            return kUnloadFailed;
        if (!Unloaded(name))
            return kStillLoaded;
        if (!initFirst)
            profiler.Init("Host", PROFILE_OUTPUT_LOG);
        profiler.Start("HostRegion", "Host()", "", false, 1);
        profiler.Stop("HostRegion", "Host()");
        if (!profiler.Shutdown())
            return kShutdownFailed;
        const std::string log = Log();
        if (log.find("Build Info: Host") == std::string::npos || log.find("Function: HostRegion") == std::string::npos ||
            log.find("PluginRegion") != std::string::npos)
            return kLogWrong;
        return 0;
    }
    if (which == "no-init-then-unload") {
        // The plug-in's copy times without Init while the program's claims the process.
        CProfiler& profiler = CProfiler::GetInstance();
        profiler.Init("Host", PROFILE_OUTPUT_LOG);
        plugin.work();
        if (!FreeLibrary(plugin.module))
            return kUnloadFailed;
        if (!Unloaded(name))
            return kStillLoaded;
        return profiler.Shutdown() ? 0 : kShutdownFailed;
    }
    if (which == "no-init-at-exit") {
        // The plug-in's copy times without Init and stays loaded until the process ends.
        plugin.work();
        return 0;
    }
    if (which == "live-reports-then-unload") {
        // The plug-in's copy has a writer thread of live reports at work as it is unloaded.
        plugin.init(PROFILE_OUTPUT_DEBUGGER);
        plugin.work();
        if (!FreeLibrary(plugin.module))
            return kUnloadFailed;
        Sleep(300);
        return 0;
    }
    if (which == "live-reports-shutdown-then-unload") {
        // The writer thread ends after Shutdown and lets the plug-in go with it.
        plugin.init(PROFILE_OUTPUT_DEBUGGER);
        plugin.work();
        const auto shutdown = reinterpret_cast<int (*)()>(
            reinterpret_cast<void (*)()>(GetProcAddress(plugin.module, "PluginShutdown")));
        if (shutdown == nullptr || shutdown() != 1 || !FreeLibrary(plugin.module))
            return kUnloadFailed;
        for (int look = 0; look < 300 && !Unloaded(name); ++look)
            Sleep(10);
        return Unloaded(name) ? 0 : kStillLoaded;
    }
    return kUnknownCase;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return kUnknownCase;
    if (std::freopen("Output.txt", "w", stdout) == nullptr)
        return kUnloadFailed;
    std::setvbuf(stdout, nullptr, _IOFBF, 4096);
    const int result = RunCase(argv[1], argv[2]);
    std::printf("done\n");
    return result;
}
