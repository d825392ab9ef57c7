#ifndef PROFILER_CAPTURE_READER_H
#define PROFILER_CAPTURE_READER_H

// Internal to the profiler: a capture file read back into memory. Nothing in
// the file is trusted: every count is checked against the bytes that are
// left before anything is allocated for it, every index against what came
// before, so a damaged file is told, never followed.

#include <cstddef>
#include <string>

#include "profiler/capture/CapturedRun.h"

namespace profiler::detail {

// False with what is wrong ("is truncated", "is not a capture file", ...),
// to follow the file's name in a message.
bool ReadCapture(const unsigned char* bytes, std::size_t size, CCapturedRun& run, std::string& problem);

// The same from a file; problem also says when it cannot be read.
bool ReadCaptureFile(const std::string& path, CCapturedRun& run, std::string& problem);

}  // namespace profiler::detail

#endif
