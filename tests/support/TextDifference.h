/*
 * Compares two strings and, on a mismatch, builds a short failure message for the test. SameText
 * finds the first differing byte, and LineAround cuts the line holding that byte out of each text.
 */
#ifndef TESTS_TEXT_DIFFERENCE_H
#define TESTS_TEXT_DIFFERENCE_H

// Two texts compared for a test: equal, or where they first differ (the
// byte, the line and both lines there), so that a failure on a text of
// megabytes reads in a few lines. EXPECT_TRUE(SameText(actual, expected)).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

inline std::string LineAround(const std::string& text, std::size_t at)
{
    // The search starts before at, so a difference on a line feed shows the line it ends, not the
    // next one.
    const std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = begin == std::string::npos || at == 0 ? 0 : begin + 1;
    const std::size_t end = text.find('\n', from);
    std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line.size() > 200 ? line.substr(0, 200) + "..." : line;
}

inline testing::AssertionResult SameText(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    const std::size_t common = std::min(actual.size(), expected.size());
    // Only the common length is walked, so when one text begins with the other, at is the shorter
    // one's size. For "a\nbc" against "a\nbd", at is 3, the line is 2, and the lines shown are
    // "bc" and "bd".
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(common), expected.begin()).first -
        actual.begin());
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    return testing::AssertionFailure() << "the texts differ from byte " << at << " on (line " << line << "; "
                                       << actual.size() << " bytes against " << expected.size() << " expected)\n"
                                       << "  got:      \"" << LineAround(actual, at) << "\""
                                       << (at == actual.size() ? " (the text ends here)" : "") << "\n"
                                       << "  expected: \"" << LineAround(expected, at) << "\""
                                       << (at == expected.size() ? " (the text ends here)" : "");
}

#endif
