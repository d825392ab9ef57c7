#ifndef PROFILER_RUN_IDENTITY_H
#define PROFILER_RUN_IDENTITY_H

// Internal to the profiler: what tells one run from another in its capture,
// so that two copies of one capture are known as one run.

#include <cstddef>
#include <string>

namespace profiler::detail {

// The run label's bytes at most; SetRunLabel cuts a longer one.
constexpr std::size_t kMostRunLabelBytes = 256;

// 32 lowercase hex digits from the system's cryptographic random source,
// made on the first call and the same for the rest of the process; empty
// when the source could not be read.
std::string RunIdentity();

}  // namespace profiler::detail

#endif
