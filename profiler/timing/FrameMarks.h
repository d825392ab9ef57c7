#ifndef PROFILER_FRAME_MARKS_H
#define PROFILER_FRAME_MARKS_H

// Internal to the profiler: the marks that end one frame and start the
// next, a set of them per name, the counter reading of each mark kept in
// blocks that count against the memory budget of the samples. Any thread
// may mark any set; a mark takes the set's lock for one counter reading and
// one slot, so the marks of a set are in the order of their readings.
// Nothing here throws on a program's thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace profiler::detail {

// The default set's name; a mark with an empty name goes to it too.
constexpr std::string_view kDefaultFrameSet = "Frame";
// Sets past this many names are not kept; their marks are counted.
constexpr std::size_t kMostFrameSets = 64;

void MarkDefaultFrame();
void MarkFrameOf(std::string_view name);

// A frame longer than this is over budget; 1000/60 ms unless set.
void SetFrameBudgetMilliseconds(double milliseconds);
double FrameBudgetMilliseconds();

// Whether any set holds a mark yet.
bool AnyFrameMarked();

struct FrameMarksCopy {
    std::string name;
    std::vector<std::int64_t> readings;   // kept marks, in order
    std::uint64_t lostMarks = 0;          // marks after them that no memory could hold
};

// Every set in the order of its first mark; throws bad_alloc.
std::vector<FrameMarksCopy> CopyFrameMarks();
// Marks of sets past kMostFrameSets.
std::uint64_t MarksOfSetsNotKept();

// Bytes a set holds for this many marks, its blocks' headers too.
std::size_t FrameMarkBytes(std::uint64_t marks);

}  // namespace profiler::detail

#endif
