#ifndef PROFILER_OUTPUT_OUTPUT_MODE_H
#define PROFILER_OUTPUT_OUTPUT_MODE_H

// Internal to the profiler: what each output mode turns on. Modes are
// compared exactly, so an unknown value turns everything off.

#include <cstdint>

#include "profiler/Profiler.h"

namespace profiler::detail {

inline bool UsesConsole(std::int32_t mode)
{
    return mode == PROFILE_OUTPUT_CONSOLE || mode == PROFILE_OUTPUT_CONSOLE_AND_LOG;
}

inline bool UsesDebugger(std::int32_t mode)
{
    return mode == PROFILE_OUTPUT_DEBUGGER;
}

// Whether a Stop has a live report to write at all.
inline bool ReportsLive(std::int32_t mode)
{
    return UsesConsole(mode) || UsesDebugger(mode);
}

inline bool WritesLog(std::int32_t mode)
{
    return mode == PROFILE_OUTPUT_LOG || mode == PROFILE_OUTPUT_CONSOLE_AND_LOG;
}

}  // namespace profiler::detail

#endif
