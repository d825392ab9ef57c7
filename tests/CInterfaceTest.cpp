// The C interface from C files (CInterfaceRegions.c, compiled as C) against
// the scripted counter: each function reaches the one profiler, and the
// region macros time as PROFILE_SCOPE does.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CInterfaceRegions.h"
#include "profiler/ProfilerC.h"
#include "profiler/output/OutputNames.h"
#include "support/ProfilerSession.h"
#include "support/TestFiles.h"

namespace {

using Profile = CProfiler::FUNCTION_PROFILE;
using Ticks = std::vector<std::int64_t>;

// Each call passes its labels by hand, so the record is looked up by the pair's text. With a
// counter that moves on 4 at each reading, a region with nothing timed inside it lasts one step, 4
// ticks.
TEST(CInterface, RegionsByLabelsTimePerCallAndAveragedAndANullLabelIsAnEmptyText)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    scripted_counter::Reset(0, 4);
    TimeByLabels("Parse", "main.c", "three calls", 0, 1);
    // The null notes do not replace those of the first call: notes are taken only as a record is
    // added, and this pair has one already.
    TimeByLabels("Parse", "main.c", NULL, 0, 1);
    TimeByLabels("Hash", "main.c", "", 1, 3);
    TimeByLabels("Hash", "main.c", "", 1, 3);
    TimeByLabels("Hash", "main.c", "", 1, 3);
    TimeByLabels(NULL, NULL, NULL, 0, 1);
    TimeByLabels("", "", "", 0, 1);
    cprof_stop("Parse", "main.c");   // none open: changes nothing

    const std::vector<Profile> profiles = profiler.Profiles();
    // Seven timed calls make three records, in the order their labels were first used.
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(profiles[0].function, "Parse");
    EXPECT_EQ(profiles[0].notes, "three calls");
    EXPECT_EQ(profiles[0].ticks, (Ticks{4, 4}));
    EXPECT_EQ(profiles[1].function, "Hash");
    EXPECT_TRUE(profiles[1].averaged);
    EXPECT_EQ(profiles[1].sampleLimit, 3u);
    // Three calls ran with a limit of 3, yet two were added, so the total is 2 x 4 = 8 ticks.
    EXPECT_EQ(profiles[1].sampleCount, 2u);
    EXPECT_EQ(profiles[1].totalTicks, 8);
    // Null labels and empty ones name the same record.
    EXPECT_EQ(profiles[2].function, "");
    EXPECT_EQ(profiles[2].location, "");
    EXPECT_EQ(profiles[2].notes, "");
    EXPECT_EQ(profiles[2].ticks, (Ticks{4, 4}));
}

// The step is 5 for the first two sites and 1 for the nested pair, so the expected ticks also show
// which part of the test a call belongs to.
TEST(CInterface, ASiteTimesPerCallAveragedAndNestedEndedOnEveryWayOut)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    scripted_counter::Reset(0, 5);
    // The result tells which way out was taken: 1 for the early return, 2 for the end. Both must
    // close the region, or openCalls below would not be 0.
    EXPECT_EQ(LeaveSite(1), 1);
    EXPECT_EQ(LeaveSite(0), 2);
    for (int call = 0; call < 4; ++call)
        AveragedSite();
    // Readings 1 (outer), 2, 3 (inner), 4, in steps of 1.
    scripted_counter::Reset(0, 1);
    NestedSites();
    // The region it ends has no table, so nothing is closed and no fifth record appears.
    StopAtNoSite();

    const std::vector<Profile> profiles = profiler.Profiles();
    ASSERT_EQ(profiles.size(), 4u);
    EXPECT_EQ(profiles[0].function, "Leave");
    EXPECT_EQ(profiles[0].location, "Site()");
    EXPECT_EQ(profiles[0].notes, "ended on every way out");
    EXPECT_EQ(profiles[0].ticks, (Ticks{5, 5}));
    EXPECT_EQ(profiles[0].openCalls, 0u);
    EXPECT_EQ(profiles[1].function, "Step");
    EXPECT_TRUE(profiles[1].averaged);
    EXPECT_EQ(profiles[1].sampleLimit, 3u);
    // Counting stops one past the window; its calls 1 and 2 are added.
    EXPECT_EQ(profiles[1].callCount, 4u);
    EXPECT_EQ(profiles[1].sampleCount, 2u);
    EXPECT_EQ(profiles[1].totalTicks, 10);
    EXPECT_EQ(profiles[2].function, "Outer");
    // From reading 1 to reading 4 is 3 ticks, the inner region's time included; the inner one runs
    // from 2 to 3. Outer comes first because its start added its record first.
    EXPECT_EQ(profiles[2].ticks, (Ticks{3}));
    EXPECT_EQ(profiles[3].function, "Inner");
    EXPECT_EQ(profiles[3].ticks, (Ticks{1}));
}

