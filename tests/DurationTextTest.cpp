#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "profiler/output/DurationText.h"

using profiler::detail::DurationText;

// The cases live in one table that the report page's test reads too
// (tests/browser/duration-text.test.mjs), so the summary and the page write
// every duration alike. PROFILER_DURATION_TEXTS names it.
TEST(DurationText, ThreeSignificantDigitsInTheUnitThatReadsWellAsTheTableOfCasesSays)
{
    std::ifstream table(PROFILER_DURATION_TEXTS, std::ios::binary);
    ASSERT_TRUE(table.is_open()) << "the table of cases " << PROFILER_DURATION_TEXTS << " cannot be read";
    std::string line;
    while (std::getline(table, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << "no tab in the line: " << line;
        const std::string seconds = line.substr(0, tab);
        char* end = nullptr;
        const double value = std::strtod(seconds.c_str(), &end);
        ASSERT_EQ(*end, '\0') << "not a number: " << seconds;
        EXPECT_EQ(DurationText(value), line.substr(tab + 1)) << "for " << seconds << " s";
    }
}
