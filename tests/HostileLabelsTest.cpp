// Labels a hostile or careless program gives: formulas, control characters
// and one very long label. The CSV guards what a spreadsheet would run, the
// summary's text escapes control characters and cuts a long label column,
// and the log, the trace and the page keep every label exact.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "profiler/output/OutputNames.h"
#include "profiler/output/FailureTeller.h"
#include "profiler/output/LabelText.h"
#include "profiler/output/LogFile.h"
#include "profiler/output/ReportPageFile.h"
#include "profiler/output/SummaryFile.h"
#include "profiler/output/SummaryRows.h"
#include "profiler/output/TraceFile.h"
#include "support/InFolderOfItsOwn.h"
#include "support/MemoryRun.h"
#include "support/PageData.h"
#include "support/ToldFailures.h"

namespace {

using profiler::detail::SummaryLabelText;

const std::string kLong(100000, 'L');

// One per-call record a label, each with one call of 1 tick.
memory_run::CMemoryRun RunWithLabels(const std::vector<std::string>& functions)
{
    std::vector<memory_run::Record> records;
    for (const std::string& function : functions) {
        memory_run::Record record;
        record.facts.function = function;
        record.facts.location = "L()";
        record.facts.callCount = 1;
        record.facts.slots = 1;
        record.calls = {{0, 1, 10}};
        records.push_back(record);
    }
    return memory_run::OneThreadRun("Build Info: Labels", 1000, records);
}

class HostileLabels : public CInFolderOfItsOwn {};

}  // namespace

TEST(SummaryLabelText, ControlCharactersAreEscapedAndALongLabelIsCutWithAMark)
{
    const struct {
        std::string label;
        std::size_t width;
        std::string text;
    } cases[] = {
        {"Render", 60, "Render"},
        {"line\r\nbreak", 60, "line\\r\\nbreak"},
        {"tab\there", 60, "tab\\there"},
        {std::string("nul\0bell\x07" "del\x7F", 13), 60, "nul\\x00bell\\x07del\\x7f"},
        {"back\\slash", 60, "back\\slash"},
        {"caf\xC3\xA9", 60, "caf\xC3\xA9"},
        // C1 controls, as the code page's bytes 0x81 and 0x8D read: escaped
        // too; the character after them (U+00A0) is none.
        {"c1\xC2\x81\xC2\x8D", 60, "c1\\x81\\x8d"},
        {"\xC2\x80\xC2\x9F\xC2\xA0", 60, "\\x80\\x9f\xC2\xA0"},
        {"a\xC2\x85" "bcd", 3, "a\\x85\xE2\x80\xA6"},   // one unit too
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcde\xE2\x80\xA6"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\xC3\xA9\xE2\x80\xA6"},   // whole characters
        {"a\nbcd", 3, "a\\n\xE2\x80\xA6"},   // an escape is one unit
        {kLong, 60, std::string(59, 'L') + "\xE2\x80\xA6"},
        {"", 60, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SummaryLabelText(c.label, c.width), c.text) << c.label.substr(0, 80);
}

TEST_F(HostileLabels, TheCsvIsSafeTheTextStaysOnItsLinesAndTheOtherFilesKeepLabelsExact)
{
    const std::vector<std::string> labels = {"=1+1", "+cmd|' /C calc'!A0", "@SUM(A1)", "-2", "\tTab",
                                             "\rReturn", "two\r\nlines", kLong};
    const memory_run::CMemoryRun run = RunWithLabels(labels);
    CToldFailures teller;
    const profiler::detail::SummaryTable table = profiler::detail::CollectSummary(run, true);
    profiler::detail::WriteSummaryFiles(run.Facts(), table, teller, profiler::detail::kSummaryFileName,
                                        profiler::detail::kSummaryCsvFileName);
    EXPECT_TRUE(profiler::detail::WriteLogFile(run, teller, profiler::detail::kLogFileName));
    profiler::detail::WriteTraceFile(run, teller, profiler::detail::kTraceFileName);
    EXPECT_TRUE(teller.told.empty());

    const std::string csv = Bytes("Code Profiler Summary.csv");
    for (const char* guarded : {"\"'=1+1\"", "\"'+cmd|' /C calc'!A0\"", "\"'@SUM(A1)\"", "\"'-2\"", "\"'\tTab\"",
                                "\"'\rReturn\""})
        EXPECT_NE(csv.find(std::string(",") + guarded + ",L(),"), std::string::npos) << guarded;
    EXPECT_NE(csv.find(",\"two\r\nlines\",L(),"), std::string::npos);
    EXPECT_NE(csv.find("," + kLong + ",L(),"), std::string::npos) << "the CSV keeps the whole label";

    // The text: every row on a line of its own, none padded by the long label.
    const std::string text = Bytes("Code Profiler Summary.txt");
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < text.size(); at = end + 2) {
        end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(at, end - at));
        EXPECT_EQ(lines.back().find_first_of("\r\n\t"), std::string::npos) << lines.back();
        EXPECT_LT(lines.back().size(), 250u);
    }
    ASSERT_EQ(lines.size(), 6u + labels.size());
    const std::string cut = std::string(59, 'L') + "\xE2\x80\xA6";
    for (const std::string& shown : {std::string("=1+1"), std::string("\\tTab"), std::string("\\rReturn"),
                                     std::string("two\\r\\nlines"), cut}) {
        bool found = false;
        for (const std::string& line : lines)
            found = found || line.find("  " + shown + "  ") != std::string::npos;
        EXPECT_TRUE(found) << shown;
    }

    // The log, the trace and the page: exact.
    const std::string log = Bytes("Code Profiler Log.txt");
    for (const std::string& label : labels) {
        // The log writes each line end as CR LF, those in labels too.
        const std::string logged = label == "two\r\nlines" ? "two\r\r\nlines" : label;
        EXPECT_NE(log.find("Function: " + logged + "\r\nLocation: L()"), std::string::npos) << label.substr(0, 40);
    }
    std::vector<std::string> traced;
    const nlohmann::json trace = nlohmann::json::parse(Bytes("Code Profiler Trace.json"));
    for (const nlohmann::json& event : trace.at("traceEvents")) {
        if (event.at("ph") == "X")
            traced.push_back(event.at("name"));
    }
    EXPECT_EQ(traced, labels);
    std::vector<std::string> paged;
    const nlohmann::json page = nlohmann::json::parse(profiler::detail::ReportPageData(run, table));
    for (const nlohmann::json& record : page_data::Records(page))
        paged.push_back(record.at("function"));
    std::sort(paged.begin(), paged.end());
    std::vector<std::string> sorted = labels;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(paged, sorted);
}
