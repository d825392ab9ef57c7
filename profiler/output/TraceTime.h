#ifndef PROFILER_TRACE_TIME_H
#define PROFILER_TRACE_TIME_H

// Internal to the profiler: times in the trace are microseconds with three
// decimals, held as whole nanoseconds so that the text needs no floating
// point: 1234567 ns is "1234.567".

#include <cstddef>
#include <cstdint>

namespace profiler::detail {

// Sign, 19 digits, point, 3 decimals.
constexpr std::size_t kTraceTimeTextCapacity = 24;

// Ticks to nanoseconds, rounded toward zero; exact for any frequency up to
// 9.2 GHz. A frequency of 0 or less gives 0; a time past 292 years, the
// nearest end of the 64-bit range.
std::int64_t TicksToNanoseconds(std::int64_t ticks, std::int64_t frequency);

// At out (at least kTraceTimeTextCapacity free), no terminator; returns the
// end of the text.
char* WriteTraceTime(char* out, std::int64_t nanoseconds);

}  // namespace profiler::detail

#endif
