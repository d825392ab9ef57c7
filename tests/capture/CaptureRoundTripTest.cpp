// A run written as a capture and read back holds every fact it held, and the
// file's bytes are the documented ones.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "profiler/capture/CaptureFormat.h"
#include "profiler/capture/CaptureReader.h"
#include "RunDump.h"
#include "SyntheticRuns.h"

using profiler::detail::CallTree;
using profiler::detail::CCapturedRun;
using profiler::detail::CallTreeNode;
using profiler::detail::FrameSet;
using profiler::detail::ReadCapture;

namespace {

CCapturedRun ReadBack(const std::string& bytes)
{
    CCapturedRun run;
    std::string problem;
    EXPECT_TRUE(ReadCapture(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), run, problem))
        << problem;
    return run;
}

// Two threads, the second named; a record of each kind; calls with gaps
// (not kept), blocks with and without starts, extreme ticks, more calls than
// one samples section holds; every extra figure; a call tree.
CCapturedRun RunOfEveryShape()
{
    CCapturedRun run = synthetic::EmptyRun();
    run.facts.initTicks = -5;
    run.facts.traceBudget = 0;
    run.facts.runLabel = "0042-3f2a9c1";
    run.facts.runId = "0123456789abcdef0123456789abcdef";
    synthetic::AddThread(run, "", 284);
    synthetic::AddPerCall(run, "WinMain", "WinMain", {79400000});
    synthetic::AddAveraged(run, "Inner", "Test\xE9()", {100, 200, 1, 27500});
    run.records.back().facts.markStart = 123456;
    run.records.back().facts.markTicks = 99;
    run.records.back().facts.notes = "notes, with \"quotes\"";
    synthetic::AddThread(run, "Loader", 4242);
    synthetic::AddPerCall(run, "Load", "Level()",
                          {0, 1, -1, LLONG_MAX, LLONG_MIN, 5, 6, 7, 8, 9, 10, 11},
                          {0, 1, 2, LLONG_MIN, LLONG_MAX, -7, 100, 200, 300, 400, 500, 600});
    auto& gapped = run.records.back();
    gapped.facts.callCount = 20;
    gapped.facts.slots = 18;
    gapped.facts.openCalls = 2;
    gapped.facts.coveredTicks = 1234;
    gapped.facts.selfTicks = 1000;
    gapped.facts.accountedCalls = 12;
    // Calls 0-3 with starts, 8-11 without, 14-17 with.
    gapped.blocks = {{0, 0, 4, true}, {8, 4, 4, false}, {14, 8, 4, true}};
    std::mt19937_64 random(7);
    std::vector<std::int64_t> many = synthetic::LogNormalTicks(random, 140000, 2000, 0.5, 0.01, 20);
    synthetic::AddPerCall(run, "Many", "", many);
    CallTree tree;
    tree.thread = 1;
    tree.cutAtDepth = 3;
    tree.nodes = {{2, CallTreeNode::kNoParent, 20, 5000, 4000, 0}, {3, 0, 140000, 1000, 1000, 1}, {3, CallTreeNode::kNoParent, 1, 7, 7, 0}};
    run.trees.push_back(tree);
    return run;
}

TEST(CaptureRoundTrip, EveryFactOfTheRunComesBack)
{
    const CCapturedRun run = RunOfEveryShape();
    const std::string bytes = synthetic::CaptureBytes(run);
    const CCapturedRun back = ReadBack(bytes);
    EXPECT_EQ(DumpRun(back), DumpRun(run));
    // And what was read writes the same bytes again.
    EXPECT_EQ(synthetic::CaptureBytes(back), bytes);
}

