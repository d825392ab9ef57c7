#ifndef PROFILER_RUN_LIVE_RUN_H
#define PROFILER_RUN_LIVE_RUN_H

// Internal to the profiler: the run over the live thread tables as a run
// that is walked again and again, each walk a new snapshot (RunSnapshot.h)
// of every call that has ended by then. A reader that needs every output to
// hold the same calls takes one snapshot instead and reads that.

#include <memory>

#include "profiler/run/RunModel.h"
#include "profiler/run/RunSnapshot.h"

namespace profiler::detail {

class CThreadTable;

class CLiveRun final : public CRun {
public:
    // The run of every thread, or of onlyTable's thread alone.
    explicit CLiveRun(RunFacts facts, const CThreadTable* onlyTable = nullptr)
        : facts(std::move(facts)), onlyTable(onlyTable)
    {
    }

    const RunFacts& Facts() const override { return facts; }
    // A new snapshot, walked.
    void Walk(CRunVisitor& visitor) const override;
    // As the latest walk's snapshot has them, else a new one's.
    const std::vector<CallTree>& CallTrees() const override;
    const std::vector<FrameSet>& FrameSets() const override;

private:
    const CRunSnapshot& Latest() const;

    RunFacts facts;
    const CThreadTable* onlyTable;
    mutable std::unique_ptr<CRunSnapshot> latest;
};

}  // namespace profiler::detail

#endif
