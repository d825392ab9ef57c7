#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "profiler/output/OutputNames.h"
#include "support/DebugCapture.h"
#include "support/LogFileName.h"
#include "support/TestFiles.h"

#include <windows.h>

namespace {

using profiler::detail::kCaptureFileName;
using profiler::detail::kReportFileName;
using profiler::detail::kSummaryCsvFileName;
using profiler::detail::kSummaryFileName;
using profiler::detail::kTraceFileName;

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

// Past a million per-call calls a record is named once at Shutdown, with the
// bytes its calls added to the log (42 a call and the digits of its number:
// "Call Number: N", "Ticks: 1 Secs: 0.00100000", each ending in CR LF) and
// to the trace; a million is not yet past.
TEST(DebuggerOutput, ARecordOfMoreThanAMillionCallsIsNamedOnceAtShutdown)
{
    const std::string fixture = "\"" + ProgramFolder() + "debugger_output_fixture.exe\" hot";
    const DebugCapture capture = RunUnderDebugger(fixture, 120000);
    ASSERT_TRUE(capture.finished);
    EXPECT_EQ(capture.exitCode, 0u);
    std::vector<std::string> told;
    for (const std::string& text : capture.texts) {
        if (text.find("per-call calls") != std::string::npos)
            told.push_back(text);
    }
    ASSERT_EQ(told.size(), 1u) << Escaped(capture.texts);
    const std::string start = "Code Profiler: \"Hot\" (Loop()) on Main (";
    const std::string logged = ") made 1000001 per-call calls: 47888945 bytes in the log, ";
    const std::string end = " bytes in the trace; time a region this hot averaged\n";
    EXPECT_EQ(told[0].rfind(start, 0), 0u) << told[0];
    EXPECT_NE(told[0].find(logged), std::string::npos) << told[0];
    ASSERT_GT(told[0].size(), end.size());
    EXPECT_EQ(told[0].substr(told[0].size() - end.size()), end) << told[0];
}

// A call still open at Shutdown is named there, with where its time went
// and what nests under it: the log only counts it. Once closed, a later
// Shutdown names nothing.
TEST(DebuggerOutput, RegionsLeftOpenAtShutdownAreNamedWithWhatTheyDidToTheFigures)
{
    const std::string fixture = "\"" + ProgramFolder() + "debugger_output_fixture.exe\" left-open";
    const DebugCapture capture = RunUnderDebugger(fixture, 60000);
    ASSERT_TRUE(capture.finished);
    EXPECT_EQ(capture.exitCode, 0u);
    std::vector<std::string> told;
    for (const std::string& text : capture.texts) {
        if (text.find("still open") != std::string::npos)
            told.push_back(std::regex_replace(text, std::regex("Main \\([0-9]+\\)"), "Main (id)"));
    }
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Code Profiler: \"Whole\" (Main()) on Main (id): 1 call still open at Shutdown, in no figure; "
                        "its time is in no region's self time, and the 3 calls started inside it are under it in the "
                        "call tree; stop every region on every way out\n",
                        "Code Profiler: \"Step\" (Run()) on Main (id): 1 call still open at Shutdown, in no figure; "
                        "its time counts as the self time of \"Run\" (Main()), which it was started in, and the 2 "
                        "calls started inside it are under it in the call tree; stop every region on every way out\n"}))
        << Escaped(capture.texts);
}