// Frame sets come back whole, after the call trees: the default set of more
// frames than one section holds, with frames lost and extreme ticks and
// starts; a named set; a set whose every frame was lost; a set marked once
// (no frame ended).
TEST(CaptureRoundTrip, ARunsFrameSetsComeBack)
{
    CCapturedRun run = RunOfEveryShape();
    std::mt19937_64 random(5);
    FrameSet frames{"Frame", 166667, {}, synthetic::LogNormalTicks(random, 70000, 160000, 0.2, 0.01, 4), 12};
    std::int64_t at = 2000;
    for (std::int64_t ticks : frames.ticks) {
        frames.starts.push_back(at);
        at += ticks;
    }
    frames.ticks[3] = LLONG_MAX;
    frames.starts[4] = LLONG_MIN;
    frames.ticks[5] = -1;
    run.frameSets.push_back(frames);
    run.frameSets.push_back({"Physics step", -3, {10, 500, 900}, {490, 400, 0}, 0});
    run.frameSets.push_back({"Lost", 100, {}, {}, 1000000});
    run.frameSets.push_back({"Marked once", 100, {}, {}, 0});
    const std::string bytes = synthetic::CaptureBytes(run);
    const CCapturedRun back = ReadBack(bytes);
    ASSERT_EQ(back.FrameSets().size(), 4u);
    EXPECT_EQ(back.FrameSets()[0].ticks, frames.ticks);
    EXPECT_EQ(back.FrameSets()[0].starts, frames.starts);
    EXPECT_EQ(DumpRun(back), DumpRun(run));
    EXPECT_EQ(synthetic::CaptureBytes(back), bytes);

    // A run of no thread keeps its frame sets too.
    CCapturedRun bare = synthetic::EmptyRun();
    bare.frameSets.push_back({"Frame", 1, {5}, {7}, 0});
    EXPECT_EQ(DumpRun(ReadBack(synthetic::CaptureBytes(bare))), DumpRun(bare));
}

// Frames that follow each other, as one set's marks do, take two bytes a
// frame within ±63 ticks of the frame before, three within ±8,191.
TEST(CaptureRoundTrip, SteadyFramesTakeAtMostThreeBytesAFrame)
{
    std::mt19937_64 random(13);
    const std::size_t count = 100000;
    FrameSet frames{"Frame", 166667, {}, synthetic::LogNormalTicks(random, count, 166667, 0.01), 0};
    std::int64_t at = 1000;
    for (std::int64_t ticks : frames.ticks) {
        frames.starts.push_back(at);
        at += ticks;
    }
    CCapturedRun run = synthetic::EmptyRun();
    run.frameSets.push_back(frames);
    const double base = static_cast<double>(synthetic::CaptureBytes(synthetic::EmptyRun()).size());
    EXPECT_LE((static_cast<double>(synthetic::CaptureBytes(run).size()) - base) / count, 3.0);
}

// A run taken with calls open, as Shutdown takes one: a per-call record's
// open calls have slots beyond its count of closed ones; an averaged
// record's one slot stands beside a count of 0, its one call open or all
// of them past a window of 0.
TEST(CaptureRoundTrip, ARunTakenWithCallsOpenComesBack)
{
    CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, "", 284);
    synthetic::AddPerCall(run, "Walk", "Tree()", {5, 7, 11});
    run.records.back().facts.slots = 5;
    run.records.back().facts.openCalls = 2;
    synthetic::AddAveraged(run, "Open", "Loop()", {});
    run.records.back().facts.callCount = 0;
    run.records.back().facts.openCalls = 1;
    synthetic::AddAveraged(run, "Never", "Zero()", {});
    run.records.back().facts.sampleLimit = 0;
    run.records.back().facts.callCount = 0;
    const CCapturedRun back = ReadBack(synthetic::CaptureBytes(run));
    EXPECT_EQ(DumpRun(back), DumpRun(run));
}

TEST(CaptureRoundTrip, ARunWithNoThreadAndNoTreeComesBack)
{
    const CCapturedRun run = synthetic::EmptyRun();
    const CCapturedRun back = ReadBack(synthetic::CaptureBytes(run));
    EXPECT_EQ(DumpRun(back), DumpRun(run));
}

// The small run of ASmallCaptureHasTheDocumentedBytes.
CCapturedRun SmallRun()
{
    CCapturedRun run = synthetic::EmptyRun(10);
    run.facts.buildInfo = "B";
    run.facts.clock = "c";
    run.facts.initTicks = 100;
    run.facts.endTicks = 200;
    run.facts.processId = 300;
    run.facts.date = "2026-12-22";
    synthetic::AddThread(run, "T", 5);
    synthetic::AddPerCall(run, "f", "l", {40, 38, 200}, {110, 150, 190});
    return run;
}

