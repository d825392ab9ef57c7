// One counting rule in every output, against the plain model of
// support/CountingModel.h: for each case (fixed ones that showed faults,
// then random runs of both kinds and of kinds mixed on one pair, at limits
// 0, 1, 2, 3, 5 and the largest, nested and overlapping, with calls open at
// Shutdown), the live reports in the debugger output, the one text telling
// a change of kind, the log's bytes and the summary's cells (CSV and text)
// are the model's, and the capture reads back to the same summary.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/CountingModel.h"
#include "support/DebugCapture.h"
#include "support/TestFiles.h"
#include "tools/code-profiler/CodeProfilerCommand.h"

namespace {

using counting_model::CModel;
using counting_model::RowModel;

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ','))
        fields.push_back(field);
    if (!line.empty() && line.back() == ',')
        fields.emplace_back();
    return fields;
}

std::int64_t Integer(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

// The CSV's row of each record by its function label, cell by heading.
std::map<std::string, std::map<std::string, std::string>> CsvRows(const std::string& bytes)
{
    std::map<std::string, std::map<std::string, std::string>> rows;
    const std::vector<std::string> lines = TextLines(bytes);
    if (lines.empty())
        return rows;
    const std::vector<std::string> headings = Fields(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = Fields(lines[i]);
        std::map<std::string, std::string> row;
        for (std::size_t c = 0; c < headings.size() && c < cells.size(); ++c)
            row[headings[c]] = cells[c];
        rows[row["function"]] = row;
    }
    return rows;
}

// The text summary's Calls cell of each record ("3", or "3 +1 open").
std::map<std::string, std::string> TextCalls(const std::string& bytes)
{
    std::map<std::string, std::string> calls;
    bool inRows = false;
    for (const std::string& line : TextLines(bytes)) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        if (!inRows) {
            inRows = !words.empty() && words[0] == "Thread";
            continue;
        }
        if (words.size() < 6)
            continue;
        std::string cell = words[4];
        if (words[5][0] == '+')
            cell += " " + words[5] + " " + words[6];
        calls[words[1]] = cell;
    }
    return calls;
}

void ExpectRow(const RowModel& model, std::map<std::string, std::string> row, const std::string& textCalls)
{
    EXPECT_EQ(row["kind"], model.kind);
    EXPECT_EQ(Integer(row["calls"]), static_cast<std::int64_t>(model.calls));
    EXPECT_EQ(Integer(row["samples"]), static_cast<std::int64_t>(model.samples));
    EXPECT_EQ(Integer(row["total ticks"]), model.total);
    EXPECT_NEAR(std::strtod(row["mean ticks"].c_str(), nullptr), model.mean, 0.00051);   // the CSV rounds to 3 decimals
    EXPECT_EQ(Integer(row["min ticks"]), model.min);
    EXPECT_EQ(Integer(row["max ticks"]), model.max);
    EXPECT_EQ(!row["self ticks"].empty(), model.hasSelf) << row["self ticks"];
    EXPECT_EQ(!row["self share"].empty(), model.hasSelf);
    const std::string calls = counting_model::Count(model.calls);
    EXPECT_EQ(textCalls, model.open == 0 ? calls : calls + " +" + counting_model::Count(model.open) + " open");
}

// A record named as left open, its thread and what follows its count left
// out: "Code Profiler: \"R0\" (Count()): 1 call".
std::string OpenCountOf(const std::string& text)
{
    const std::size_t on = text.find(" on ");
    const std::size_t count = on == std::string::npos ? on : text.find(": ", on);
    const std::size_t still = count == std::string::npos ? count : text.find(" still open", count);
    if (still == std::string::npos)
        return text;
    return text.substr(0, on) + text.substr(count, still - count);
}

void ExpectCase(std::size_t index)
{
    const counting_model::Case c = counting_model::Cases()[index];
    SCOPED_TRACE("case " + std::to_string(index) + ": " + c.name);
    const CModel model(c);

    CScratchFolder folder;
    const std::string fixture = "\"" + ProgramFolder() + "counting_fixture.exe\" " + std::to_string(index);
    const DebugCapture capture = RunUnderDebugger(fixture, 60000);
    ASSERT_TRUE(capture.started) << fixture;
    ASSERT_TRUE(capture.finished) << "the fixture did not end within a minute";
    ASSERT_EQ(capture.exitCode, 0u);

    std::string reports;
    std::vector<std::string> told;
    std::vector<std::string> toldOpen;   // the records Shutdown names as left open
    for (const std::string& text : capture.texts) {
        if (text.rfind("Code Profiler:", 0) != 0)
            reports += text;
        else if (text.find(" still open at Shutdown, in no figure; ") != std::string::npos)
            toldOpen.push_back(text);
        else
            told.push_back(text);
    }
    EXPECT_EQ(reports, model.reports);
    EXPECT_EQ(told, model.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{model.told});
    // Each record with calls open, once, in the log's order, with their count.
    std::vector<std::string> openNamed;
    std::vector<std::string> openExpected;
    for (const std::string& text : toldOpen)
        openNamed.push_back(OpenCountOf(text));
    for (const std::size_t made : model.made) {
        const std::uint64_t open = counting_model::RowOf(model.records[made]).open;
        if (open > 0)
            openExpected.push_back("Code Profiler: \"" + counting_model::FunctionOf(made) + "\" (" +
                                   counting_model::kLocation + "): " + std::to_string(open) +
                                   (open == 1 ? " call" : " calls"));
    }
    EXPECT_EQ(openNamed, openExpected);
    EXPECT_EQ(ReadFileBytes("Code Profiler Log.txt"), model.Log("Build Info: Counting"));

    const auto rows = CsvRows(ReadFileBytes("Code Profiler Summary.csv"));
    const auto textCalls = TextCalls(ReadFileBytes("Code Profiler Summary.txt"));
    EXPECT_EQ(rows.size(), model.made.size());
    for (const std::size_t made : model.made) {
        const std::string function = counting_model::FunctionOf(made);
        SCOPED_TRACE(function);
        const auto row = rows.find(function);
        const auto calls = textCalls.find(function);
        ASSERT_NE(row, rows.end());
        ASSERT_NE(calls, textCalls.end());
        ExpectRow(counting_model::RowOf(model.records[made]), row->second, calls->second);
    }

    // The capture reads back to the same summary, open calls and all.
    std::string out, errors;
    EXPECT_EQ(code_profiler::RunCommand({"summary", "Code Profiler Capture.cpcap", "-o", "again.txt"}, out, errors),
              0)
        << errors;
    EXPECT_EQ(ReadFileBytes("again.txt"), ReadFileBytes("Code Profiler Summary.txt"));
    EXPECT_EQ(ReadFileBytes("again.csv"), ReadFileBytes("Code Profiler Summary.csv"));
}

constexpr std::size_t kFixedCases = 6;

}  // namespace

TEST(CountingOracle, TheCasesThatShowedFaultsCountByTheOneRule)
{
    for (std::size_t index = 0; index < kFixedCases; ++index)
        ExpectCase(index);
}

TEST(CountingOracle, RandomRunsCountByTheOneRuleInEveryOutput)
{
    const std::size_t cases = counting_model::Cases().size();
    for (std::size_t index = kFixedCases; index < cases; ++index)
        ExpectCase(index);
}
