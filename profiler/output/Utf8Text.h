#ifndef PROFILER_UTF8_TEXT_H
#define PROFILER_UTF8_TEXT_H

// Internal to the profiler: labels come in the system's code page and the
// summary and the trace are UTF-8. Pure ASCII is copied as it is; other text
// goes through the system's conversion (OutputSystem.h), which maps every
// byte of a single-byte code page (undefined ones included) to some
// character, and anything it cannot read to U+FFFD, so the result is always
// valid UTF-8.

#include <string>
#include <string_view>

namespace profiler::detail {

constexpr unsigned kSystemCodePage = 0;   // CP_ACP

bool IsAscii(std::string_view text);
std::string CodePageToUtf8(std::string_view text, unsigned codePage = kSystemCodePage);

}  // namespace profiler::detail

#endif
