// A DLL that a program loads, timing a region of its own: built once against
// the shared profiler and once with a static copy of its own.

#include "profiler/Profiler.h"

extern "C" __declspec(dllexport) void PluginWork()
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Start("PluginRegion", "Plugin()", "", false, 1);
    profiler.Stop("PluginRegion", "Plugin()");
}

extern "C" __declspec(dllexport) void PluginInit(int mode)
{
    CProfiler::GetInstance().Init("Plugin", mode);
}

extern "C" __declspec(dllexport) int PluginShutdown()
{
    return CProfiler::GetInstance().Shutdown() ? 1 : 0;
}

// As a plug-in with a profiler of its own would: Init, time, Shutdown.
extern "C" __declspec(dllexport) int PluginInitAndShutdown()
{
    PluginInit(PROFILE_OUTPUT_LOG);
    PluginWork();
    return PluginShutdown();
}
