// The summary, trace and report page that code-profiler makes from a
// capture are the files the writers make from the run itself, byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "profiler/output/FailureTeller.h"
#include "profiler/output/OutputList.h"
#include "profiler/output/ReportPageFile.h"
#include "profiler/output/SummaryFile.h"
#include "profiler/output/SummaryRows.h"
#include "profiler/output/TraceFile.h"
#include "profiler/capture/CaptureFile.h"
#include "SyntheticRuns.h"
#include "tools/code-profiler/CodeProfilerCommand.h"
#include "support/TargetTempPath.h"
#include "support/ToldFailures.h"

namespace {

// Builds synthetic runs, writes each one's outputs directly and from a capture through RunCommand,
// and compares the two sets of files as bytes. RunWithFrames extends the run of RunOfTwoThreads,
// so a change there reaches nearly every test. The remaining tests hold the exit codes and
// messages for outputs that cannot or must not be written, and names outside ASCII. Tests that
// write files empty a temporary folder of their own first and remove it last, and a capture has to
// be written before a command reads it. A failure told to CNoFailure fails the test with its text
// but lets it run on.
class CNoFailure final : public profiler::detail::CFailureTeller {
public:
    void Tell(std::string_view failure) override { ADD_FAILURE() << failure; }
};

// Binary mode keeps "\r\n" as it is on Windows. A file that cannot be opened gives an empty string
// and no error, so callers that compare two files must also check that there is something in them.
std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Two threads, per-call records with and without starts, one with calls not
// kept, an averaged one, a label outside ASCII.
synthetic::CCapturedRun RunOfTwoThreads()
{
    // The fixed seed gives the engine the same sequence in each run of the test. Both draws below
    // take from it in turn, so a draw added between them changes the averaged record's samples.
    std::mt19937_64 random(3);
    synthetic::CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, "", 284);
    std::vector<std::int64_t> ticks = synthetic::LogNormalTicks(random, 5000, 30000, 0.3, 0.01, 10);
    std::vector<std::int64_t> starts;
    std::int64_t at = run.facts.initTicks;
    for (std::int64_t t : ticks) {
        // Each call starts 100 ticks after the one before it ended, so calls never overlap. A
        // first call of 30000 ticks starts at initTicks + 100 and ends at initTicks + 30100; the
        // second starts at initTicks + 30200.
        starts.push_back(at + 100);
        at += 100 + t;
    }
    synthetic::AddPerCall(run, "TestFunction", "WinMain()", ticks, starts);
    synthetic::AddAveraged(run, "TestFunctionWithinAnotherFunction", "TestFunction()",
                           synthetic::LogNormalTicks(random, 9999, 1, 0.5));
    synthetic::AddThread(run, "Loader", 4242);
    // The byte E9 followed by "(" is not valid UTF-8, so the label also takes the outputs through
    // whatever they do with such bytes. No starts are given here, unlike for the first record.
    synthetic::AddPerCall(run, "Load", "Level\xE9()", {500, 600, 700, 800});
    auto& gapped = run.records.back();
    // Six calls of which four have ticks: the first block holds calls 0 and 1 (500 and 600), the
    // second begins at call 4 with the ticks from index 2 (700 and 800). Calls 2 and 3 are the
    // ones not kept. The counts and the blocks have to be changed together.
    gapped.facts.callCount = 6;
    gapped.facts.slots = 6;
    gapped.blocks = {{0, 0, 2, false}, {4, 2, 2, false}};
    return run;
}

