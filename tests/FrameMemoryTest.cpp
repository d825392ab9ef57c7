// The frames' breakdown holds no more as a frame's regions grow: it keeps a
// frame's largest regions, the count of the others and a window of the
// calls at a time, so twice the regions a frame takes about the same peak of
// operator new. Before, every frame's regions and every call were held at
// once, and the peak grew with frames times regions.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "profiler/output/FrameRegions.h"
#include "support/MemoryRun.h"

namespace {

// Each block carries its size before it, so that what is held is known.
constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(std::size_t) ? alignof(std::max_align_t)
                                                                                : sizeof(std::size_t);
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

}  // namespace

void* operator new(std::size_t bytes)
{
    void* block = std::malloc(bytes + kHeader);
    if (block == nullptr)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = bytes;
    const std::size_t now = held.fetch_add(bytes) + bytes;
    std::size_t most = peak.load();
    while (now > most && !peak.compare_exchange_weak(most, now)) {
    }
    return static_cast<char*>(block) + kHeader;
}
void operator delete(void* block) noexcept
{
    if (block == nullptr)
        return;
    char* start = static_cast<char*>(block) - kHeader;
    held.fetch_sub(*reinterpret_cast<std::size_t*>(start));
    std::free(start);
}
void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

namespace {

using profiler::detail::BreakDownFrames;
using profiler::detail::FrameBreakdown;
using profiler::detail::FrameSet;

constexpr std::size_t kFrames = 100000;
constexpr std::int64_t kFrameTicks = 100;

// kFrames frames of kFrameTicks, each with one call of every region, of
// 1 to 3 ticks, one after the other.
memory_run::CMemoryRun ManyFrames(std::size_t regions)
{
    std::vector<memory_run::Record> records;
    for (std::size_t region = 0; region < regions; ++region) {
        std::vector<memory_run::KeptCall> calls;
        calls.reserve(kFrames);
        for (std::size_t frame = 0; frame < kFrames; ++frame) {
            const std::int64_t start = static_cast<std::int64_t>(frame) * kFrameTicks + static_cast<std::int64_t>(region) * 2;
            calls.push_back({frame, 1 + static_cast<std::int64_t>((frame + region) % 2), start});
        }
        records.push_back(memory_run::PerCall(0, "Region", std::move(calls)));
    }
    memory_run::CMemoryRun run =
        memory_run::OneThreadRun("Frames", static_cast<std::int64_t>(kFrames) * kFrameTicks, std::move(records));
    FrameSet set;
    set.name = "Frame";
    set.budgetTicks = kFrameTicks;
    for (std::size_t frame = 0; frame < kFrames; ++frame) {
        set.starts.push_back(static_cast<std::int64_t>(frame) * kFrameTicks);
        set.ticks.push_back(kFrameTicks);
    }
    run.SetFrameSets({set});
    return run;
}

// The most operator new held beyond what it held before, while the
// breakdown of the run's frames was made and kept.
std::size_t BreakdownPeak(std::size_t regions)
{
    const memory_run::CMemoryRun run = ManyFrames(regions);
    const std::size_t before = held.load();
    peak.store(before);
    const FrameBreakdown breakdown = BreakDownFrames(run, run.FrameSets().front());
    EXPECT_EQ(breakdown.FrameCount(), kFrames);
    EXPECT_EQ(breakdown.RegionCount(kFrames - 1), regions);
    return peak.load() - before;
}

TEST(FrameMemory, TwiceTheRegionsAFrameTakeAboutTheSamePeak)
{
    // 2,000,000 calls against 4,000,000: the breakdown of 40 regions a
    // frame held about twice that of 20 before.
    const std::size_t twenty = BreakdownPeak(20);
    const std::size_t forty = BreakdownPeak(40);
    EXPECT_LT(static_cast<double>(forty), 1.25 * static_cast<double>(twenty))
        << "peak " << twenty << " bytes at 20 regions a frame, " << forty << " at 40";
}

}  // namespace
