#ifndef PROFILER_RUN_LIVE_RUN_H
#define PROFILER_RUN_LIVE_RUN_H

// Internal to the profiler: the run as the writers read it (output/RunModel.h),
// over the live thread tables. Each walk reads every table with its lock held,
// so what a writer is handed is whole; the samples are read in place.

#include "profiler/run/RunModel.h"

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
    void Walk(CRunVisitor& visitor) const override;
    // As read with the records by the latest whole walk, else read now.
    const std::vector<CallTree>& CallTrees() const override;
    // Every set's frames as marked up to the first call, with the budget in
    // the run's ticks.
    const std::vector<FrameSet>& FrameSets() const override;

private:
    RunFacts facts;
    const CThreadTable* onlyTable;
    mutable bool treesRead = false;
    mutable std::vector<CallTree> trees;
    mutable bool framesRead = false;
    mutable std::vector<FrameSet> frameSets;
};

}  // namespace profiler::detail

#endif