// Its sections' tags and fields, without their frames, as version 1 has
// them (its end holds no count of frame sets); versions 1 to 3 end the run's
// facts at its date.
const std::string kSmallRunSections[] = {
    // run: texts, frequency 10, init 100, end 200 (zigzag), process 300, date
    std::string("F\x01" "B\x01" "c\x14\xC8\x01\x90\x03\xAC\x02\x0A" "2026-12-22", 23),
    // thread 5 "T" "T (5)" init
    std::string("T\x05\x01T\x05T (5)\x01", 11),
    // record: thread 0, texts, flags, calls 3, limit 1, slots 3, last 0,
    // total 0, samples 0, min 0, max 0, mark 0/-1, squares 0.0,
    // open 0, covered 0, self 0, accounted 0
    std::string("R\x00\x01" "f\x01l\x00\x00\x03\x01\x03\x00\x00\x00\x00\x00\x00\x01", 18) +
        std::string(8, '\0') + std::string(4, '\0'),
    // samples: gap 0, 3 calls, with starts; ticks 40 -2 +162 as deltas,
    // starts 110-100=10, 150-150=0, 190-188=2
    std::string("S\x00\x03\x01" "\x50\x14" "\x03\x00" "\xC4\x02\x04", 11),
    // end: 1 thread, 1 record
    std::string("E\x01\x01", 3),
};

// The run's facts as version 4 has them: the date, then the trace's budget
// (5,000,000), the run's label "r7" and no identity.
const std::string kSmallRunSettingsFacts =
    kSmallRunSections[0] + std::string("\xC0\x96\xB1\x02" "\x02" "r7" "\x00", 8);
const std::string kSmallRunSettingsCrc("\x5C\xCC\x41\x09", 4);

// Their CRC-32s, framed as version 2 frames them.
const std::string kSmallRunCrcs[] = {std::string("\x45\x08\x20\x2E", 4), std::string("\x36\x98\xB8\xF6", 4),
                                     std::string("\xE1\xC8\x4A\x5C", 4), std::string("\xA1\x61\x77\x78", 4),
                                     std::string("\xAA\xA2\x16\xE0", 4)};

// One section framed: its tag, its length, its fields and the CRC-32 of all
// three (zlib's crc32 of the same bytes, little-endian).
std::string Framed(const std::string& section, const std::string& crc)
{
    return section.substr(0, 1) + static_cast<char>(section.size() - 1) + section.substr(1) + crc;
}

// The layout docs/capture-format.md gives, byte for byte, with its CRCs as
// zlib gives them; and the same run with a frame set of three frames, one
// more lost.
TEST(CaptureRoundTrip, ASmallCaptureHasTheDocumentedBytes)
{
    const std::string header = std::string("CPCAP\r\n\x1A\x04\x00", 10);
    std::string sections = Framed(kSmallRunSettingsFacts, kSmallRunSettingsCrc);
    for (std::size_t i = 1; i < 4; ++i)
        sections += Framed(kSmallRunSections[i], kSmallRunCrcs[i]);
    CCapturedRun labelled = SmallRun();
    labelled.facts.runLabel = "r7";
    // end: 1 thread, 1 record, no frame set
    EXPECT_EQ(synthetic::CaptureBytes(labelled),
              header + sections + Framed(std::string("E\x01\x01\x00", 4), std::string("\xBC\xD4\x5D\x5C", 4)));

    CCapturedRun framed = labelled;
    // budget 16, starts 120 150 190, ticks 30 40 25, one frame lost
    framed.frameSets.push_back({"Frame", 16, {120, 150, 190}, {30, 40, 25}, 1});
    // frame set: name, budget 16, 3 frames, 1 lost
    const std::string frameSet = Framed(std::string("M\x05" "Frame" "\x20\x03\x01", 10),
                                        std::string("\x6E\xCC\x49\x9E", 4));
    // frames: 3; ticks 30 +10 -15 as deltas, each start against the frame
    // before's end (the first against init): 20, 0, 0
    const std::string frames = Framed(std::string("K\x03" "\x3C\x28" "\x14\x00" "\x1D\x00", 8),
                                      std::string("\x37\x95\xFD\x23", 4));
    // end: 1 thread, 1 record, 1 frame set
    const std::string end = Framed(std::string("E\x01\x01\x01", 4), std::string("\x2A\xE4\x5A\x2B", 4));
    EXPECT_EQ(synthetic::CaptureBytes(framed), header + sections + frameSet + frames + end);
}

