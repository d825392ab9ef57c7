#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DebugCapture.h"
#include "support/LogFileName.h"
#include "support/TestFiles.h"

#include <windows.h>

namespace {

// One text per line, line breaks inside a text written as \n.
std::string Escaped(const std::vector<std::string>& texts)
{
    std::string result;
    for (const std::string& text : texts) {
        for (char c : text)
            result += c == '\n' ? std::string("\\n") : std::string(1, c);
        result += "\n";
    }
    return result;
}

}  // namespace

TEST(DebuggerOutput, ReportsReachTheDebuggerOneTextPerCallAndNoConsoleOpens)
{
    const std::string fixture = "\"" + ProgramFolder() + "debugger_output_fixture.exe\"";
    const DebugCapture capture = RunUnderDebugger(fixture, 60000);
    ASSERT_TRUE(capture.started) << fixture;
    ASSERT_TRUE(capture.finished) << "the fixture did not end within a minute";
    EXPECT_EQ(capture.exitCode, 0u) << "2 means a console was opened";
    const std::string texts = Escaped(capture.texts);
    EXPECT_EQ(texts, ExactGolden("debugger_output.txt", texts));
}

TEST(DebuggerOutput, ARegionTimedBeforeInitReportsNothingLive)
{
    const std::string fixture = "\"" + ProgramFolder() + "debugger_output_fixture.exe\" early";
    const DebugCapture capture = RunUnderDebugger(fixture, 60000);
    ASSERT_TRUE(capture.finished);
    EXPECT_EQ(capture.exitCode, 0u);
    EXPECT_EQ(Escaped(capture.texts), "\\n\nFunction: \nLate\n\\n\nLocation: \nRun()\n\\n\nCall Number: \n1\n\\n\n"
                                      "Ticks: \n2\n Secs: \n0.00200000\n\\n\\n\n");
}

TEST(DebuggerOutput, ALogThatCannotBeWrittenIsToldWithTheSystemsReason)
{
    const std::string fixture = "\"" + ProgramFolder() + "debugger_output_fixture.exe\" unwritable-log";
    const DebugCapture capture = RunUnderDebugger(fixture, 60000);
    ASSERT_TRUE(capture.finished);
    EXPECT_EQ(capture.exitCode, 0u) << "4 means Shutdown said the log was written";

    char reason[512] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  ERROR_ACCESS_DENIED, 0, reason, sizeof reason, nullptr);
    while (length > 0 && (reason[length - 1] == '\n' || reason[length - 1] == '\r' || reason[length - 1] == ' '))
        reason[--length] = '\0';
    ASSERT_GT(length, 0u);
    EXPECT_EQ(capture.texts, (std::vector<std::string>{std::string("Code Profiler: the log file \"") +
                                                       kLogFileName + "\" could not be opened: " +
                                                       reason + "\n"}));
}

// Reports that found the queue full are counted; Shutdown writes the queued
// ones, each its pieces in order, then the count as one text.
TEST(DebuggerOutput, ShutdownWritesTheQueuedReportsThenTheCountOfThoseNotShown)
{
    const std::string fixture = "\"" + ProgramFolder() + "debugger_output_fixture.exe\" dropped";
    const DebugCapture capture = RunUnderDebugger(fixture, 60000);
    ASSERT_TRUE(capture.finished);
    EXPECT_EQ(capture.exitCode, 0u);
    constexpr std::size_t kTextsAReport = 15;
    ASSERT_GE(capture.texts.size(), kTextsAReport + 1);
    const std::size_t shown = (capture.texts.size() - 1) / kTextsAReport;
    ASSERT_EQ(capture.texts.size(), shown * kTextsAReport + 1) << Escaped(capture.texts);
    ASSERT_LT(shown, 100u);
    for (std::size_t report = 0; report < shown; ++report) {
        SCOPED_TRACE(report);
        const std::vector<std::string> texts(capture.texts.begin() + static_cast<std::ptrdiff_t>(report * kTextsAReport),
                                             capture.texts.begin() +
                                                 static_cast<std::ptrdiff_t>((report + 1) * kTextsAReport));
        EXPECT_EQ(texts, (std::vector<std::string>{"\n", "Function: ", "Step", "\n", "Location: ", "Loop()", "\n",
                                                   "Call Number: ", std::to_string(report + 1), "\n", "Ticks: ", "5",
                                                   " Secs: ", "0.00500000", "\n\n"}));
    }
    EXPECT_EQ(capture.texts.back(), "Code Profiler: " + std::to_string(100 - shown) + " reports not shown\n");
}