// A site keeps the record it found last, but StartAt checks it against the labels passed. Six
// passes through one site must therefore end in four records.
TEST(CInterface, ASiteOfComputedLabelsTimesTheRecordOfEachPairItIsGiven)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    scripted_counter::Reset(0, 2);
    // One buffer, its text changed between the passes: the site's record is
    // found by the bytes, not by the address.
    char function[16] = "Load";
    SiteOfLabels(function, "Level()");
    function[0] = 'R';   // "Road"
    SiteOfLabels(function, "Level()");
    // Back to the first pair, now from another address and just after "Road": the existing record
    // must be found again, which gives "Load" its second 2 ticks.
    SiteOfLabels("Load", "Level()");
    // The location begins with the whole of the earlier one, so a comparison that stopped at the
    // shorter length would take them for the same pair.
    SiteOfLabels("Load", "Level() and more");
    SiteOfLabels(NULL, NULL);
    SiteOfLabels("", "");

    const std::vector<Profile> profiles = profiler.Profiles();
    ASSERT_EQ(profiles.size(), 4u);
    EXPECT_EQ(profiles[0].function, "Load");
    EXPECT_EQ(profiles[0].ticks, (Ticks{2, 2}));
    EXPECT_EQ(profiles[1].function, "Road");
    EXPECT_EQ(profiles[1].ticks, (Ticks{2}));
    EXPECT_EQ(profiles[2].location, "Level() and more");
    EXPECT_EQ(profiles[3].function, "");
    EXPECT_EQ(profiles[3].location, "");
    EXPECT_EQ(profiles[3].ticks, (Ticks{2, 2}));
}

// A site has three labels (function, location, notes), so 3 means one evaluation each. The second
// pass gives 3 again: a record already found does not spare the evaluation.
TEST(CInterface, ASiteEvaluatesEachLabelOnceAndARegionLeftOpenIsInNoFigure)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG);
    scripted_counter::Reset(0, 1);
    EXPECT_EQ(SiteCountingLabels(), 3);
    EXPECT_EQ(SiteCountingLabels(), 3);
    SiteLeftOpen();

    const std::vector<Profile> profiles = profiler.Profiles();
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].function, "Counted");
    EXPECT_EQ(profiles[0].callCount, 2u);
    EXPECT_EQ(profiles[1].function, "Open");
    // The record exists from the region's start, but the call is counted only once it ends; until
    // then it shows in openCalls alone.
    EXPECT_EQ(profiles[1].callCount, 0u);
    EXPECT_EQ(profiles[1].openCalls, 1u);
}

