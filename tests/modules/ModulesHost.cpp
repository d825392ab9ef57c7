// A program of two modules, itself and a DLL it loads, each with regions of
// its own; run in a folder of its own by ModulesTest.
// With "shared": both use the shared profiler; exits with 0 when the one log
// holds the regions of both modules, 2 otherwise.
// With "static": each module has a static copy; exits with 0 when the DLL's
// copy, the second to Init, leaves the program's log as it was and its
// Shutdown says it wrote none, 3 otherwise.

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "profiler/Profiler.h"

extern "C" __declspec(dllimport) void PluginWork();
extern "C" __declspec(dllimport) int PluginInitAndShutdown();

namespace {

std::string Log()
{
    std::ifstream file("Code Profiler Log.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv)
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Host", PROFILE_OUTPUT_LOG);
    profiler.Start("HostRegion", "Host()", "", false, 1);
    profiler.Stop("HostRegion", "Host()");
    if (argc > 1 && std::strcmp(argv[1], "static") == 0) {
        if (!profiler.Shutdown())
            return 4;
        const std::string before = Log();
        const int pluginWrote = PluginInitAndShutdown();
        const std::string after = Log();
        return pluginWrote == 0 && after == before && after.find("HostRegion") != std::string::npos ? 0 : 3;
    }
    PluginWork();
    if (!profiler.Shutdown())
        return 4;
    const std::string log = Log();
    return log.find("Function: HostRegion") != std::string::npos &&
                   log.find("Function: PluginRegion") != std::string::npos
               ? 0
               : 2;
}
