#ifndef PROFILER_SYSTEM_ERROR_H
#define PROFILER_SYSTEM_ERROR_H

// Internal to the profiler: the system's own words for an error code
// (ErrorText, from the output seam) and for the calling thread's last one.

#include <string>

#include "profiler/system/OutputSystem.h"

namespace profiler::detail {

// ErrorText of the calling thread's last error.
std::string LastErrorText();

}  // namespace profiler::detail

#endif
