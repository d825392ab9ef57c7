#ifndef PROFILER_JSON_STRING_H
#define PROFILER_JSON_STRING_H

// Internal to the profiler: labels as JSON strings, quotes included. Escaped
// are '"', '\\' and every control character (\b \f \n \r \t by name, the rest
// as \u00XX), and also '<', U+2028 and U+2029, so that the same text may
// stand in an HTML <script> as it is.

#include <string>
#include <string_view>

namespace profiler::detail {

// Text in the system's code page.
void AppendJsonString(std::string& out, std::string_view systemText);
// Text already in UTF-8.
void AppendJsonStringUtf8(std::string& out, std::string_view utf8);

std::string JsonString(std::string_view systemText);

}  // namespace profiler::detail

#endif
