#include <gtest/gtest.h>

#include <string>

#include "profiler/output/DurationText.h"
#include "support/TextCases.h"

using profiler::detail::DurationText;

// The cases live in one table that the report page's test reads too
// (tests/browser/duration-text.test.mjs), so the summary and the page write
// every duration alike. PROFILER_DURATION_TEXTS names it.
TEST(DurationText, ThreeSignificantDigitsInTheUnitThatReadsWellAsTheTableOfCasesSays)
{
    for (const TextCase& c : ReadTextCases(PROFILER_DURATION_TEXTS))
        EXPECT_EQ(DurationText(c.value), c.text) << "for " << c.number << " s";
}
