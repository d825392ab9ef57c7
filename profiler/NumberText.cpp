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

char* WriteUnsigned32(char* out, std::uint32_t value)
{
    return std::to_chars(out, out + kNumberTextCapacity, value).ptr;
}

// Exactly eight digits, leading zeros included.
char* WriteEightDigits(char* out, std::uint32_t value)
{
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + 8;
}

// The fixed-point text with 8 decimals when it can be had from one rounding
// of seconds x 10^8: the product is within half a unit in its last place of
// the exact value, so away from a half-way point both round alike. Returns
// nullptr for the rare values it leaves to the exact conversion.
char* WriteSecondsQuickly(char* out, double seconds)
{
    constexpr double kLargestScaled = 8796093022208.0;   // 2^43: units in the last place <= 2^-9
    const double magnitude = std::fabs(seconds);
    const double scaled = magnitude * 1e8;
    if (!(scaled < kLargestScaled))
        return nullptr;
    // Integer conversions rather than floor(), which is a library call on
    // some targets; every value here is exact in a double.
    const double whole = static_cast<double>(static_cast<std::int64_t>(scaled));
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1.0 / 64)
        return nullptr;
    const double rounded = fraction > 0.5 ? whole + 1 : whole;

    std::uint32_t integerPart = static_cast<std::uint32_t>(magnitude);
    double decimals = rounded - static_cast<double>(integerPart) * 1e8;
    if (decimals < 0) {
        integerPart -= 1;
        decimals += 1e8;
    } else if (decimals >= 1e8) {
        integerPart += 1;
        decimals -= 1e8;
    }

    if (std::signbit(seconds))
        *out++ = '-';
    out = WriteUnsigned32(out, integerPart);
    *out++ = '.';
    return WriteEightDigits(out, static_cast<std::uint32_t>(decimals));
}

}  // namespace

char* WriteTicks(char* out, std::int64_t ticks)
{
    // Most tick counts fit 32 bits, where a 32-bit target converts fastest.
    if (ticks >= 0 && ticks <= static_cast<std::int64_t>(UINT32_MAX))
        return WriteUnsigned32(out, static_cast<std::uint32_t>(ticks));
    return std::to_chars(out, out + kNumberTextCapacity, ticks).ptr;
}

char* WriteCount(char* out, std::uint32_t count)
{
    return WriteUnsigned32(out, count);
}

char* WriteSeconds(char* out, double seconds)
{
    // A counter frequency of 0 gives these; one spelling for every output.
    if (std::isnan(seconds))
        return WriteLiteral(out, "nan");
    if (std::isinf(seconds))
        return WriteLiteral(out, seconds < 0 ? "-inf" : "inf");
    if (char* end = WriteSecondsQuickly(out, seconds))
        return end;
    return std::to_chars(out, out + kNumberTextCapacity, seconds, std::chars_format::fixed, 8).ptr;
}

}  // namespace profiler::detail