TEST(CInterface, InitAndTheSettingsReachTheProfiler)
{
    // Starts in another mode than the one cprof_init sets next, so that the change can be seen.
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_DEBUGGER);
    cprof_init("C Build", CPROF_OUTPUT_LOG);
    EXPECT_EQ(profiler.BuildInfo(), "Build Info: C Build");
    EXPECT_EQ(profiler.OutputMode(), PROFILE_OUTPUT_LOG);
    // A null text leaves just the prefix, and a mode that is none of the named ones is kept as
    // given.
    cprof_init(NULL, 7);
    EXPECT_EQ(profiler.BuildInfo(), "Build Info: ");
    EXPECT_EQ(profiler.OutputMode(), 7);
    // The C header has constants of its own, which must equal the C++ ones for a mode to mean the
    // same through either interface.
    EXPECT_EQ(CPROF_OUTPUT_DEBUGGER, PROFILE_OUTPUT_DEBUGGER);
    EXPECT_EQ(CPROF_OUTPUT_CONSOLE, PROFILE_OUTPUT_CONSOLE);
    EXPECT_EQ(CPROF_OUTPUT_CONSOLE_AND_LOG, PROFILE_OUTPUT_CONSOLE_AND_LOG);

    cprof_set_memory_budget(123456);
    EXPECT_EQ(profiler.MemoryBudget(), 123456u);
    cprof_set_trace_budget(654321);
    EXPECT_EQ(profiler.TraceBudget(), 654321u);
    // Zero is stored as a budget like another, not taken as a request to leave the old one.
    cprof_set_trace_budget(0);
    EXPECT_EQ(profiler.TraceBudget(), 0u);
    cprof_set_run_label("0007-3f2a9c1");
    EXPECT_EQ(profiler.RunLabel(), "0007-3f2a9c1");
    cprof_set_run_label(NULL);
    EXPECT_EQ(profiler.RunLabel(), "");

    cprof_name_thread("Parser");
    TimeByLabels("Parse", "main.c", "", 0, 1);
    const std::vector<CProfiler::THREAD_PROFILES> threads = profiler.ThreadProfiles();
    ASSERT_EQ(threads.size(), 1u);
    // The title goes on with the thread's id after the name, so only its beginning is compared:
    // rfind from position 0 can match nowhere else.
    EXPECT_EQ(threads[0].name.rfind("Parser", 0), 0u) << threads[0].name;
    cprof_name_thread(NULL);
    // Without a given name the title falls back to the thread's description or its id.
    EXPECT_EQ(profiler.ThreadProfiles()[0].name.rfind("Parser", 0), std::string::npos);
    // Nothing is checked after it: the call has only to link and return.
    cprof_flush();
}

// Each switch turns its own files on and off; cprof_shutdown says whether
// the log was written whole.
TEST(CInterface, TheWriteSwitchesChooseTheFilesAndShutdownTellsWhetherTheLogIsWhole)
{
    namespace names = profiler::detail;
    // One row for each switch, with the files it governs; the first file also names the row in a
    // failure's trace.
    const struct {
        void (*turn)(int on);
        std::vector<const char*> files;
    } switches[] = {
        {cprof_write_summary, {names::kSummaryFileName, names::kSummaryCsvFileName}},
        {cprof_write_trace, {names::kTraceFileName}},
        {cprof_write_report, {names::kReportFileName}},
        {cprof_write_capture, {names::kCaptureFileName}},
    };
    StartProfiler(PROFILE_OUTPUT_LOG);
    scripted_counter::Reset(0, 1);
    TimeByLabels("Parse", "main.c", "", 0, 1);
    for (const auto& choice : switches) {
        // On comes first, so each switch is left off before the next row's turn.
        for (const int on : {1, 0}) {
            SCOPED_TRACE(std::string(choice.files[0]) + (on ? " on" : " off"));
            // A new folder for each pass: files written with the switch on must not be there to be
            // found when it is off.
            CScratchFolder folder;
            choice.turn(on);
            EXPECT_EQ(cprof_shutdown(), 1);
            EXPECT_TRUE(FileExists(names::kLogFileName));
            for (const char* file : choice.files)
                EXPECT_EQ(FileExists(file), on != 0) << file;
        }
    }

    CScratchFolder folder;
    // A folder where the log would go.
    ASSERT_TRUE(std::filesystem::create_directory(names::kLogFileName));
    EXPECT_EQ(cprof_shutdown(), 0);
    // The folder still blocks the log's name, so the 1 below comes from the mode, not from a log
    // that could be written.
    cprof_init("C Build", CPROF_OUTPUT_DEBUGGER);
    EXPECT_EQ(cprof_shutdown(), 1);   // no log in this mode
}

}  // namespace
