#ifndef PROFILER_TIMING_PAIR_SLOW_PATHS_H
#define PROFILER_TIMING_PAIR_SLOW_PATHS_H

// Internal to the profiler: the paths of a Start or a Stop that a pair takes
// rarely (a thread's first call, a new record, a site's first pass, a scope
// stopped on another thread), kept out of line in a source of their own so
// that the pair's own code (Profiler.cpp) stays short and needs few registers.

#include <atomic>
#include <cstdint>
#include <string_view>

namespace profiler::detail {

class CRecord;

// The record of a pair that the table's hint did not name: found in the
// index, or made, on a table made first where the thread has none. Null when
// neither can be had.
CRecord* FindOrAddSlowly(std::string_view function, std::string_view location, std::string_view notes,
                         bool averaged, std::uint32_t sampleLimit);
// A site's first pass on this thread, or a pass whose labels (computed ones)
// name another record than the site found last; siteNumber is the site's
// number, given here on its first pass on any thread.
CRecord* FindForSiteSlowly(std::atomic<std::uint32_t>& siteNumber, std::string_view function, std::string_view location,
                           std::string_view notes, bool averaged, std::uint32_t sampleLimit);
// A scope resumed on another thread than the one that started it: told
// once, in the debugger output; the Stop changes nothing.
void TellStoppedElsewhere(const CRecord& record);

}  // namespace profiler::detail

#endif