// Sets past the most kept are never written: their marks are told once at
// Shutdown, so that they are not lost without a word. The 65th and 66th
// sets were marked twice each.
TEST(DebuggerOutput, FrameMarksOfSetsPastTheMostKeptAreToldAtShutdown)
{
    const std::string fixture = "\"" + ProgramFolder() + "debugger_output_fixture.exe\" many-sets";
    const DebugCapture capture = RunUnderDebugger(fixture, 60000);
    ASSERT_TRUE(capture.finished);
    EXPECT_EQ(capture.exitCode, 0u);
    std::vector<std::string> told;
    for (const std::string& text : capture.texts) {
        if (text.find("frame mark") != std::string::npos)
            told.push_back(text);
    }
    ASSERT_EQ(told.size(), 1u) << Escaped(capture.texts);
    EXPECT_EQ(told[0], "Code Profiler: 4 frame marks were not kept: a run keeps at most 64 frame sets\n");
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

// A frame budget of NaN or an infinity is refused once in the run, with the
// budget that stays.
TEST(DebuggerOutput, AFrameBudgetThatIsNoNumberIsRefusedOnce)
{
    const DebugCapture capture =
        RunUnderDebugger("\"" + ProgramFolder() + "debugger_output_fixture.exe\" frame-budget", 60000);
    ASSERT_TRUE(capture.finished);
    EXPECT_EQ(capture.exitCode, 0u);
    EXPECT_EQ(capture.texts, (std::vector<std::string>{"Code Profiler: SetFrameBudget takes a finite number of "
                                                       "milliseconds, not nan: the frame budget stays 10 ms\n"}));
}

// A run that no memory is left to read at Shutdown writes no file, and
// names each one it would have written, the log first.
TEST(DebuggerOutput, ARunThatCannotBeReadNamesEveryFileItWouldHaveWritten)
{
    const std::string fixture = "\"" + ProgramFolder() + "debugger_output_fixture.exe\" no-memory-for-the-run";
    const DebugCapture capture = RunUnderDebugger(fixture, 120000);
    ASSERT_TRUE(capture.finished);
    EXPECT_EQ(capture.exitCode, 0u) << "4 means Shutdown wrote a log";
    EXPECT_EQ(capture.texts, (std::vector<std::string>{
                                 std::string("Code Profiler: the log file \"") + kLogFileName +
                                     "\" could not be written: out of memory\n",
                                 std::string("Code Profiler: the summary \"") + kSummaryFileName +
                                     "\" could not be written: out of memory\n",
                                 std::string("Code Profiler: the summary \"") + kSummaryCsvFileName +
                                     "\" could not be written: out of memory\n",
                                 std::string("Code Profiler: the report \"") + kReportFileName +
                                     "\" could not be written: out of memory\n",
                                 std::string("Code Profiler: the trace \"") + kTraceFileName +
                                     "\" could not be written: out of memory\n",
                                 std::string("Code Profiler: the capture \"") + kCaptureFileName +
                                     "\" could not be written: out of memory\n"}));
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

// A region stopped on another thread, by its scope or by its labels: the
// Stops there change nothing and the first is told once, naming both threads.
TEST(DebuggerOutput, ARegionStoppedOnAnotherThreadIsToldOnceWithBothThreads)
{
    const struct {
        const char* argument;
        const char* location;
    } cases[] = {{"stopped-elsewhere", "Task()"}, {"stopped-elsewhere-by-labels", "Labels()"}};
    for (const auto& stop : cases) {
        SCOPED_TRACE(stop.argument);
        const std::string fixture = "\"" + ProgramFolder() + "debugger_output_fixture.exe\" " + stop.argument;
        const DebugCapture capture = RunUnderDebugger(fixture, 60000);
        ASSERT_TRUE(capture.finished);
        EXPECT_EQ(capture.exitCode, 0u) << "3 means the other thread's Stop changed a record";
        ASSERT_EQ(capture.texts.size(), 1u) << Escaped(capture.texts);
        const std::string& told = capture.texts[0];
        const std::string begins = std::string("Code Profiler: the region \"Moved\" at \"") + stop.location +
                                   "\" was started on thread Main (";
        const std::string ends = "; only the thread that starts a region stops it, so that Stop changed nothing\n";
        EXPECT_EQ(told.substr(0, begins.size()), begins) << told;
        EXPECT_NE(told.find(") and stopped on thread Pool ("), std::string::npos) << told;
        ASSERT_GE(told.size(), ends.size());
        EXPECT_EQ(told.substr(told.size() - ends.size()), ends) << told;
    }
}

// Samples past the budget with no temporary folder to spill to: told once,
// with the folder and the system's reason, however many Shutdowns follow.
TEST(DebuggerOutput, ASpillFileThatCannotBeMadeIsToldOnceWithTheFolderAndTheReason)
{
    const std::string fixture = "\"" + ProgramFolder() + "debugger_output_fixture.exe\" no-spill-folder";
    const DebugCapture capture = RunUnderDebugger(fixture, 60000);
    ASSERT_TRUE(capture.finished);
    EXPECT_EQ(capture.exitCode, 0u);
    ASSERT_EQ(capture.texts.size(), 1u) << Escaped(capture.texts);
    const std::string& told = capture.texts[0];
    const std::string begins = "Code Profiler: the spill file could not be made in \"";
    const std::string folder = "\\no such folder\\\", so calls past the memory budget are counted, not kept: ";
    EXPECT_EQ(told.substr(0, begins.size()), begins) << told;
    const std::size_t at = told.find(folder);
    ASSERT_NE(at, std::string::npos) << told;
    ASSERT_EQ(told.back(), '\n');
    const std::string reason = told.substr(at + folder.size(), told.size() - 1 - at - folder.size());
    // The system's words for what a file made in a missing folder meets.
    char name[MAX_PATH + 1];
    ASSERT_EQ(GetTempFileNameA((ProgramFolder() + "no such folder").c_str(), "cpf", 0, name), 0u);
    const DWORD error = GetLastError();
    char expected[512] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                  expected, sizeof expected, nullptr);
    while (length > 0 && (expected[length - 1] == '\n' || expected[length - 1] == '\r' || expected[length - 1] == ' '))
        expected[--length] = '\0';
    EXPECT_EQ(reason, expected) << told;
}
