#include "profiler/run/RunCopies.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace profiler::detail {

namespace {

class CCopyWriter final : public CRunVisitor {
public:
    void Thread(const ThreadFacts& thread) override
    {
        CProfiler::THREAD_PROFILES copy;
        copy.threadId = thread.id;
        copy.name = thread.title;
        copy.initThread = thread.initThread;
        threads.push_back(std::move(copy));
        firstRecords.push_back(recordsSoFar);
    }

    void Record(const ThreadFacts&, const RecordFacts& record, const CSampleSource& samples) override
    {
        if (placeOf.size() <= record.thread)
            placeOf.resize(record.thread + 1, kNone);
        placeOf[record.thread] = threads.size() - 1;
        ++recordsSoFar;
        CProfiler::FUNCTION_PROFILE copy;
        copy.function = record.function;
        copy.location = record.location;
        copy.notes = record.notes;
        copy.callCount = record.callCount;
        copy.sampleLimit = record.sampleLimit;
        copy.averaged = record.averaged;
        copy.totalTicks = record.totalTicks;
        copy.sampleCount = record.sampleCount;
        copy.minTicks = record.minTicks;
        copy.maxTicks = record.maxTicks;
        copy.ticks.reserve(static_cast<std::size_t>(record.slots));
        const std::uint64_t kept = samples.ForEach([&copy](const SampleSpan& span) {
            copy.ticks.insert(copy.ticks.end(), span.ticks, span.ticks + span.count);
        });
        // Open calls are neither kept nor lost, as the log counts them.
        copy.droppedSamples = CallsNotKept(record, kept);
        if (record.averaged && record.sampleLimit == 1) {
            // An averaged record of a window of 1 counts to one past it:
            // one that was timed per call first too (docs/using.md, a
            // region's kind), whose window is its first call, with that
            // call's ticks alone.
            copy.callCount = std::min<std::uint64_t>(copy.callCount, 2);
            if (copy.ticks.size() > 1)
                copy.ticks.resize(1);
        }
        copy.openCalls = record.openCalls;
        copy.coveredTicks = record.coveredTicks;
        copy.selfTicks = record.selfTicks;
        copy.accountedCalls = record.accountedCalls;
        threads.back().profiles.push_back(std::move(copy));
    }

    // The trees, each to its thread, once every record is copied.
    std::vector<CProfiler::THREAD_PROFILES> Take(const std::vector<CallTree>& trees)
    {
        for (const CallTree& tree : trees) {
            if (tree.thread >= placeOf.size() || placeOf[tree.thread] == kNone)
                continue;
            CProfiler::THREAD_PROFILES& thread = threads[placeOf[tree.thread]];
            const std::size_t first = firstRecords[placeOf[tree.thread]];
            thread.cutAtDepth = tree.cutAtDepth;
            thread.callTree.reserve(tree.nodes.size());
            for (const CallTreeNode& node : tree.nodes) {
                CProfiler::CALL_NODE copy;
                copy.profile = node.record - first;
                copy.parent = node.parent == CallTreeNode::kNoParent ? SIZE_MAX : node.parent;
                copy.depth = node.depth;
                copy.calls = node.calls;
                copy.totalTicks = node.totalTicks;
                copy.selfTicks = node.selfTicks;
                thread.callTree.push_back(copy);
            }
        }
        return std::move(threads);
    }

private:
    static constexpr std::size_t kNone = SIZE_MAX;
    std::vector<CProfiler::THREAD_PROFILES> threads;
    std::vector<std::size_t> firstRecords;   // each copied thread's first record, in walk order
    std::vector<std::size_t> placeOf;        // the run's thread index to its place in threads
    std::size_t recordsSoFar = 0;
};

}  // namespace

std::vector<CProfiler::THREAD_PROFILES> CopiesOf(const CRun& run)
{
    CCopyWriter writer;
    run.Walk(writer);
    return writer.Take(run.CallTrees());
}

}  // namespace profiler::detail
