#include "profiler/output/ShareText.h"

#include <charconv>
#include <cmath>

namespace profiler::detail {

std::string ShareText(double share)
{
    const double percent = share * 100.0;
    if (std::isnan(percent))
        return "nan %";
    // Room for every digit of the largest double.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, percent, std::chars_format::fixed, 2);
    return std::string(text, result.ptr) + " %";
}

}  // namespace profiler::detail
