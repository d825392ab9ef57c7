#ifndef PROFILER_COMPARE_REPEATED_RUNS_H
#define PROFILER_COMPARE_REPEATED_RUNS_H

// Internal to the profiler: captures of a side that are one run. A copy of
// a capture, or a capture of the same run written twice, is not a second
// run: counted as one, its calls would count twice and the spread between
// runs would read as none (five copies a side gave "[+11.4, +11.4] %").
// So each capture that repeats one before it, by the same bytes or by the
// same run identity kept in it, is told and set aside.

#include <cstdint>
#include <string>
#include <vector>

namespace profiler::detail {

struct CaptureIdentity {
    std::uint64_t size = 0;     // of the capture, in bytes
    std::uint64_t digest = 0;   // FNV-1a of its bytes
    std::string runId;          // as the capture keeps it; empty where it keeps none
};

struct RepeatedRun {
    std::size_t index = 0;   // of the capture that repeats
    std::size_t of = 0;      // of the first capture of that run
    bool sameBytes = false;  // else the same run identity
};

// FNV-1a over bytes, continued from `digest` (start with kDigestStart).
constexpr std::uint64_t kDigestStart = 14695981039346656037ull;
std::uint64_t DigestOf(const unsigned char* bytes, std::size_t count, std::uint64_t digest);

// The captures of one side that repeat an earlier one, in order.
std::vector<RepeatedRun> RepeatedRuns(const std::vector<CaptureIdentity>& side);

}  // namespace profiler::detail

#endif
