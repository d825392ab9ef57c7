#ifndef PROFILER_HISTORY_NATURAL_ORDER_H
#define PROFILER_HISTORY_NATURAL_ORDER_H

// Internal to the profiler: names in natural order, as people number them:
// runs of digits compare as numbers ("c2" before "c10", "0009" before "10"),
// everything else byte by byte. Names equal that way ("c01" and "c1") keep
// the order of their bytes, so the order is total.

#include <string_view>

namespace profiler::detail {

bool NaturallyBefore(std::string_view a, std::string_view b);

}  // namespace profiler::detail

#endif
