/*
 * Checks the text made for tick values, counts and seconds, character for character. Tables of
 * fixed cases cover the ends of the 64-bit ranges, rounding at the eighth decimal, values that are
 * not finite and the longest text a double can need. The last test then compares the text for
 * seconds with std::to_chars over a large number of generated values and chosen ties, so a faster
 * conversion may replace the present one only if it gives the same characters.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "profiler/output/NumberText.h"

using profiler::detail::CNumberText;

// The smallest value is the one to watch: its magnitude, 9223372036854775808, does not fit in a
// signed 64-bit integer, so the digits cannot come from simply negating it.
TEST(NumberText, TicksAreSignedDecimalsOfTheFullValue)
{
    const struct {
        std::int64_t ticks;
        const char* text;
    } cases[] = {
        {0, "0"},
        {42, "42"},
        {-1, "-1"},
        {4294967296, "4294967296"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CNumberText::Ticks(c.ticks).c_str(), c.text) << c.ticks;
}

TEST(NumberText, CountsAreUnsignedDecimals)
{
    const struct {
        std::uint64_t count;
        const char* text;
    } cases[] = {
        {0, "0"},
        {4294967296u, "4294967296"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
        {1, "1"},
        {10000, "10000"},
        {2147483647u, "2147483647"},
        {2147483648u, "2147483648"},
        {4294967295u, "4294967295"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CNumberText::Count(c.count).c_str(), c.text) << c.count;
}

TEST(NumberText, SecondsHaveExactlyEightDecimals)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.0, "0.00000000"},
        {1.5, "1.50000000"},
        {0.042, "0.04200000"},
        {0.123456789, "0.12345679"},
        {0.000000004, "0.00000000"},
        {-0.25, "-0.25000000"},
        {-0.000000004, "-0.00000000"},
        {123456.0, "123456.00000000"},
        // Longer than a 23-character buffer: printed whole.
        {1e15, "1000000000000000.00000000"},
        {-12345678901234.0, "-12345678901234.00000000"},
        {9223372036854775807.0, "9223372036854775808.00000000"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CNumberText::Seconds(c.seconds).c_str(), c.text) << c.text;
}

// An infinity keeps its sign, but a NaN is written the same way whether or not its sign bit is
// set.
TEST(NumberText, NonFiniteSecondsHaveOneSpellingEach)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_STREQ(CNumberText::Seconds(infinity).c_str(), "inf");
    EXPECT_STREQ(CNumberText::Seconds(-infinity).c_str(), "-inf");
    EXPECT_STREQ(CNumberText::Seconds(nan).c_str(), "nan");
    EXPECT_STREQ(CNumberText::Seconds(-nan).c_str(), "nan");
}

TEST(NumberText, TheLargestDoubleFitsWhole)
{
    const CNumberText text = CNumberText::Seconds(-std::numeric_limits<double>::max());
    // A sign, 309 digits, the point and eight decimals make 319 characters.
    EXPECT_EQ(text.view().size(), 1 + 309 + 1 + 8u);
    EXPECT_EQ(text.view().substr(0, 6), "-17976");
    EXPECT_EQ(text.view().substr(text.view().size() - 9), ".00000000");
}

// The quick path for seconds must agree with the exact conversion everywhere,
// half-way points included.
TEST(NumberText, SecondsAgreeWithTheExactConversion)
{
    auto exact = [](double seconds) {
        char text[400];
        // to_chars writes no terminating null, so the string is built from the two ends. 400
        // characters leave room for the longest case, 319.
        const auto end = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 8).ptr;
        return std::string(text, end);
    };
    auto check = [&](double seconds) {
        // An ASSERT inside a lambda leaves only the lambda, so the loops go on to the next value
        // after a mismatch.
        ASSERT_EQ(std::string(CNumberText::Seconds(seconds).view()), exact(seconds)) << seconds;
    };

    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937_64 random(20081022);
    const std::int64_t frequencies[] = {1000, 1193182, 2441406, 3579545, 10000000, 2995200000};
    for (std::int64_t frequency : frequencies) {
        for (int i = 0; i < 20000; ++i) {
            // Shifting by 0 to 63 bits spreads the values over all magnitudes. Unshifted 64-bit
            // values would nearly all be huge, and short times would hardly be tried.
            const std::int64_t ticks = static_cast<std::int64_t>(random() >> (random() % 64));
            check(static_cast<double>(ticks) / static_cast<double>(frequency));
            check(-static_cast<double>(ticks) / static_cast<double>(frequency));
        }
    }
    for (int i = 0; i < 100000; ++i) {
        const double mantissa = std::uniform_real_distribution<double>(1.0, 10.0)(random);
        // Exponents from -40 to 39 reach from about 1e-12, which prints as zero, to about 5e12.
        check(std::ldexp(mantissa, static_cast<int>(random() % 80) - 40));
    }
    // Exactly half-way at the ninth decimal, and just either side of it.
    for (double halfway : {0.000000005, 0.123456785, 1.5e-8, 2.5e-8, 1234.000000005, 0.5e-8}) {
        check(halfway);
        check(std::nextafter(halfway, 0.0));
        check(std::nextafter(halfway, 1.0));
    }
    // 3.0 / 512 is exactly 0.005859375 in binary, a true tie at the ninth decimal, whereas a value
    // such as 0.123456785 is only approximated by a double.
    for (double tie : {0.375, 0.0000000025 * 2, 1.0 / 1024 / 1024 / 1024, 3.0 / 512})
        check(tie);
}
