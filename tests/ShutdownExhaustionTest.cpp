// Shutdown with every output on, in a 32-bit program of as many threads as
// the system makes, all still alive, and all but some kilobytes of its heap
// taken (tests/ShutdownExhaustionFixture.cpp): each output is in its place
// whole, or named in the debugger output with its reason; none is cut, and
// no temporary file is left.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include <windows.h>

#include "profiler/capture/CaptureReader.h"
#include "profiler/capture/CapturedRun.h"
#include "profiler/output/OutputNames.h"
#include "support/DebugCapture.h"
#include "support/TestFiles.h"

namespace {

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether the file is whole, as far as its kind shows it.
bool Whole(const std::string& name, const std::string& bytes)
{
    if (EndsWith(name, ".json"))
        return nlohmann::json::accept(bytes);
    if (EndsWith(name, ".html"))
        return EndsWith(bytes, "</html>\n") || EndsWith(bytes, "</html>\r\n") || EndsWith(bytes, "</html>");
    if (EndsWith(name, ".cpcap")) {
        profiler::detail::CCapturedRun run;
        std::string problem;
        return profiler::detail::ReadCaptureFile(name, run, problem);
    }
    return EndsWith(bytes, "\r\n");
}

}  // namespace

TEST(ShutdownExhaustion, EveryOutputIsWrittenWholeOrNamedWithItsReason)
{
    const char* outputs[] = {profiler::detail::kLogFileName,     profiler::detail::kSummaryFileName,
                             profiler::detail::kSummaryCsvFileName, profiler::detail::kFramesFileName,
                             profiler::detail::kReportFileName,  profiler::detail::kTraceFileName,
                             profiler::detail::kCaptureFileName};
    // Kilobytes of heap given back before Shutdown. With none at all a throw
    // cannot be made (the runtime's lock of its emergency pool needs memory
    // too), and no program can go on.
    for (const char* left : {"16384", "262144"}) {
        SCOPED_TRACE(std::string(left) + " KB left");
        CScratchFolder folder;
        const DebugCapture capture =
            RunUnderDebugger("\"" + ProgramFolder() + "shutdown_exhaustion_fixture.exe\" " + left, 100000);
        ASSERT_TRUE(capture.started);
        ASSERT_TRUE(capture.finished) << "the fixture did not end";
        EXPECT_EQ(capture.exitCode, 0u);
        std::string told;
        for (const std::string& text : capture.texts)
            told += text;
        for (const char* name : outputs) {
            SCOPED_TRACE(name);
            const std::string quoted = std::string("\"") + name + "\" could not be ";
            const bool named = told.find(quoted) != std::string::npos;
            if (FileExists(name)) {
                EXPECT_TRUE(Whole(name, ReadFileBytes(name))) << "a cut file";
                EXPECT_FALSE(named) << told;
            } else {
                EXPECT_TRUE(named) << "neither written nor named; told:\n" << told;
            }
            EXPECT_FALSE(FileExists(std::string(name) + ".partial"));
        }
    }
}
