#ifndef PROFILER_DURATION_TEXT_H
#define PROFILER_DURATION_TEXT_H

// Internal to the profiler: a duration as people read it, for the summary.
// Three significant digits in the unit that keeps the number between 1 and
// 999: "12.3 µs", "250 ms". Rounding may carry into the next unit (999.6 µs
// is "1.00 ms"). Seconds are the largest unit: from 1000 s on the text is in
// whole seconds ("1235 s"), as dropping digits there would only hide them.
// Below a nanosecond the unit stays ns ("0.500 ns", "0.0123 ns"), down to a
// thousandth of a nanosecond; less than that reads "0.000 ns". Exactly 0 is
// "0 ns"; negative values have a minus sign; "inf", "-inf" and "nan" as in
// the log. "µ" is UTF-8 (C2 B5).

#include <string>

namespace profiler::detail {

std::string DurationText(double seconds);

}  // namespace profiler::detail

#endif