// A capture of version 3, whose run's facts end at the date, reads with the
// default trace budget, no label and no identity.
TEST(CaptureRoundTrip, AVersionThreeCaptureReadsWithTheDefaultSettings)
{
    std::string bytes = std::string("CPCAP\r\n\x1A\x03\x00", 10);
    for (std::size_t i = 0; i < 4; ++i)
        bytes += Framed(kSmallRunSections[i], kSmallRunCrcs[i]);
    bytes += Framed(std::string("E\x01\x01\x00", 4), std::string("\xBC\xD4\x5D\x5C", 4));
    EXPECT_EQ(DumpRun(ReadBack(bytes)), DumpRun(SmallRun()));
}

// A capture of format version 1, whose sections had no frame, still reads.
TEST(CaptureRoundTrip, AVersionOneCaptureReads)
{
    std::string bytes = std::string("CPCAP\r\n\x1A\x01\x00", 10);
    for (const std::string& section : kSmallRunSections)
        bytes += section;
    EXPECT_EQ(DumpRun(ReadBack(bytes)), DumpRun(SmallRun()));
}

// A capture of version 2, sealed, with no frame set and an end of two
// counts, still reads: a run of no frame set.
TEST(CaptureRoundTrip, AVersionTwoCaptureReadsAsARunOfNoFrameSet)
{
    std::string sealed = std::string("CPCAP\r\n\x1A\x02\x00", 10);
    for (std::size_t i = 0; i < 5; ++i)
        sealed += Framed(kSmallRunSections[i], kSmallRunCrcs[i]);
    const CCapturedRun back = ReadBack(sealed);
    EXPECT_EQ(DumpRun(back), DumpRun(SmallRun()));
    EXPECT_TRUE(back.FrameSets().empty());
}

// A section larger than three bytes of length hold (2 MiB: a label that
// long) is framed as any other.
TEST(CaptureRoundTrip, ASectionOfMoreThanTwoMebibytesComesBack)
{
    CCapturedRun run = synthetic::EmptyRun();
    synthetic::AddThread(run, std::string(3 << 20, 'n'), 1);
    synthetic::AddPerCall(run, std::string(5 << 20, 'f'), "l", {1, 2, 3});
    EXPECT_TRUE(DumpRun(ReadBack(synthetic::CaptureBytes(run))) == DumpRun(run));
}

// Durations like the demo's (thousands of ticks, a few per cent apart) take
// at most three bytes a call, two without their starts.
TEST(CaptureRoundTrip, DemoLikeDurationsTakeAtMostThreeBytesACall)
{
    std::mt19937_64 random(11);
    const std::size_t calls = 100000;
    std::vector<std::int64_t> ticks = synthetic::LogNormalTicks(random, calls, 3000, 0.1, 0.01, 5);
    std::vector<std::int64_t> starts(calls);
    std::int64_t at = 1000;
    for (std::size_t i = 0; i < calls; ++i) {
        starts[i] = at + 40;
        at = starts[i] + ticks[i];
    }
    CCapturedRun withStarts = synthetic::EmptyRun();
    synthetic::AddThread(withStarts, "", 1);
    synthetic::AddPerCall(withStarts, "f", "l", ticks, starts);
    CCapturedRun without = synthetic::EmptyRun();
    synthetic::AddThread(without, "", 1);
    synthetic::AddPerCall(without, "f", "l", ticks);
    const double base = static_cast<double>(synthetic::CaptureBytes(synthetic::EmptyRun()).size());
    EXPECT_LE((static_cast<double>(synthetic::CaptureBytes(withStarts).size()) - base) / calls, 3.0);
    EXPECT_LE((static_cast<double>(synthetic::CaptureBytes(without).size()) - base) / calls, 2.0);
}

}  // namespace
