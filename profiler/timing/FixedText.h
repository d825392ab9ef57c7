#ifndef PROFILER_FIXED_TEXT_H
#define PROFILER_FIXED_TEXT_H

// Internal to the profiler: whether a label's text can never change. Text
// in a read-only part of the program's own image (its literals and
// constants) keeps its bytes for as long as the process runs, as the
// program's image is never unloaded: a record made with such labels knows
// them by their addresses, and a call that passes the very same addresses
// and lengths names it without a comparison of bytes. Text anywhere else (a
// string, a buffer the program fills again, a DLL's literals, which go when
// the DLL goes) is compared byte by byte.

#include <string_view>

namespace profiler::detail {

// Asks the system where the text lies: for a new record, never on the hot path.
bool IsFixedText(std::string_view text);

}  // namespace profiler::detail

#endif
