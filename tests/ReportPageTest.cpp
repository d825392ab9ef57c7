/*
 * Checks the two halves of the report page that are built into the program: byte for byte against
 * the part files, then that they join around JSON into a whole page with the data inside its
 * script element.
 */
#include <gtest/gtest.h>

#include <string>

#include "profiler/output/ReportPageParts.h"
#include "support/TestFiles.h"

using profiler::detail::kReportPageHead;
using profiler::detail::kReportPageTail;

namespace {

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size check must come first: for a text shorter than end the subtraction would wrap, and
    // compare would throw out_of_range.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string PagePart(const char* name)
{
    return ReadFileBytes(ProgramFolder() + PROFILER_REPORT_PARTS_FROM_PROGRAM + name);
}

}  // namespace

// The parts built in as arrays of bytes must give back every
// byte of the page the browser tests check.
TEST(ReportPage, TheBuiltInPageIsThePageTheBrowserTestsCheck)
{
    const std::string head = PagePart("report-head.html");
    const std::string tail = PagePart("report-tail.html");
    // Without these two checks, a part read as empty would equal an empty built-in one, and the
    // comparison below would prove nothing.
    ASSERT_FALSE(head.empty());
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(std::string(kReportPageHead), head);
    EXPECT_EQ(std::string(kReportPageTail), tail);
}

TEST(ReportPage, TheDataGoesInsideItsScriptElement)
{
    const std::string head = kReportPageHead;
    const std::string tail = kReportPageTail;
    EXPECT_TRUE(StartsWith(head, "<!DOCTYPE html>\n")) << head.substr(0, 40);
    EXPECT_TRUE(EndsWith(head, "<script type=\"application/json\" id=\"profile-data\">"));
    EXPECT_TRUE(StartsWith(tail, "</script>\n"));
    EXPECT_TRUE(EndsWith(tail, "</html>\n"));
    const std::string page = head + "{}" + tail;
    EXPECT_EQ(page.find("@REPORT_"), std::string::npos) << "a placeholder was left in the page";
}
