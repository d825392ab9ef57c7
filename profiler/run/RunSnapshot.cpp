#include "profiler/run/RunSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "profiler/clock/Counter.h"
#include "profiler/timing/FrameMarks.h"
#include "profiler/timing/RecordWalk.h"
#include "profiler/timing/SampleStore.h"

namespace profiler::detail {

namespace {

// Whether a call that started at start and took ticks ended after moment;
// defined for any readings (a start past the moment ends after it).
bool EndsAfter(std::int64_t start, std::int64_t ticks, std::int64_t moment)
{
    if (start > moment)
        return true;
    if (ticks <= 0)
        return false;
    return static_cast<std::uint64_t>(moment) - static_cast<std::uint64_t>(start) < static_cast<std::uint64_t>(ticks);
}

// A record's kept calls below the walk's count, read in place, in spans of
// consecutive calls that share whether their starts were kept; the slots
// the walk left out and the calls that ended after the moment are skipped.
class CSnapshotSamples final : public CSampleSource {
public:
    CSnapshotSamples(const CRunSnapshot::Record& record, const CRunSnapshot::SlotRange* leftOut,
                     std::int64_t moment)
        : record(record), leftOut(leftOut), moment(moment)
    {
    }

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
        const CRunSnapshot::SlotRange* range = leftOut;
        const CRunSnapshot::SlotRange* const rangesEnd = leftOut + record.leftOutCount;
        record.record.ForEachSample(record.figures.slots, [&](std::uint64_t call, std::int64_t callTicks,
                                                              std::int64_t start, bool hasStart) {
            while (range != rangesEnd && range->to <= call)
                ++range;
            if (range != rangesEnd && range->from <= call)
                return;
            if (hasStart && EndsAfter(start, callTicks, moment))
                return;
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
    const CRunSnapshot::Record& record;
    const CRunSnapshot::SlotRange* leftOut;
    std::int64_t moment;
};

RecordFacts FactsOf(const CRunSnapshot::Record& snapshot)
{
    const RecordFigures& figures = snapshot.figures;
    RecordFacts facts;
    facts.thread = snapshot.thread;
    facts.function = snapshot.record.Function();
    facts.location = snapshot.record.Location();
    facts.notes = snapshot.record.Notes();
    facts.averaged = figures.averaged;
    facts.callCount = figures.callCount;
    facts.sampleLimit = figures.sampleLimit;
    facts.slots = figures.slots;
    facts.lastTicks = figures.averaged ? figures.lastTicks : 0;   // an averaged record's alone
    facts.totalTicks = figures.totalTicks;
    facts.sampleCount = figures.sampleCount;
    facts.minTicks = figures.minTicks;
    facts.maxTicks = figures.maxTicks;
    facts.markStart = figures.markStart;
    facts.markTicks = figures.markTicks;
    facts.sumSquares = figures.sumSquares;
    facts.openCalls = figures.openCalls;
    facts.coveredTicks = snapshot.self.coveredTicks;
    facts.selfTicks = snapshot.self.selfTicks;
    facts.accountedCalls = snapshot.self.accountedCalls;
    return facts;
}

}  // namespace

// The one walk: each thread's facts and tree, each record's figures, and for
// a per-call record whose calls may still close (another thread's, or one
// with a call open), one pass over its slots that finds the calls of the
// moment. A tree names records by their place in the walk, known once the
// thread's records have been walked; each is copied once, into its final
// place, with what the thread's reading held let go first.
class CSnapshotWalk {
public:
    CSnapshotWalk(CRunSnapshot& snapshot, const CThreadTable* onlyTable, std::uint64_t compactionsBefore)
        : snapshot(snapshot), onlyTable(onlyTable), cutStarts(StartTicksKept()), compactionsBefore(compactionsBefore)
    {
    }

    bool Done() const { return false; }

