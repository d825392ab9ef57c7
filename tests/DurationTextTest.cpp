#include <gtest/gtest.h>

#include <limits>

#include "profiler/output/DurationText.h"

using profiler::detail::DurationText;

TEST(DurationText, ThreeSignificantDigitsInTheUnitThatReadsWell)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.0, "0 ns"},
        {-0.0, "0 ns"},
        {1.234e-9, "1.23 ns"},
        {999e-9, "999 ns"},
        {12.345e-6, "12.3 \xC2\xB5s"},
        {1e-6, "1.00 \xC2\xB5s"},
        {999.4e-6, "999 \xC2\xB5s"},
        {999.6e-6, "1.00 ms"},           // the rounding carries into the next unit
        {0.9996e-6, "1.00 \xC2\xB5s"},
        {0.25, "250 ms"},
        {0.0425, "42.5 ms"},
        {1.0, "1.00 s"},
        {12.5, "12.5 s"},
        {999.4, "999 s"},
        {999.7, "1000 s"},               // whole seconds from 1000 s on
        {1234.4, "1234 s"},
        {1234.6, "1235 s"},
        {86400.0, "86400 s"},
        {0.5e-9, "0.500 ns"},
        {0.0123e-9, "0.0123 ns"},
        {0.00999e-9, "0.00999 ns"},
        {0.001e-9, "0.00100 ns"},
        {0.0009e-9, "0.000 ns"},         // less than a picosecond
        {-12.345e-6, "-12.3 \xC2\xB5s"},
        {-2.5, "-2.50 s"},
        {-0.5e-9, "-0.500 ns"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}
