#ifndef PROFILER_SHARE_TEXT_H
#define PROFILER_SHARE_TEXT_H

// Internal to the profiler: a share of the run as the summary writes it, a
// percentage with two decimals and a space before the sign: 0.9996 is
// "99.96 %", 0.2 "20.00 %", a share too small to show "0.00 %". The
// percentage is rounded once from the double the share times 100 gives,
// halfway cases to the even digit; "inf %", "-inf %" and "nan %" where the
// share is no number. The report page ports this rule (report-text.js).

#include <string>

namespace profiler::detail {

std::string ShareText(double share);

}  // namespace profiler::detail

#endif
