// The thread's one list of open calls against a plain model: a long random
// run of Starts and Stops, by labels and at scope sites, per call and
// averaged, nested, recursive, overlapping, deeper than the call tree goes,
// and Stops with no call open, at scripted readings. The model keeps each
// record's own stack of open calls; a Stop closes the record's innermost.
// What the owner reads and what another thread copies must both be the
// model's, with a memory budget so small that blocks spill while calls are
// open in them.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "profiler/Profiler.h"
#include "support/ProfilerSession.h"

namespace {

constexpr std::uint32_t kWindow = 40;   // the averaged record's sample limit

struct OpenInModel {
    std::uint64_t number;
    std::int64_t start;
};

struct RecordModel {
    std::string function;
    bool averaged = false;
    std::uint64_t counted = 0;               // the record's call numbers given so far
    std::vector<OpenInModel> open;           // innermost last
    std::vector<std::int64_t> ticks;         // per call: by call number - 1, -1 while open
    std::vector<std::int64_t> samples;       // averaged: the samples added
    std::uint64_t closed = 0;
    std::int64_t covered = 0;
};

// The model's figures beside a copy of the record.
void ExpectModel(const RecordModel& model, const CProfiler::FUNCTION_PROFILE& copy)
{
    SCOPED_TRACE(model.function);
    EXPECT_EQ(copy.accountedCalls, model.closed);
    EXPECT_EQ(copy.coveredTicks, model.covered);
    if (!model.averaged) {
        std::vector<std::int64_t> closedTicks;
        for (const std::int64_t ticks : model.ticks) {
            if (ticks >= 0)
                closedTicks.push_back(ticks);
        }
        EXPECT_EQ(copy.callCount, closedTicks.size());
        EXPECT_EQ(copy.openCalls, model.open.size());
        EXPECT_EQ(copy.ticks, closedTicks);
        EXPECT_EQ(copy.droppedSamples, 0u);
        return;
    }
    std::uint64_t openInWindow = 0;
    for (const OpenInModel& call : model.open)
        openInWindow += call.number <= kWindow ? 1 : 0;
    EXPECT_EQ(copy.openCalls, openInWindow);
    std::int64_t total = 0;
    for (const std::int64_t sample : model.samples)
        total += sample;
    EXPECT_EQ(copy.sampleCount, model.samples.size());
    EXPECT_EQ(copy.totalTicks, total);
    if (!model.samples.empty()) {
        EXPECT_EQ(copy.minTicks, *std::min_element(model.samples.begin(), model.samples.end()));
        EXPECT_EQ(copy.maxTicks, *std::max_element(model.samples.begin(), model.samples.end()));
    }
}

const CProfiler::THREAD_PROFILES* ThreadOf(const std::vector<CProfiler::THREAD_PROFILES>& threads,
                                           std::uint32_t id)
{
    for (const CProfiler::THREAD_PROFILES& thread : threads) {
        if (thread.threadId == id)
            return &thread;
    }
    return nullptr;
}

void ExpectThread(const std::vector<RecordModel>& models, const CProfiler::THREAD_PROFILES* thread)
{
    ASSERT_NE(thread, nullptr);
    for (const RecordModel& model : models) {
        const CProfiler::FUNCTION_PROFILE* found = nullptr;
        for (const CProfiler::FUNCTION_PROFILE& profile : thread->profiles) {
            if (profile.function == model.function)
                found = &profile;
        }
        if (model.counted == 0) {
            EXPECT_EQ(found, nullptr) << model.function;
            continue;
        }
        ASSERT_NE(found, nullptr) << model.function;
        ExpectModel(model, *found);
    }
}

}  // namespace

TEST(OpenCallList, ARandomRunOfStartsAndStopsKeepsWhatAPlainModelKeeps)
{
    CProfiler& profiler = StartProfiler(PROFILE_OUTPUT_LOG, 1000, "Oracle");
    // A few blocks' worth: blocks spill while calls are open in later ones.
    profiler.SetMemoryBudget(4096);

    std::vector<RecordModel> models(5);
    for (std::size_t i = 0; i < models.size(); ++i) {
        models[i].function = "R" + std::to_string(i);
        models[i].averaged = i == 4;
    }
    static profiler::detail::CallSite sites[5];

    std::mt19937 random(20261222);
    std::int64_t reading = 1000;
    std::size_t depth = 0;
    std::size_t deepest = 0;
    CProfiler::OpenRegion regionOf[5];   // a region names only its record

    for (int round = 0; round < 8; ++round) {
        for (int step = 0; step < 2500; ++step) {
            reading += 1 + static_cast<std::int64_t>(random() % 50);
            const std::size_t index = random() % models.size();
            RecordModel& model = models[index];
            const bool atSite = random() % 2 == 0;
            // Every fourth round runs deep, past the call tree's 64 levels.
            const bool deep = round % 4 == 3;
            const unsigned startChance = depth > (deep ? 90u : 12u) ? 30u : (deep ? 70u : 52u);
            scripted_counter::Queue({reading});
            if (random() % 100 < startChance) {
                if (atSite)
                    regionOf[index] =
                        profiler.StartAt(sites[index], model.function, "Oracle()", "", model.averaged, kWindow);
                else
                    profiler.Start(model.function, "Oracle()", "", model.averaged, kWindow);
                if (!model.averaged || model.counted < kWindow + 1)
                    ++model.counted;
                if (!model.averaged)
                    model.ticks.push_back(-1);
                model.open.push_back(OpenInModel{model.counted, reading});
                deepest = std::max(deepest, ++depth);
                continue;
            }
            if (atSite && regionOf[index].table != nullptr)
                profiler.StopAt(regionOf[index]);
            else
                profiler.Stop(model.function, "Oracle()");
            if (model.open.empty())
                continue;   // a Stop with no open call changes nothing
            const OpenInModel call = model.open.back();
            model.open.pop_back();
            --depth;
            const std::int64_t elapsed = reading - call.start;
            ++model.closed;
            if (model.open.empty())
                model.covered += elapsed;
            if (!model.averaged)
                model.ticks[call.number - 1] = elapsed;
            else if (call.number < kWindow)
                model.samples.push_back(elapsed);
        }
        SCOPED_TRACE("round " + std::to_string(round));
        const std::uint32_t owner = GetCurrentThreadId();
        {
            SCOPED_TRACE("read by the owner");
            ExpectThread(models, ThreadOf(profiler.ThreadProfiles(), owner));
        }
        std::vector<CProfiler::THREAD_PROFILES> copied;
        std::thread([&] { copied = profiler.ThreadProfiles(); }).join();
        {
            SCOPED_TRACE("copied by another thread");
            ExpectThread(models, ThreadOf(copied, owner));
        }
    }
    // The run went past the tree's depth, and each per-call record's
    // thousands of calls went through blocks that spilled.
    EXPECT_GT(deepest, 64u);
    EXPECT_EQ(ThreadOf(profiler.ThreadProfiles(), GetCurrentThreadId())->cutAtDepth, 64u);
    EXPECT_GT(models[0].ticks.size(), 1000u);
}
