// The queue of live reports against a plain oracle: a deque that keeps the
// same reports, with the room they take counted by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <deque>
#include <string>
#include <utility>

#include "profiler/live/ReportQueue.h"

using profiler::detail::CReportQueue;
using profiler::detail::LiveTarget;

namespace {

// Sizes from 1 to 300 bytes in a fixed pseudo-random order, each report's
// bytes telling it apart.
std::string NextReport(std::uint32_t& seed, int number)
{
    seed = seed * 1103515245u + 12345u;
    const std::size_t size = 1 + (seed >> 8) % 300;
    std::string report(size, static_cast<char>('a' + number % 26));
    const std::string tag = std::to_string(number);
    report.replace(0, std::min(size, tag.size()), tag, 0, std::min(size, tag.size()));
    return report;
}

}  // namespace

TEST(ReportQueue, ReportsComeOutWholeInOrderAcrossTheRingsEndAndThoseWithoutRoomAreCounted)
{
    constexpr std::size_t kBudget = 1000;
    CReportQueue queue(kBudget);
    std::deque<std::pair<std::string, std::uint64_t>> oracle;
    std::size_t held = 0;
    std::uint64_t untold = 0;
    std::uint64_t dropped = 0;
    std::uint32_t seed = 7;
    std::string popped;
    for (int number = 0; number < 20000; ++number) {
        const std::string report = NextReport(seed, number);
        const bool room = held + CReportQueue::EntrySize(report.size()) <= kBudget;
        ASSERT_EQ(queue.LooksFull(report.size()), !room) << number;
        ASSERT_EQ(queue.Push(report).queued, room) << number;
        if (room) {
            oracle.emplace_back(report, untold);
            held += CReportQueue::EntrySize(report.size());
            untold = 0;
        } else {
            ++untold;
            ++dropped;
        }
        // Pops fall behind pushes now and then, so that the ring fills.
        const int pops = (seed >> 4) % 3;
        for (int pop = 0; pop < pops && !oracle.empty(); ++pop) {
            std::uint64_t droppedBefore = 0;
            ASSERT_TRUE(queue.Pop(popped, droppedBefore));
            ASSERT_EQ(popped, oracle.front().first) << number;
            ASSERT_EQ(droppedBefore, oracle.front().second) << number;
            held -= CReportQueue::EntrySize(popped.size());
            oracle.pop_front();
        }
    }
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(queue.Dropped(), dropped);
    EXPECT_EQ(queue.Queued(), 20000u - dropped);
    std::uint64_t droppedBefore = 0;
    while (!oracle.empty()) {
        ASSERT_TRUE(queue.Pop(popped, droppedBefore));
        EXPECT_EQ(popped, oracle.front().first);
        oracle.pop_front();
    }
    EXPECT_FALSE(queue.Pop(popped, droppedBefore));
}

TEST(ReportQueue, TheCountOfDroppedReportsTravelsWithTheNextOneOrAloneWhenAskedFor)
{
    CReportQueue queue(CReportQueue::EntrySize(10));
    std::string popped;
    std::uint64_t droppedBefore = 0;
    EXPECT_TRUE(queue.Push(std::string(10, 'a')).queued);
    EXPECT_FALSE(queue.Push("b").queued);
    EXPECT_FALSE(queue.Push("c").queued);
    EXPECT_FALSE(queue.PushDroppedCount(LiveTarget::console).queued);   // no room for it either
    ASSERT_TRUE(queue.Pop(popped, droppedBefore));
    EXPECT_EQ(droppedBefore, 0u);
    EXPECT_FALSE(queue.Pop(popped, droppedBefore));

    queue.CountDropped();   // one not even made, as the queue looked full
    EXPECT_TRUE(queue.Push("d").queued);
    ASSERT_TRUE(queue.Pop(popped, droppedBefore));
    EXPECT_EQ(popped, "d");
    EXPECT_EQ(droppedBefore, 3u);   // b, c and the one not made; the count that found no room is no report

    EXPECT_FALSE(queue.Push(std::string(11, 'e')).queued);
    EXPECT_TRUE(queue.PushDroppedCount(LiveTarget::debugger).queued);
    ASSERT_TRUE(queue.Pop(popped, droppedBefore));
    EXPECT_EQ(droppedBefore, 1u);
    EXPECT_EQ(profiler::detail::CReportReader(popped).Target(), LiveTarget::debugger);
    EXPECT_FALSE(queue.PushDroppedCount(LiveTarget::debugger).queued);   // told already
}

// Who starts or wakes the writer: the first push starts it, a push finds it
// asleep at most once, and one that ended is started again.
TEST(ReportQueue, APushStartsOrWakesTheWriterOnlyWhenItIsNeeded)
{
    CReportQueue queue(4096);
    std::string popped;
    std::uint64_t droppedBefore = 0;
    const CReportQueue::Pushed first = queue.Push("1");
    EXPECT_TRUE(first.startWriter);
    EXPECT_FALSE(first.wakeWriter);
    const CReportQueue::Pushed second = queue.Push("2");
    EXPECT_FALSE(second.startWriter);
    EXPECT_FALSE(second.wakeWriter);

    EXPECT_FALSE(queue.SleepIfEmpty());   // reports wait
    EXPECT_FALSE(queue.EndIfEmpty());
    ASSERT_TRUE(queue.Pop(popped, droppedBefore));
    ASSERT_TRUE(queue.Pop(popped, droppedBefore));
    EXPECT_TRUE(queue.SleepIfEmpty());
    const CReportQueue::Pushed woken = queue.Push("3");
    EXPECT_FALSE(woken.startWriter);
    EXPECT_TRUE(woken.wakeWriter);
    EXPECT_FALSE(queue.Push("4").wakeWriter);   // woken once
    EXPECT_FALSE(queue.TakeSleeper());

    ASSERT_TRUE(queue.Pop(popped, droppedBefore));
    ASSERT_TRUE(queue.Pop(popped, droppedBefore));
    EXPECT_TRUE(queue.SleepIfEmpty());
    EXPECT_TRUE(queue.TakeSleeper());    // a Flush or an end wakes it
    EXPECT_FALSE(queue.TakeSleeper());
    EXPECT_TRUE(queue.EndIfEmpty());
    const CReportQueue::Pushed restarted = queue.Push("5");
    EXPECT_TRUE(restarted.startWriter);
    EXPECT_FALSE(restarted.wakeWriter);
}
