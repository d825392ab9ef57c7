#include "profiler/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace profiler::detail {

namespace {

char* WriteLiteral(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

char* WriteTicks(char* out, std::int64_t ticks)
{
    return std::to_chars(out, out + kNumberTextCapacity, ticks).ptr;
}

char* WriteCount(char* out, std::uint32_t count)
{
    return std::to_chars(out, out + kNumberTextCapacity, count).ptr;
}

char* WriteSeconds(char* out, double seconds)
{
    // A counter frequency of 0 gives these; one spelling for every output.
    if (std::isnan(seconds))
        return WriteLiteral(out, "nan");
    if (std::isinf(seconds))
        return WriteLiteral(out, seconds < 0 ? "-inf" : "inf");
    return std::to_chars(out, out + kNumberTextCapacity, seconds, std::chars_format::fixed, 8).ptr;
}

}  // namespace profiler::detail
