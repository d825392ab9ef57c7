/*
 * Appends numbers and keys to a JSON text, with std::to_chars so that no locale can alter the
 * digits or the decimal point.
 */
#include "profiler/output/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace profiler::detail {

void AppendJsonUnsigned(std::string& out, std::uint64_t value)
{
    // Exactly enough for the largest value, 18446744073709551615.
    char text[20];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void AppendJsonNumber(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9);
    out.append(text, result.ptr);
}

void AppendJsonKey(std::string& out, std::string_view key)
{
    out += '"';
    out += key;
    out += "\":";
}

}  // namespace profiler::detail
