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

// The decimals of a microsecond that a clock of this frequency resolves, 0
// to 3: a 10 MHz counter's 100 ns is one decimal.
unsigned TraceTimeDecimals(std::int64_t frequency);

// As WriteTraceTime, cut toward zero to that many decimals, with trailing
// zeros and a bare point left off: 1234500 ns at 1 decimal is "1234.5",
// 1200000 ns "1200". Never longer than WriteTraceTime's text.
char* WriteShortTraceTime(char* out, std::int64_t nanoseconds, unsigned decimals);

}  // namespace profiler::detail

#endif
