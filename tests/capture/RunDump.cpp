/*
 * Flattens a run into one string. DumpRun writes the run's facts, then has the run walk its
 * threads and records through CDumper, which appends to the same text, and last adds the call
 * trees and frame sets. Lines keep the order in which the run hands things out, so the same facts
 * in another order give another dump.
 */
#include "RunDump.h"

#include <cstdio>

using namespace profiler::detail;

namespace {

// Callers cast unsigned counts to long long, so one past the signed range prints as negative.
std::string Number(long long value)
{
    return std::to_string(value);
}

class CDumper final : public CRunVisitor {
public:
    std::string text;

    void Thread(const ThreadFacts& thread) override
    {
        text += "thread " + Number(thread.id) + " [" + thread.name + "] [" + thread.title + "] " +
                (thread.initThread ? "init" : "other") + "\n";
    }
    void Record(const ThreadFacts&, const RecordFacts& r, const CSampleSource& samples) override
    {
        char sum[64];
        // Seventeen significant digits tell any two different doubles apart, so sums that differ
        // only in the last bit still give different text. The longest result is about 24
        // characters, well within the buffer.
        std::snprintf(sum, sizeof sum, "%.17g", r.sumSquares);
        text += "record " + Number(static_cast<long long>(r.thread)) + " [" + r.function + "] [" + r.location +
                "] [" + r.notes + "] " + (r.averaged ? "averaged" : "per-call") + " calls " +
                Number(static_cast<long long>(r.callCount)) + " limit " + Number(r.sampleLimit) + " slots " +
                Number(static_cast<long long>(r.slots)) + " last " + Number(r.lastTicks) + " total " +
                Number(r.totalTicks) + " samples " + Number(static_cast<long long>(r.sampleCount)) + " min " +
                Number(r.minTicks) + " max " + Number(r.maxTicks) + " mark " + Number(r.markStart) + "/" +
                Number(r.markTicks) + " squares " + sum + " open " + Number(static_cast<long long>(r.openCalls)) +
                " covered " + Number(r.coveredTicks) + " self " + Number(r.selfTicks) + " accounted " +
                Number(static_cast<long long>(r.accountedCalls)) + "\n";
        // The count that ForEach returns gets a line of its own below, so it is compared as well
        // as the calls themselves.
        const std::uint64_t handed = samples.ForEach([this](const SampleSpan& span) {
            for (std::size_t i = 0; i < span.count; ++i) {
                // A span numbers its calls on from firstCall: with firstCall 4 and count 3 the
                // lines are calls 4, 5 and 6. A span without starts leaves out the "at" part.
                text += "  call " + Number(static_cast<long long>(span.firstCall + i)) + " " + Number(span.ticks[i]) +
                        (span.starts != nullptr ? " at " + Number(span.starts[i]) : std::string()) + "\n";
            }
        });
        text += "  handed " + Number(static_cast<long long>(handed)) + "\n";
    }
};

}  // namespace

std::string DumpRun(const CRun& run)
{
    const RunFacts& facts = run.Facts();
    CDumper dumper;
    // This assigns where the later lines append, so it has to come before Walk.
    dumper.text = "run [" + facts.buildInfo + "] [" + facts.clock + "] " + Number(facts.frequency) + " " +
                  Number(facts.initTicks) + " " + Number(facts.endTicks) + " " + Number(facts.processId) + " [" +
                  facts.date + "] budget " + std::to_string(facts.traceBudget) + " label [" + facts.runLabel +
                  "] id [" + facts.runId + "]\n";
    run.Walk(dumper);
    for (const CallTree& tree : run.CallTrees()) {
        dumper.text += "tree " + Number(static_cast<long long>(tree.thread)) + " cut " + Number(tree.cutAtDepth) + "\n";
        for (const CallTreeNode& node : tree.nodes) {
            dumper.text += "  node " + Number(static_cast<long long>(node.record)) + " parent " +
                           (node.parent == CallTreeNode::kNoParent ? std::string("none") : Number(static_cast<long long>(node.parent))) +
                           " calls " + Number(static_cast<long long>(node.calls)) + " total " + Number(node.totalTicks) +
                           " self " + Number(node.selfTicks) + " depth " + Number(node.depth) + "\n";
        }
    }
    for (const FrameSet& set : run.FrameSets()) {
        // Both sizes are written because the loop below stops at the shorter: 5 starts and 4 ticks
        // give "kept 5/4" and four frame lines.
        dumper.text += "frames [" + set.name + "] budget " + Number(set.budgetTicks) + " lost " +
                       Number(static_cast<long long>(set.lostFrames)) + " kept " +
                       Number(static_cast<long long>(set.starts.size())) + "/" +
                       Number(static_cast<long long>(set.ticks.size())) + "\n";
        for (std::size_t i = 0; i < set.starts.size() && i < set.ticks.size(); ++i)
            dumper.text += "  frame " + Number(static_cast<long long>(i)) + " at " + Number(set.starts[i]) + " " +
                           Number(set.ticks[i]) + "\n";
    }
    return dumper.text;
}