    void Thread(const ThreadInWalk& walked)
    {
        KeepTree();
        skipping = onlyTable != nullptr && &walked.table != onlyTable;
        if (skipping)
            return;
        snapshot.pins.emplace_back(walked.table);
        ThreadFacts thread;
        thread.id = walked.table.threadId;
        thread.name = walked.table.Name();
        thread.title = walked.title;
        thread.initThread = walked.initThread;
        threadIndex = walked.index;
        snapshotThread = snapshot.threads.size();
        snapshot.threads.push_back(std::move(thread));
        cutAtDepth = walked.table.calls.CutAtDepth();
        {
            std::lock_guard<std::mutex> hold(walked.table.lock);
            compactedAs = walked.table.CompactedAs();
        }
        reading = walked.table.calls.Read(walked.byOwner);
    }

    void Record(const ThreadInWalk& walked, CRecordRef record, const RecordFigures& figures)
    {
        if (skipping)
            return;
        indexOf.emplace_back(record.Key(), snapshot.records.size());
        CRunSnapshot::Record kept;
        kept.record = record;
        kept.figures = figures;
        kept.self = walked.table.calls.SelfOf(record, reading, walked.byOwner);
        kept.thread = threadIndex;
        kept.threadPlace = snapshotThread;
        kept.firstLeftOut = snapshot.leftOut.size();
        // The owner's own calls cannot close while it takes the snapshot;
        // another thread's may, open or not, and a thread that ended after
        // the moment may have ended calls after it too.
        const bool mayClose = record.Live() != nullptr ? !walked.byOwner || figures.openCalls > 0
                                                       : compactedAs > compactionsBefore;
        if (!figures.averaged && figures.slots > 0 && mayClose && (figures.openCalls > 0 || cutStarts))
            FindCallsOfTheMoment(kept);
        snapshot.records.push_back(kept);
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
            snapshot.trees.push_back(std::move(tree));
    }

private:
    // The slots open as the pass reads them (and those not kept) are left
    // out of every later read, so a call that closes later stays out; the
    // closed calls that ended after the moment are left out by their start.
    // What remains is the record's count; the rest counts as open.
    void FindCallsOfTheMoment(CRunSnapshot::Record& kept)
    {
        const std::uint64_t slots = kept.figures.slots;
        const std::int64_t moment = snapshot.facts.endTicks;
        std::uint64_t next = 0;
        std::uint64_t ofTheMoment = 0;
        const auto leaveOut = [&](std::uint64_t from, std::uint64_t to) {
            if (from < to)
                snapshot.leftOut.push_back({from, to});
        };
        const std::uint64_t notKept = kept.record.ForEachSample(
            slots, [&](std::uint64_t call, std::int64_t ticks, std::int64_t start, bool hasStart) {
                leaveOut(next, call);
                next = call + 1;
                if (!(hasStart && EndsAfter(start, ticks, moment)))
                    ++ofTheMoment;
            });
        leaveOut(next, slots);
        kept.leftOutCount = snapshot.leftOut.size() - kept.firstLeftOut;
        // Calls not kept (no memory, no spill file) count as closed, as ever.
        // Every call is closed or open still: those opened since the owner's
        // latest Stop lie past the slots and stay open.
        const std::uint64_t calls = kept.figures.callCount + kept.figures.openCalls;
        const std::uint64_t closed = std::min(calls, ofTheMoment + notKept);
        kept.figures.callCount = closed;
        kept.figures.openCalls = static_cast<std::uint32_t>(std::min<std::uint64_t>(calls - closed, UINT32_MAX));
    }

