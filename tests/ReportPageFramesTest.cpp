// The report page's frames: each set's frame times, each frame's regions by
// their row in the page's records, at most a handful a frame with the count
// of those left out, and each row's median a frame. A small run held in
// memory; the page of a run with no frame has no frames member at all.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "profiler/output/ReportPageFile.h"
#include "profiler/output/ReportPageFrames.h"
#include "profiler/output/SummaryRows.h"
#include "support/MemoryRun.h"
#include "support/PageData.h"

namespace {

using nlohmann::json;
using profiler::detail::FrameSet;

// A per-call record on the Init thread.
memory_run::Record PerCall(const char* function, std::vector<memory_run::KeptCall> calls)
{
    return memory_run::PerCall(0, function, std::move(calls));
}

// At 1000 ticks a second from Init at 0: frames [10, 30), [30, 40) and,
// after a gap, [50, 60). The first frame holds Draw (12) with Shadow (2)
// nested in it and six short regions, the second Draw alone, the third
// nothing. Walk order and the page's rows by total alike: Draw, Shadow, A
// to F.
memory_run::CMemoryRun FramedRun()
{
    std::vector<memory_run::Record> records;
    records.push_back(PerCall("Draw", {{0, 12, 10}, {1, 5, 31}}));
    records.push_back(PerCall("Shadow", {{0, 2, 12}}));
    const char* const shortOnes[] = {"A", "B", "C", "D", "E", "F"};
    for (std::size_t i = 0; i < std::size(shortOnes); ++i)
        records.push_back(PerCall(shortOnes[i], {{0, 1, 22 + static_cast<std::int64_t>(i)}}));
    memory_run::CMemoryRun run = memory_run::OneThreadRun("Frames Page", 100, std::move(records));
    FrameSet frames;
    frames.name = "Frame";
    frames.budgetTicks = 15;
    frames.starts = {10, 30, 50};
    frames.ticks = {20, 10, 10};
    FrameSet once;
    once.name = "Loading";
    once.budgetTicks = 15;
    run.SetFrameSets({frames, once});
    return run;
}

json PageData(const memory_run::CMemoryRun& run)
{
    return json::parse(profiler::detail::ReportPageData(run, profiler::detail::CollectSummary(run, true)));
}

}  // namespace

TEST(ReportPageFrames, EachFrameNamesItsRegionsByTheirRowWithTheirSelfTicks)
{
    const json data = PageData(FramedRun());
    std::vector<std::string> rows;
    for (const json& record : page_data::Records(data))
        rows.push_back(record.at("function").get<std::string>());
    ASSERT_EQ(rows, (std::vector<std::string>{"Draw", "Shadow", "A", "B", "C", "D", "E", "F"}));

    const json& frames = data.at("frames");
    EXPECT_EQ(frames.at("regionsKept"), profiler::detail::kPageFrameRegionsKept);
    ASSERT_EQ(frames.at("sets").size(), 2u);
    const json& set = frames["sets"][0];
    EXPECT_EQ(set.at("name"), "Frame");
    EXPECT_EQ(set.at("budgetTicks"), 15);
    EXPECT_EQ(set.at("lostFrames"), 0);
    EXPECT_EQ(set.at("firstStartTicks"), 10);
    EXPECT_EQ(set.at("ticks"), json({20, 10, 10}));
    EXPECT_EQ(set.at("gaps"), json({2, 10}));   // frame 3 starts 10 ticks after frame 2 ends
    // Draw's 10 ticks of self time, Shadow's 2, then A to C; D to F are left out.
    EXPECT_EQ(set.at("regions"), json({json({0, 10, 1, 2, 2, 1, 3, 1, 4, 1}), json({0, 5}), json::array()}));
    EXPECT_EQ(set.at("regionsLeftOut"), json({0, 3}));
    // Per row, over the three frames: Draw 10, 5, 0; the others once.
    EXPECT_EQ(set.at("medianTicks"), json({5, 0, 0, 0, 0, 0, 0, 0}));

    const json& once = frames["sets"][1];
    EXPECT_EQ(once.at("name"), "Loading");
    EXPECT_EQ(once.at("ticks"), json::array());
    EXPECT_EQ(once.at("regions"), json::array());
    EXPECT_EQ(once.at("firstStartTicks"), 0);
}

TEST(ReportPageFrames, ARunWithNoFrameHasNoFramesMemberAndTheSameData)
{
    memory_run::CMemoryRun framed = FramedRun();
    json withFrames = PageData(framed);
    framed.SetFrameSets({});
    const std::string unframed =
        profiler::detail::ReportPageData(framed, profiler::detail::CollectSummary(framed, true));
    const json data = json::parse(unframed);
    EXPECT_FALSE(data.contains("frames"));
    withFrames.erase("frames");
    EXPECT_EQ(withFrames, data);
    EXPECT_EQ(unframed.find("frames"), std::string::npos);
}
