// What another thread copies of a record is what the owner itself reads of
// it: the owner publishes only part of its figures at each Stop (a per-call
// record's count stands for its slots too), and a reader derives the rest.
// The owner's own reading is the plain oracle.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "profiler/Profiler.h"

namespace {

using Profile = CProfiler::FUNCTION_PROFILE;

void ExpectSameFigures(const Profile& copied, const Profile& owners)
{
    SCOPED_TRACE(owners.function);
    EXPECT_EQ(copied.function, owners.function);
    EXPECT_EQ(copied.averaged, owners.averaged);
    EXPECT_EQ(copied.callCount, owners.callCount);
    EXPECT_EQ(copied.sampleLimit, owners.sampleLimit);
    EXPECT_EQ(copied.ticks, owners.ticks);
    EXPECT_EQ(copied.totalTicks, owners.totalTicks);
    EXPECT_EQ(copied.sampleCount, owners.sampleCount);
    EXPECT_EQ(copied.minTicks, owners.minTicks);
    EXPECT_EQ(copied.maxTicks, owners.maxTicks);
    EXPECT_EQ(copied.droppedSamples, owners.droppedSamples);
    EXPECT_EQ(copied.openCalls, owners.openCalls);
}

TEST(CopiedFigures, AnotherThreadCopiesWhatTheOwnerReads)
{
    CProfiler& profiler = CProfiler::GetInstance();
    profiler.Init("Test Build", 42);
    std::vector<Profile> owners;
    std::thread owner([&] {
        const auto pair = [&](const char* function, bool averaged, std::uint32_t limit) {
            profiler.Start(function, "Copied()", "", averaged, limit);
            profiler.Stop(function, "Copied()");
        };
        for (int call = 0; call < 3; ++call)
            pair("PerCall", false, 1);
        for (int call = 0; call < 3; ++call)
            pair("Averaged", true, 5);
        // Per call, then averaged: an averaged record of a window of 1.
        pair("ThenAveraged", false, 1);
        pair("ThenAveraged", false, 1);
        pair("ThenAveraged", true, 10);
        // Averaged, then per call.
        pair("ThenPerCall", true, 4);
        pair("ThenPerCall", false, 1);
        // A call still open around a closed one: it has a slot, and counts
        // as open.
        profiler.Start("Open", "Copied()", "", false, 1);
        pair("Open", false, 1);
        for (const CProfiler::THREAD_PROFILES& thread : profiler.ThreadProfiles()) {
            if (thread.threadId == GetCurrentThreadId())
                owners = thread.profiles;
        }
    });
    owner.join();

    std::vector<Profile> copied;
    for (const CProfiler::THREAD_PROFILES& thread : profiler.ThreadProfiles()) {
        if (thread.threadId != GetCurrentThreadId())
            copied = thread.profiles;
    }
    ASSERT_EQ(owners.size(), 5u);
    ASSERT_EQ(copied.size(), owners.size());
    for (std::size_t i = 0; i < owners.size(); ++i)
        ExpectSameFigures(copied[i], owners[i]);
    EXPECT_EQ(owners[4].callCount, 1u);
    EXPECT_EQ(owners[4].openCalls, 1u);
}

}  // namespace
