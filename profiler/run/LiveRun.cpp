#include "profiler/run/LiveRun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "profiler/timing/FrameMarks.h"
#include "profiler/timing/RecordRef.h"
#include "profiler/timing/RecordWalk.h"

namespace profiler::detail {

namespace {

// A record's kept calls, read from its store in spans of consecutive calls
// that share whether their starts were kept.
class CRecordSamples final : public CSampleSource {
public:
    CRecordSamples(CRecordRef record, std::uint64_t slots) : record(record), slots(slots) {}

    std::uint64_t ForEachSpan(void (*visit)(void* context, const SampleSpan& span), void* context) const override
    {
        constexpr std::size_t kSpan = 256;
        std::int64_t ticks[kSpan];
        std::int64_t starts[kSpan];
        std::uint64_t first = 0;
        std::size_t count = 0;
        bool withStarts = false;
        std::uint64_t handed = 0;
        const auto handOver = [&]() {
            if (count == 0)
                return;
            const SampleSpan span{first, count, ticks, withStarts ? starts : nullptr};
            visit(context, span);
            handed += count;
            count = 0;
        };
        record.ForEachSample(slots, [&](std::uint64_t call, std::int64_t callTicks, std::int64_t start,
                                        bool hasStart) {
            if (count != 0 && (count == kSpan || call != first + count || hasStart != withStarts))
                handOver();
            if (count == 0) {
                first = call;
                withStarts = hasStart;
            }
            ticks[count] = callTicks;
            starts[count] = start;
            ++count;
        });
        handOver();
        return handed;
    }

private:
    CRecordRef record;
    std::uint64_t slots;
};

RecordFacts FactsOf(std::size_t thread, CRecordRef record, const RecordFigures& figures, const SelfFigures& self)
{
    RecordFacts facts;
    facts.thread = thread;
    facts.function = record.Function();
    facts.location = record.Location();
    facts.notes = record.Notes();
    facts.averaged = figures.averaged;
    facts.callCount = figures.callCount;
    facts.sampleLimit = figures.sampleLimit;
    facts.slots = figures.slots;
    facts.lastTicks = figures.lastTicks;
    facts.totalTicks = figures.totalTicks;
    facts.sampleCount = figures.sampleCount;
    facts.minTicks = figures.minTicks;
    facts.maxTicks = figures.maxTicks;
    facts.markStart = figures.markStart;
    facts.markTicks = figures.markTicks;
    facts.sumSquares = figures.sumSquares;
    facts.openCalls = figures.openCalls;
    facts.coveredTicks = self.coveredTicks;
    facts.selfTicks = self.selfTicks;
    facts.accountedCalls = self.accountedCalls;
    return facts;
}

// Hands the walk over the tables on as the run's walk (to no visitor: the
// trees alone), keeping each thread's tree as read with its records. A
// tree names records by their place in the walk, known once the thread's
// records have been walked. At many records the trees are as large as the
// rows a writer keeps: each is copied once, into its final place, with what
// the thread's reading held let go first.
class CWalkAdapter {
public:
    CWalkAdapter(CRunVisitor* visitor, std::vector<CallTree>& trees, const CThreadTable* onlyTable)
        : visitor(visitor), trees(trees), onlyTable(onlyTable)
    {
    }