TEST(CaptureFiles, SummaryTraceAndReportFromACaptureAreTheRunsOwn)
{
    const std::filesystem::path folder = TargetTempPath("code-profiler-capture-files");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Returns a string by value; the c_str() taken from it below lives until the end of the full
    // call, which is long enough for the writers.
    auto path = [&folder](const char* name) { return (folder / name).string(); };

    const synthetic::CCapturedRun run = RunOfTwoThreads();
    CNoFailure teller;
    profiler::detail::WriteCaptureFile(run, teller, path("run.cpcap").c_str());
    profiler::detail::WriteTraceFile(run, teller, path("trace.json").c_str());
    // One table serves both the summary and the report, as both are made from the same rows.
    const profiler::detail::SummaryTable table = profiler::detail::CollectSummary(run, true);
    profiler::detail::WriteSummaryFiles(run.Facts(), table, teller, path("summary.txt").c_str(),
                                        path("summary.csv").c_str());
    profiler::detail::WriteReportFile(run, table, teller, path("report.html").c_str());

    std::string out, errors;
    // Only the text's name is given; the command derives again.csv from it, which the loop below
    // compares too.
    EXPECT_EQ(code_profiler::RunCommand({"summary", path("run.cpcap"), "-o", path("again.txt")}, out, errors), 0)
        << errors;
    EXPECT_EQ(code_profiler::RunCommand({"trace", path("run.cpcap"), "-o", path("again.json")}, out, errors), 0)
        << errors;
    EXPECT_EQ(code_profiler::RunCommand({"report", path("run.cpcap"), "-o", path("again.html")}, out, errors), 0)
        << errors;
    for (const auto& [made, own] : {std::pair{"again.txt", "summary.txt"}, std::pair{"again.csv", "summary.csv"},
                                    std::pair{"again.json", "trace.json"}, std::pair{"again.html", "report.html"}}) {
        SCOPED_TRACE(own);
        const std::string expected = Bytes(folder / own);
        // Two missing files would both read as empty and compare equal, so the expected one must
        // have real content first.
        EXPECT_GT(expected.size(), 100u);
        // A plain truth check keeps two whole files out of the failure message; the trace above
        // names the file instead.
        EXPECT_TRUE(Bytes(folder / made) == expected);
    }
    std::filesystem::remove_all(folder);
}

// The run of two threads with frames: the default set, whose frames cut the
// first thread's calls at their edges, with frames lost; a named set; a set
// marked once.
synthetic::CCapturedRun RunWithFrames()
{
    synthetic::CCapturedRun run = RunOfTwoThreads();
    const profiler::detail::CapturedRecord& calls = run.records[0];
    profiler::detail::FrameSet frames{"Frame", 166667, {}, {}, 3};
    // The bound keeps starts[i + 7] in range, and adding on the left avoids the unsigned wrap that
    // size() - 7 would have with fewer than 7 calls. With ten calls only i = 0 makes a frame, as 7
    // + 7 is past the end.
    for (std::size_t i = 0; i + 7 < calls.ticks.size(); i += 7) {
        // A frame begins 50 ticks into call i and ends 50 ticks into call i + 7, which is where
        // the next frame begins: the frames touch with no gap, and a call longer than 50 ticks is
        // cut by the edge.
        frames.starts.push_back(calls.starts[i] + 50);
        frames.ticks.push_back(calls.starts[i + 7] - calls.starts[i]);
    }
    profiler::detail::FrameSet physics{"Physics", 40000, {}, {}, 0};
    // The step is the same expression as the length pushed below, taken from the same value of at,
    // so each frame ends where the next starts. If at % 17 is 5, the frame is 33005 ticks long and
    // the next one 33013. The test below looks for the count of 300 in the summary and the frames
    // file.
    for (std::int64_t at = run.facts.initTicks; physics.starts.size() < 300; at += 33000 + at % 17) {
        physics.starts.push_back(at);
        physics.ticks.push_back(33000 + at % 17);
    }
    // The last set has no starts and no ticks: a single mark closes no frame, and the outputs have
    // to agree on such an empty set as well.
    run.frameSets = {frames, physics, profiler::detail::FrameSet{"Marked once", 100, {}, {}, 0}};
    return run;
}

