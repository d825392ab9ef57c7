#ifndef PROFILER_CAPTURED_RUN_H
#define PROFILER_CAPTURED_RUN_H

// Internal to the profiler: a run read back from a capture file, held in
// memory, walked as the live tables are, so that the writers make the same
// files from it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "profiler/run/RunModel.h"

namespace profiler::detail {

struct CapturedRecord {
    RecordFacts facts;
    // Kept calls in call order; starts has an entry for each (0 where a
    // section kept none) once any section kept them.
    std::vector<std::int64_t> ticks;
    std::vector<std::int64_t> starts;
    struct Block {
        std::uint64_t firstCall;
        std::size_t offset;   // into ticks
        std::size_t count;
        bool starts;
    };
    std::vector<Block> blocks;
};

class CCapturedRun final : public CRun {
public:
    RunFacts facts;
    std::vector<ThreadFacts> threads;
    std::vector<CapturedRecord> records;   // each thread's together, in thread order
    std::vector<CallTree> trees;
    std::vector<FrameSet> frameSets;

    const RunFacts& Facts() const override { return facts; }
    void Walk(CRunVisitor& visitor) const override;
    const std::vector<CallTree>& CallTrees() const override { return trees; }
    const std::vector<FrameSet>& FrameSets() const override { return frameSets; }
};

}  // namespace profiler::detail

#endif
