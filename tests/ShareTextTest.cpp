#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "profiler/output/ShareText.h"

using profiler::detail::ShareText;

// The cases live in one table that the report page's test reads too
// (tests/browser/share-text.test.mjs), so the summary and the page write
// every share alike. PROFILER_SHARE_TEXTS names it.
TEST(ShareText, APercentageWithTwoDecimalsAsTheTableOfCasesSays)
{
    std::ifstream table(PROFILER_SHARE_TEXTS, std::ios::binary);
    ASSERT_TRUE(table.is_open()) << "the table of cases " << PROFILER_SHARE_TEXTS << " cannot be read";
    std::string line;
    while (std::getline(table, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << "no tab in the line: " << line;
        const std::string share = line.substr(0, tab);
        char* end = nullptr;
        const double value = std::strtod(share.c_str(), &end);
        ASSERT_EQ(*end, '\0') << "not a number: " << share;
        EXPECT_EQ(ShareText(value), line.substr(tab + 1)) << "for a share of " << share;
    }
}