// From a capture with frames, the summary (its frames block), the frames
// file, the trace (its frame tracks) and the report are those the writers
// make from the run itself, as Shutdown makes them.
TEST(CaptureFiles, FramesFromACaptureAreTheRunsOwn)
{
    const std::filesystem::path folder = TargetTempPath("code-profiler-capture-frames");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto path = [&folder](const char* name) { return (folder / name).string(); };

    const synthetic::CCapturedRun run = RunWithFrames();
    CNoFailure teller;
    profiler::detail::WriteCaptureFile(run, teller, path("run.cpcap").c_str());
    // The first name serves twice, as the key in the list of outputs and as the command's own
    // word, so the two must stay the same.
    const std::pair<const char*, const char*> outputs[] = {
        {"summary", "summary.txt"}, {"frames", "frames.csv"}, {"trace", "trace.json"}, {"report", "report.html"}};
    for (const auto& [output, file] : outputs) {
        SCOPED_TRACE(output);
        const std::size_t index = profiler::detail::OutputIndex(output);
        // Has to stop the test here, since the index is used on kOutputs in the next statement.
        ASSERT_LT(index, profiler::detail::kOutputCount);
        profiler::detail::WriteOutput(profiler::detail::kOutputs[index], run, teller, path(file).c_str());
        std::string out, errors;
        EXPECT_EQ(code_profiler::RunCommand({output, path("run.cpcap"), "-o", path((std::string("again-") + file).c_str())}, out, errors), 0)
            << errors;
    }
    // Five files from four outputs: the summary's CSV is written beside its text on both sides,
    // though neither call names it.
    for (const char* file : {"summary.txt", "summary.csv", "frames.csv", "trace.json", "report.html"}) {
        SCOPED_TRACE(file);
        const std::string expected = Bytes(folder / file);
        EXPECT_GT(expected.size(), 100u);
        EXPECT_TRUE(Bytes(folder / (std::string("again-") + file)) == expected);
    }
    // The frames are there to be the same: the block, the rows of both
    // sets and the tracks.
    EXPECT_NE(Bytes(folder / "summary.txt").find("Physics: 300 frames"), std::string::npos);
    // The leading line break holds the match to the start of a row.
    EXPECT_NE(Bytes(folder / "frames.csv").find("\r\nPhysics,300,"), std::string::npos);
    EXPECT_NE(Bytes(folder / "trace.json").find("\"Frames\""), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(CaptureFiles, AFileThatCannotBeWrittenIsTold)
{
    const std::filesystem::path folder = TargetTempPath("code-profiler-unwritable");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string capture = (folder / "run.cpcap").string();
    CNoFailure teller;
    // The capture itself must be good, so that the failure below can only come from the trace's
    // target.
    profiler::detail::WriteCaptureFile(RunOfTwoThreads(), teller, capture.c_str());
    std::string out, errors;
    const std::string target = (folder / "no-such-folder" / "trace.json").string();
    EXPECT_EQ(code_profiler::RunCommand({"trace", capture, "-o", target}, out, errors), 2);
    // rfind from position 0 matches only at the start, so this checks a prefix; what follows the
    // colon is the reason, which is left open.
    EXPECT_EQ(errors.rfind("code-profiler: the trace \"" + target + "\" could not be opened: ", 0), 0u) << errors;
    std::filesystem::remove_all(folder);
}

// -o that names the capture, or names the summary's text so that its CSV
// lands on it, is told before anything is written: the capture and every
// file stay as they were.
TEST(CaptureFiles, AnOutputThatWouldOverwriteTheCaptureOrAnotherOutputIsTold)
{
    const std::filesystem::path folder = TargetTempPath("code-profiler-same-file");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto path = [&folder](const char* name) { return (folder / name).string(); };
    CNoFailure teller;
    profiler::detail::WriteCaptureFile(RunOfTwoThreads(), teller, path("run.cpcap").c_str());
    const std::string capture = Bytes(path("run.cpcap"));
    // A hard link has a different path but is the same file, so comparing names alone would not
    // find the clash.
    std::filesystem::create_hard_link(path("run.cpcap"), path("alias.json"));
    // A capture that already has the name the CSV would get from "-o x".
    std::filesystem::copy_file(path("run.cpcap"), path("x.csv"));
    std::filesystem::create_directory(path("folder"));
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The CSV's name is the text's with its extension replaced or added: x gives x.csv, while
    // s.csv gives s.csv again and so clashes with the summary itself. Messages stand here without
    // the prefix and ending that the loop adds.
    const Case cases[] = {
        {{"summary", path("run.cpcap"), "-o", path("s.csv")},
         "the summary's CSV \"" + path("s.csv") + "\" would overwrite the summary \"" + path("s.csv") + "\""},
        {{"summary", path("run.cpcap"), "-o", path("run.cpcap")},
         "the summary \"" + path("run.cpcap") + "\" would overwrite the capture \"" + path("run.cpcap") +
             "\" it is made from"},
        {{"summary", path("x.csv"), "-o", path("x")},
         "the summary's CSV \"" + path("x.csv") + "\" would overwrite the capture \"" + path("x.csv") +
             "\" it is made from"},
        {{"trace", path("run.cpcap"), "-o", (folder / "." / "run.cpcap").string()},
         "the trace \"" + (folder / "." / "run.cpcap").string() + "\" would overwrite the capture \"" +
             path("run.cpcap") + "\" it is made from"},
        {{"report", path("run.cpcap"), "-o", path("alias.json")},   // another name of the same file
         "the report \"" + path("alias.json") + "\" would overwrite the capture \"" + path("run.cpcap") +
             "\" it is made from"},
        // A folder: once the summary's CSV was written beside it.
        {{"summary", path("run.cpcap"), "-o", path("folder")}, "the summary \"" + path("folder") + "\" is a folder"},
        {{"trace", path("run.cpcap"), "-o", path("folder")}, "the trace \"" + path("folder") + "\" is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string out, errors;
        EXPECT_EQ(code_profiler::RunCommand(c.arguments, out, errors), 2);
        // Equality rather than a prefix: one message and nothing else may be in errors, which is
        // why it is declared anew for each case.
        EXPECT_EQ(errors, "code-profiler: " + c.message + "; nothing was written\n");
    }
    // These are the names the refused commands would have created, the CSV beside the folder
    // included.
    EXPECT_FALSE(std::filesystem::exists(folder / "s.csv"));
    EXPECT_FALSE(std::filesystem::exists(folder / "x"));
    EXPECT_FALSE(std::filesystem::exists(folder / "folder.csv"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "folder"));
    for (const char* name : {"run.cpcap", "alias.json", "x.csv"})
        EXPECT_TRUE(Bytes(folder / name) == capture) << name;
    std::filesystem::remove_all(folder);
}

// A capture and outputs whose names have characters outside any code page
// are read and written (on Windows through the wide calls).
TEST(CaptureFiles, NamesOfAnyCharactersAreReadAndWritten)
{
    const std::filesystem::path folder = TargetTempPath("code-profiler-wide-names");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The names are spelled as UTF-8 bytes and handed to the command through u8string(), so they
    // do not pass through the code page on Windows as string() would.
    const std::filesystem::path capture = folder / std::filesystem::u8path("b\xC3\xA4se-\xE2\x82\xAC-\xE4\xB8\xAD.cpcap");
    const std::filesystem::path summary = folder / std::filesystem::u8path("s\xC3\xBCm-\xE2\x82\xAC.txt");
    {
        // The stream takes the path itself, which keeps the wide name on Windows. The block closes
        // the file, so its bytes are flushed before the command reads it.
        std::ofstream file(capture, std::ios::binary);
        file << synthetic::CaptureBytes(RunOfTwoThreads());
    }
    std::string out, errors;
    EXPECT_EQ(code_profiler::RunCommand({"summary", capture.u8string(), "-o", summary.u8string()}, out, errors), 0)
        << errors;
    EXPECT_TRUE(std::filesystem::exists(summary));
    EXPECT_TRUE(std::filesystem::exists(folder / std::filesystem::u8path("s\xC3\xBCm-\xE2\x82\xAC.csv")));
    EXPECT_EQ(code_profiler::RunCommand({"compare", capture.u8string(), capture.u8string()}, out, errors), 0)
        << errors;
    std::filesystem::remove_all(folder);
}

TEST(CaptureFiles, ACaptureThatCannotBeOpenedIsTold)
{
    // The failure is expected here, so it is collected instead of failing the test.
    CToldFailures teller;
    const std::string path =
        (std::filesystem::temp_directory_path() / "no-such-folder-for-a-capture" / "run.cpcap").string();
    profiler::detail::WriteCaptureFile(RunOfTwoThreads(), teller, path.c_str());
    // Must be fatal, as told[0] is read next.
    ASSERT_EQ(teller.told.size(), 1u);
    EXPECT_EQ(teller.told[0].rfind("the capture \"" + path + "\" could not be opened: ", 0), 0u) << teller.told[0];
}

}  // namespace
