#include "profiler/output/DurationText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace profiler::detail {

namespace {

constexpr double kSmallestShown = 1e-12;   // 0.001 ns

struct DurationUnit {
    int exponent;   // of the unit's first digit
    const char* name;
};

// The unit for a value of 10^exponent in its first digit.
DurationUnit UnitFor(int exponent)
{
    if (exponent >= 0)
        return {0, " s"};
    if (exponent >= -3)
        return {-3, " ms"};
    if (exponent >= -6)
        return {-6, " \xC2\xB5s"};
    return {-9, " ns"};
}

}  // namespace

std::string DurationText(double seconds)
{
    if (std::isnan(seconds))
        return "nan";
    if (std::isinf(seconds))
        return seconds < 0 ? "-inf" : "inf";
    if (seconds == 0)
        return "0 ns";

    std::string text = seconds < 0 ? "-" : "";
    const double magnitude = std::fabs(seconds);
    if (magnitude < kSmallestShown)
        return text + "0.000 ns";

    // One correct rounding to three digits gives them and their exponent,
    // carry included: 999.6e-6 becomes "1.00e-03".
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "%.2e", magnitude);
    const char digits[3] = {rounded[0], rounded[2], rounded[3]};
    const int exponent = std::atoi(rounded + 5);

    if (exponent >= 3) {
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", magnitude);
        return text + whole + " s";
    }

    const DurationUnit unit = UnitFor(exponent);
    const int integerDigits = exponent - unit.exponent + 1;   // 1 to 3; 0 or less below 1 ns
    if (integerDigits <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-integerDigits), '0');
        text.append(digits, 3);
    } else {
        text.append(digits, static_cast<std::size_t>(integerDigits));
        if (integerDigits < 3) {
            text += '.';
            text.append(digits + integerDigits, static_cast<std::size_t>(3 - integerDigits));
        }
    }
    return text + unit.name;
}

}  // namespace profiler::detail
