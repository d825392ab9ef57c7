#ifndef PROFILER_OUTPUT_MODE_H
#define PROFILER_OUTPUT_MODE_H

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

inline bool WritesLog(std::int32_t mode)
{
    return mode == PROFILE_OUTPUT_LOG || mode == PROFILE_OUTPUT_CONSOLE_AND_LOG;
}

}  // namespace profiler::detail

#endif
