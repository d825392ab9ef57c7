#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DebugCapture.h"
#include "support/TestFiles.h"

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
