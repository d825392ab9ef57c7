/*
 * Checks the exact bytes that CSV output is built from. AppendCsvField adds one field to the end
 * of a string and decides whether it needs quotes, CsvRecord turns a list of fields into a whole
 * line, and CsvLabel prepares a label before AppendCsvField sees it. Apart from the record test,
 * each test walks a table of inputs and expected texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "profiler/output/CsvField.h"

using profiler::detail::AppendCsvField;
using profiler::detail::CsvLabel;
using profiler::detail::CsvRecord;

TEST(CsvField, FieldsThatWouldBreakARecordAreQuotedWithTheirQuotesDoubled)
{
    // Commas, quotes, line breaks and outer spaces cause quoting; inner spaces, tabs, semicolons
    // and UTF-8 bytes do not. A lone quote becomes four: two for itself, two around it.
    const struct {
        const char* field;
        const char* text;
    } cases[] = {
        {"Render", "Render"},
        {"", ""},
        {"Frame()", "Frame()"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line\rend", "\"line\rend\""},
        {"line\nend", "\"line\nend\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {" lead", "\" lead\""},
        {"trail ", "\"trail \""},
        {"in side", "in side"},
        {"tab\tand;semicolon", "tab\tand;semicolon"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        // The text already there must survive, since fields are appended to a growing record.
        std::string out = "x,";
        AppendCsvField(out, c.field);
        EXPECT_EQ(out, std::string("x,") + c.text) << c.field;
    }
}

TEST(CsvField, ARecordJoinsItsFieldsWithCommasAndEndsInCrLf)
{
    EXPECT_EQ(CsvRecord({"main", "Frame()", "a,b", "", "42"}), "main,Frame(),\"a,b\",,42\r\n");
    EXPECT_EQ(CsvRecord({}), "\r\n");
}

// A label a spreadsheet would run as a formula gets an apostrophe first, and
// so goes in quotes; any other label is left as it is.
TEST(CsvField, ALabelThatASpreadsheetWouldRunIsGuardedByAnApostropheInsideItsQuotes)
{
    // Only the first character decides the guard, so " =" gets quotes but no apostrophe.
    const struct {
        const char* label;
        const char* field;
    } cases[] = {
        {"=1+1", "\"'=1+1\""},
        {"+cmd|' /C calc'!A0", "\"'+cmd|' /C calc'!A0\""},
        {"-2", "\"'-2\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tTabbed", "\"'\tTabbed\""},
        {"\rReturn", "\"'\rReturn\""},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"'quoted", "\"'quoted\""},
        {"Render", "Render"},
        {"a=b", "a=b"},
        {"x-1", "x-1"},
        {"", ""},
        {" =", "\" =\""},
        {"\nLine", "\"\nLine\""},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendCsvField(out, CsvLabel(c.label));
        EXPECT_EQ(out, c.field) << c.label;
    }
}
