#include <gtest/gtest.h>

#include <string>

#include "profiler/output/ShareText.h"
#include "support/TextCases.h"

using profiler::detail::ShareText;

// The cases live in one table that the report page's test reads too
// (tests/browser/share-text.test.mjs), so the summary and the page write
// every share alike. PROFILER_SHARE_TEXTS names it.
TEST(ShareText, APercentageWithTwoDecimalsAsTheTableOfCasesSays)
{
    for (const TextCase& c : ReadTextCases(PROFILER_SHARE_TEXTS))
        EXPECT_EQ(ShareText(c.value), c.text) << "for a share of " << c.number;
}
