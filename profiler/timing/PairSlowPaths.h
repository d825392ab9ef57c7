#ifndef PROFILER_TIMING_PAIR_SLOW_PATHS_H
#define PROFILER_TIMING_PAIR_SLOW_PATHS_H

// Internal to the profiler: the paths of a Start or a Stop that a pair takes
// rarely (a thread's first call, a new record, a site's first pass, a region
// stopped on another thread), kept out of line in a source of their own so
// that the pair's own code (Profiler.cpp) stays short and needs few registers.

#include <atomic>
#include <cstdint>
#include <string_view>

namespace profiler::detail {

class CRecord;
class CThreadTable;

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
// A region stopped on another thread than the one that started it changes
// nothing; the first such Stop, by a scope or by labels, is told in the
// debugger output. A scope's region: started on table's thread, its record
// at place there, read under that table's lock (it may have folded).
void TellScopeStoppedElsewhere(CThreadTable& table, std::uint32_t place);
// A Stop by labels that closed nothing here: told when another thread has a
// call of those labels open, as that thread started the region.
void TellIfStartedElsewhere(std::string_view function, std::string_view location);

}  // namespace profiler::detail

#endif
