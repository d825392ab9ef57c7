#include "profiler/output/NumberText.h"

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
// of the fraction x 10^8: the whole seconds and the fraction are exact, and
// the product is within 2^-27 of its exact value, so away from a half-way
// point both round alike. Returns nullptr for the rare values it leaves to
// the exact conversion. Only 32-bit conversions, which every target does in
// an instruction or two.
char* WriteSecondsQuickly(char* out, double seconds)
{
    constexpr double kLargestWhole = 2e9;
    const double magnitude = std::fabs(seconds);
    if (!(magnitude < kLargestWhole))
        return nullptr;
    std::uint32_t whole = static_cast<std::uint32_t>(static_cast<std::int32_t>(magnitude));
    const double scaledFraction = (magnitude - static_cast<double>(whole)) * 1e8;
    std::uint32_t decimals = static_cast<std::uint32_t>(static_cast<std::int32_t>(scaledFraction));
    const double rest = scaledFraction - static_cast<double>(decimals);
    if (std::fabs(rest - 0.5) < 1.0 / 64)
        return nullptr;
    if (rest > 0.5 && ++decimals == 100000000) {
        decimals = 0;
        ++whole;
    }

    if (std::signbit(seconds))
        *out++ = '-';
    out = WriteUnsigned32(out, whole);
    *out++ = '.';
    return WriteEightDigits(out, decimals);
}

}  // namespace

char* WriteTicks(char* out, std::int64_t ticks)
{
    // Most tick counts fit 32 bits, where a 32-bit target converts fastest.
    if (ticks >= 0 && ticks <= static_cast<std::int64_t>(UINT32_MAX))
        return WriteUnsigned32(out, static_cast<std::uint32_t>(ticks));
    return std::to_chars(out, out + kNumberTextCapacity, ticks).ptr;
}

char* WriteCount(char* out, std::uint64_t count)
{
    if (count <= UINT32_MAX)
        return WriteUnsigned32(out, static_cast<std::uint32_t>(count));
    return std::to_chars(out, out + kNumberTextCapacity, count).ptr;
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
