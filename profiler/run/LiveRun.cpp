#include "profiler/run/LiveRun.h"

#include <cstdint>

namespace profiler::detail {

namespace {

// Every call that has ended as the walk reads it.
RunFacts EveryEndedCall(RunFacts facts)
{
    facts.endTicks = INT64_MAX;
    return facts;
}

}  // namespace

void CLiveRun::Walk(CRunVisitor& visitor) const
{
    // The snapshot before goes first: two at once would double what the trees cost.
    latest.reset();
    latest = TakeRunSnapshot(EveryEndedCall(facts), onlyTable);
    latest->Walk(visitor);
}

const CRunSnapshot& CLiveRun::Latest() const
{
    if (latest == nullptr)
        latest = TakeRunSnapshot(EveryEndedCall(facts), onlyTable);
    return *latest;
}

const std::vector<CallTree>& CLiveRun::CallTrees() const
{
    return Latest().CallTrees();
}

const std::vector<FrameSet>& CLiveRun::FrameSets() const
{
    return Latest().FrameSets();
}

}  // namespace profiler::detail
