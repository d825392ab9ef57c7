#ifndef PROFILER_SYSTEM_ERROR_H
#define PROFILER_SYSTEM_ERROR_H

// Internal to the profiler: the system's own words for an error code.

#include <cstdint>
#include <string>

namespace profiler::detail {

// The text of an error code, without its trailing line break; the code
// itself where the system has no text for it.
std::string ErrorText(std::uint32_t code);
// ErrorText of the calling thread's last error.
std::string LastErrorText();

}  // namespace profiler::detail

#endif