    bool Done() const { return visitor != nullptr && visitor->Done(); }
    void Thread(const ThreadInWalk& walked)
    {
        KeepTree();
        skipping = onlyTable != nullptr && &walked.table != onlyTable;
        if (skipping)
            return;
        thread.id = walked.table.threadId;
        thread.name = walked.table.Name();
        thread.title = walked.title;
        thread.initThread = walked.initThread;
        threadIndex = walked.index;
        cutAtDepth = walked.table.calls.CutAtDepth();
        reading = walked.table.calls.Read(walked.byOwner);
        if (visitor != nullptr)
            visitor->Thread(thread);
    }
    void Record(const ThreadInWalk& walked, CRecordRef record, const RecordFigures& figures)
    {
        if (skipping)
            return;
        indexOf.emplace_back(record.Key(), recordsSoFar++);
        if (visitor == nullptr)
            return;
        const CRecordSamples samples(record, figures.slots);
        const SelfFigures self = walked.table.calls.SelfOf(record, reading, walked.byOwner);
        visitor->Record(thread, FactsOf(walked.index, record, figures, self), samples);
    }
    // The last thread's tree, once the walk is over. A node of a record the
    // walk did not come to (made after it counted the table's records) is
    // left out, with the nodes under it.
    void KeepTree()
    {
        std::unordered_map<const void*, SelfFigures>().swap(reading.nodeSums);
        std::vector<CallNodeFigures> read;
        read.swap(reading.tree);
        std::sort(indexOf.begin(), indexOf.end());
        std::vector<std::pair<const void*, std::size_t>> byRecord;
        byRecord.swap(indexOf);
        if (read.empty())
            return;
        constexpr std::uint32_t kNone = 0xFFFFFFFFu;
        std::vector<std::uint32_t> kept(read.size(), kNone);   // where each node went
        CallTree tree;
        tree.thread = threadIndex;
        tree.cutAtDepth = cutAtDepth;
        tree.nodes.reserve(read.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            const CallNodeFigures& node = read[i];
            const auto found = std::lower_bound(byRecord.begin(), byRecord.end(),
                                                std::make_pair(node.record, std::size_t{0}));
            // Preorder: a parent comes first, so a child of a node left out finds it left out.
            if (found == byRecord.end() || found->first != node.record ||
                (node.parent != kNone && kept[node.parent] == kNone))
                continue;
            kept[i] = static_cast<std::uint32_t>(tree.nodes.size());
            CallTreeNode copy;
            copy.record = found->second;
            copy.parent = node.parent == kNone ? CallTreeNode::kNoParent : kept[node.parent];
            copy.calls = node.calls;
            copy.totalTicks = node.totalTicks;
            copy.selfTicks = node.selfTicks;
            copy.depth = node.depth;
            tree.nodes.push_back(copy);
        }
        if (!tree.nodes.empty())
            trees.push_back(std::move(tree));
    }

private:
    CRunVisitor* visitor;
    std::vector<CallTree>& trees;
    const CThreadTable* onlyTable;
    bool skipping = false;   // a thread other than onlyTable's
    std::size_t recordsSoFar = 0;
    ThreadFacts thread;
    std::size_t threadIndex = 0;
    std::uint32_t cutAtDepth = 0;
    CThreadCalls::Reading reading;
    // The thread's records by CRecordRef::Key, sorted once walked.
    std::vector<std::pair<const void*, std::size_t>> indexOf;
};

}  // namespace

void CLiveRun::Walk(CRunVisitor& visitor) const
{
    // The trees of an earlier walk go first: they name that walk's records,
    // and two sets of them at once would double what the trees cost.
    std::vector<CallTree>().swap(trees);
    treesRead = false;
    std::vector<CallTree> read;
    CWalkAdapter adapter(&visitor, read, onlyTable);
    WalkRecords(adapter);
    adapter.KeepTree();
    if (!visitor.Done()) {
        trees = std::move(read);
        treesRead = true;
    }
}

const std::vector<CallTree>& CLiveRun::CallTrees() const
{
    if (!treesRead) {
        CWalkAdapter adapter(nullptr, trees, onlyTable);
        WalkRecords(adapter);
        adapter.KeepTree();
        treesRead = true;
    }
    return trees;
}

// Frame i lasts from mark i to mark i + 1: a set of one mark has no frame.
// Marks past the memory budget were lost with the frames they end.
const std::vector<FrameSet>& CLiveRun::FrameSets() const
{
    if (framesRead)
        return frameSets;
    framesRead = true;
    try {
        const double budget = std::round(FrameBudgetMilliseconds() * static_cast<double>(facts.frequency) / 1000.0);
        for (FrameMarksCopy& marks : CopyFrameMarks()) {
            FrameSet set;
            set.name = std::move(marks.name);
            set.budgetTicks = budget >= 9.2e18 ? INT64_MAX : budget <= 0 ? 0 : static_cast<std::int64_t>(budget);
            const std::size_t frames = marks.readings.empty() ? 0 : marks.readings.size() - 1;
            set.starts.assign(marks.readings.begin(), marks.readings.begin() + static_cast<std::ptrdiff_t>(frames));
            set.ticks.resize(frames);
            for (std::size_t i = 0; i < frames; ++i)
                set.ticks[i] = marks.readings[i + 1] - marks.readings[i];
            set.lostFrames = marks.readings.empty() && marks.lostMarks > 0 ? marks.lostMarks - 1 : marks.lostMarks;
            frameSets.push_back(std::move(set));
        }
    } catch (const std::bad_alloc&) {
        // No memory at Shutdown for the copies: the files say nothing of frames.
        std::vector<FrameSet>().swap(frameSets);
    }
    return frameSets;
}

}  // namespace profiler::detail
