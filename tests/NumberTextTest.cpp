#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "profiler/NumberText.h"

using profiler::detail::CNumberText;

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
        std::uint32_t count;
        const char* text;
    } cases[] = {
        {0, "0"},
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
    EXPECT_EQ(text.view().size(), 1 + 309 + 1 + 8u);
    EXPECT_EQ(text.view().substr(0, 6), "-17976");
    EXPECT_EQ(text.view().substr(text.view().size() - 9), ".00000000");
}