    CRunSnapshot& snapshot;
    const CThreadTable* onlyTable;
    const bool cutStarts;    // starts are kept: a closed call may have ended after the moment
    const std::uint64_t compactionsBefore;   // tables compacted by the moment
    std::uint64_t compactedAs = 0;           // the thread's table's, as walked
    bool skipping = false;   // a thread other than onlyTable's
    std::size_t threadIndex = 0;
    std::size_t snapshotThread = 0;
    std::uint32_t cutAtDepth = 0;
    CThreadCalls::Reading reading;
    // The thread's records by CRecordRef::Key, with their place in the walk.
    std::vector<std::pair<const void*, std::size_t>> indexOf;
};

std::unique_ptr<CRunSnapshot> TakeRunSnapshot(RunFacts facts, const CThreadTable* onlyTable)
{
    return TakeRunSnapshotAt(std::move(facts), onlyTable, CThreadTable::CompactionsSoFar());
}

std::unique_ptr<CRunSnapshot> TakeRunSnapshotNow(RunFacts facts)
{
    // The compactions first: every table compacted by then had ended its
    // calls before the moment.
    const std::uint64_t compactions = CThreadTable::CompactionsSoFar();
    facts.endTicks = ReadCounter();
    return TakeRunSnapshotAt(std::move(facts), nullptr, compactions);
}

std::unique_ptr<CRunSnapshot> TakeRunSnapshotAt(RunFacts facts, const CThreadTable* onlyTable,
                                                std::uint64_t compactionsBefore)
{
    std::unique_ptr<CRunSnapshot> snapshot(new CRunSnapshot());
    snapshot->facts = std::move(facts);
    CSnapshotWalk walk(*snapshot, onlyTable, compactionsBefore);
    WalkRecords(walk);
    walk.KeepTree();
    snapshot->records.shrink_to_fit();
    snapshot->leftOut.shrink_to_fit();

    // Frame i lasts from mark i to mark i + 1: a set of one mark has no
    // frame, and a frame that ended after the moment is left out. Marks
    // past the memory budget were lost with the frames they end.
    try {
        const std::int64_t moment = snapshot->facts.endTicks;
        const double budget =
            std::round(FrameBudgetMilliseconds() * static_cast<double>(snapshot->facts.frequency) / 1000.0);
        for (FrameMarksCopy& marks : CopyFrameMarks()) {
            FrameSet set;
            set.name = std::move(marks.name);
            set.budgetTicks = budget >= 9.2e18 ? INT64_MAX : budget <= 0 ? 0 : static_cast<std::int64_t>(budget);
            std::size_t frames = marks.readings.empty() ? 0 : marks.readings.size() - 1;
            while (frames > 0 && marks.readings[frames] > moment)
                --frames;
            // Each lost mark ends a lost frame, but the first mark of a set
            // with none kept only starts one.
            set.lostFrames = marks.readings.empty() && marks.lostMarks > 0 ? marks.lostMarks - 1 : marks.lostMarks;
            // The readings become the starts in place: a set of many frames
            // is held twice at most, never three times.
            set.ticks.resize(frames);
            for (std::size_t i = 0; i < frames; ++i)
                set.ticks[i] = marks.readings[i + 1] - marks.readings[i];
            marks.readings.resize(frames);
            set.starts = std::move(marks.readings);
            snapshot->frameSets.push_back(std::move(set));
        }
    } catch (const std::bad_alloc&) {
        // No memory for the copies: each output that reads the frames tells
        // of its file (FrameSets throws), none leaves them out unsaid.
        std::vector<FrameSet>().swap(snapshot->frameSets);
        snapshot->framesLost = true;
    }
    return snapshot;
}

void CRunSnapshot::Walk(CRunVisitor& visitor) const
{
    std::size_t at = 0;
    for (std::size_t thread = 0; thread < threads.size(); ++thread) {
        if (visitor.Done())
            return;
        visitor.Thread(threads[thread]);
        for (; at < records.size() && records[at].threadPlace == thread; ++at) {
            if (visitor.Done())
                return;
            const Record& record = records[at];
            const CSnapshotSamples samples(record, leftOut.data() + record.firstLeftOut, facts.endTicks);
            visitor.Record(threads[thread], FactsOf(record), samples);
        }
    }
}

}  // namespace profiler::detail
