#include <gtest/gtest.h>

#include <string>

#include "profiler/output/CsvField.h"

using profiler::detail::AppendCsvField;
using profiler::detail::CsvRecord;

TEST(CsvField, FieldsThatWouldBreakARecordAreQuotedWithTheirQuotesDoubled)
{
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
