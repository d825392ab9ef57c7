#include "profiler/timing/ThreadCalls.h"

#include <algorithm>
#include <new>

namespace profiler::detail {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The owner reads its own figures as they are.
template <typename Read>
void ReadUnderSequence(const CSequenceLock& sequence, bool byOwner, Read read)
{
    if (byOwner)
        read();
    else
        sequence.ReadWhole(read);
}

bool Encloses(const CallNode* parent, const CRecord* record)
{
    for (; parent != nullptr; parent = parent->parent) {
        if (parent->record == record)
            return true;
    }
    return false;
}

}  // namespace

CallNode::CallNode(CRecord* record, CallNode* parent, std::uint32_t index)
    : record(record),
      parent(parent),
      index(index),
      parentIndex(parent != nullptr ? parent->index : kNone),
      depth(parent != nullptr ? parent->depth + 1 : 0),
      recursive(Encloses(parent, record))
{
}

CallNode CThreadCalls::rootParent{nullptr, nullptr, 0};

CThreadCalls::Frame CThreadCalls::noFrames[1] = {Frame{nullptr, &rootParent, 0, 0, 0}};

CThreadCalls::CThreadCalls(std::mutex& tableLock) : tableLock(tableLock)
{
    PointInto(noFrames, 1, 1);
}

void CThreadCalls::PointInto(Frame* at, std::size_t open, std::size_t count)
{
    base = at;
    bottom = at + 1;
    top = at + open;
    end = at + count;
}

void CThreadCalls::FreeStackOfOpenCalls()
{
    if (top != bottom)
        return;   // a call left open: its Stop may still come
    // The frame that stands for none alone: the next call makes the stack again.
    PointInto(noFrames, 1, 1);
    frames.Free();
    extras.Free();
}

void CThreadCalls::FindNode(CRecord& record, CallNode* parent)
{
    RecordAccounting& accounting = record.accounting;
    if (parent == nullptr) {
        // Under a call that took none.
        accounting.hintParent = nullptr;
        accounting.hintNode = nullptr;
        accounting.hintFlags = kSlow;
        return;
    }
    const bool root = parent == &rootParent;
    const std::uint32_t depth = root ? 0 : parent->depth + 1;
    CallNode** first = root ? &firstRoot : &parent->firstChild;
    // The record's node under this parent, among the record's own nodes: the
    // parent's children may be many (every record a root), the record's
    // nodes are few.
    const CallNode* const nodeParent = root ? nullptr : parent;
    CallNode* node = accounting.firstNode;
    while (node != nullptr && node->parent != nodeParent)
        node = node->nextOfRecord;
    if (node == nullptr && depth < kMaxDepth) {
        std::lock_guard<std::mutex> hold(tableLock);
        // Where memory ran out, as if the tree ended here.
        node = nodes.Emplace(&record, root ? nullptr : parent, static_cast<std::uint32_t>(nodes.Size()));
        if (node != nullptr) {
            node->nextSibling = *first;
            *first = node;
            node->nextOfRecord = accounting.firstNode;
            accounting.firstNode = node;
        }
    }
    if (node == nullptr) {
        Cut(depth);
        // Not kept as the hint: the next call may find room for its node.
        accounting.hintParent = nullptr;
        accounting.hintNode = nullptr;
        accounting.hintFlags = kSlow;
        return;
    }
    accounting.hintParent = parent;
    accounting.hintNode = node;
    accounting.hintFlags = node->recursive ? kSlow : 0;
}

void CThreadCalls::Cut(std::uint32_t depth)
{
    const std::uint32_t cut = cutAtDepth.load(std::memory_order_relaxed);
    if (cut == 0 || depth < cut)
        cutAtDepth.store(depth, std::memory_order_relaxed);
}

std::int64_t* CThreadCalls::OpenGrowing(CRecord& record, bool averaged)
{
    const std::size_t open = static_cast<std::size_t>(top - base);
    const bool made = base == noFrames;
    const std::size_t count = made ? kFirstFrames + 1 : frames.size() * 2;
    // Never counted when there is no room: the frame is where its record's
    // call would be kept.
    if (!extras.Resize(count, FrameExtra{}) || !frames.Resize(count, Frame{}))
        return nullptr;
    if (made)
        frames[0] = noFrames[0];
    PointInto(frames.data(), open, count);
    return Open(record, averaged);
}

std::uint64_t CThreadCalls::OldestOpenNumber(const CRecord& record) const
{
    // Frames lie in the order of their Starts, and a record numbers its
    // calls in that order.
    for (const Frame* frame = bottom; frame != top; ++frame) {
        if (frame->record == &record)
            return frame->number;
    }
    return 0;
}

void CThreadCalls::Charge(const Frame& frame, std::int64_t ticks)
{
    if (frame.node != nullptr)
        Add(frame.node->adjustTicks, -ticks);
    else
        ExtraOf(frame).nested += ticks;
}

CThreadCalls::CloseResult CThreadCalls::CloseSlowly(CRecord& record, std::int64_t stopTicks, CRecord::Closed& closed)
{
    Frame* frame = top - 1;
    while (frame->record != &record) {
        if (frame == base)
            return kNoneOpen;
        --frame;
    }

    sequence.BeginWrite();
    if (frame + 1 != top) {
        // The call above outlives this one: from now on its time lies in
        // the call below this one. A node's children hold their whole time,
        // so only what they do not hold is charged here.
        Frame& above = frame[1];
        FrameExtra& aboveExtra = ExtraOf(above);
        if ((above.flags & kOutlived) != 0)
            Charge(*frame, Elapsed(aboveExtra.from, stopTicks));
        else if (above.node == nullptr)
            Charge(*frame, Elapsed(above.start, stopTicks));
        else
            aboveExtra.firstFrom = stopTicks;
        aboveExtra.from = stopTicks;
        above.flags |= kSlow | kOutlived;
    }
    const std::int64_t elapsed = Elapsed(frame->start, stopTicks);
    CallNode* node = frame->node;
    const FrameExtra extra = ExtraOf(*frame);
    RecordAccounting& accounting = record.accounting;
    if (node != nullptr) {
        Add(node->calls, 1);
        Add(node->totalTicks, elapsed);
        // Its parent's children hold the time it spent past the parent's call.
        if ((frame->flags & kOutlived) != 0 && node->parent != nullptr)
            Add(node->parent->adjustTicks, Elapsed(extra.firstFrom, stopTicks));
    } else {
        const std::int64_t self = elapsed - extra.nested;
        Add(accounting.accountedCalls, 1);
        Add(accounting.selfTicks, self < 0 ? 0 : self);
    }
    if (frame != bottom) {
        if ((frame->flags & kOutlived) != 0)
            Charge(frame[-1], Elapsed(extra.from, stopTicks));
        else if (node == nullptr)
            Charge(frame[-1], elapsed);
    }
    if (node == nullptr || node->recursive) {
        // Covers when no call of the record is open around it.
        bool covers = true;
        for (const Frame* open = bottom; open != frame; ++open) {
            if (open->record == &record) {
                covers = false;
                break;
            }
        }
        if (covers)
            Add(accounting.coveredTicks, elapsed);
    }
    const bool report = record.Close(frame->number, frame->start, stopTicks, closed);
    FrameExtra* const extraAt = &ExtraOf(*frame);
    std::move(extraAt + 1, extraAt + (top - frame), extraAt);
    std::move(frame + 1, top, frame);
    --top;
    ExtraOf(*top) = FrameExtra{};
    sequence.EndWrite();
    return static_cast<CloseResult>(report);
}

// The nodes made so far, in the order they were made. The list is read
// under the table lock a piece at a time; the nodes never move.
static std::vector<const CallNode*> NodesSoFar(const CChunkedStore<CallNode>& nodes, std::mutex& tableLock)
{
    constexpr std::size_t kPiece = 256;
    std::vector<const CallNode*> found;
    std::size_t count = 0;
    CChunkedStore<CallNode>::Cursor cursor;
    {
        std::lock_guard<std::mutex> hold(tableLock);
        count = nodes.Size();
        cursor = CChunkedStore<CallNode>::Cursor(nodes);
    }
    found.reserve(count);
    for (std::size_t done = 0; done < count; done += kPiece) {
        std::lock_guard<std::mutex> hold(tableLock);
        for (std::size_t i = done; i < count && i < done + kPiece; ++i)
            found.push_back(cursor.Next());
    }
    return found;
}

// A thread that times without a pause changes its counts between most of a
// reader's tries: the whole tree is tried this many times in a row, in
// rounds while the tries' node reads stay within the bound (a small tree up
// to the most rounds, a tree of thousands of nodes one round), before it is
// read a node at a time. Only while the owner keeps the reader out.
constexpr int kWholeTreeAttempts = 64;
constexpr int kMostWholeTreeRounds = 256;
constexpr std::size_t kMostWholeTreeNodeReads = std::size_t{1} << 18;

static int WholeTreeRounds(std::size_t nodes)
{
    const std::size_t rounds = kMostWholeTreeNodeReads / (kWholeTreeAttempts * std::max<std::size_t>(nodes, 1));
    return static_cast<int>(std::clamp<std::size_t>(rounds, 1, kMostWholeTreeRounds));
}

// A live node's figures as published: the counts, read under the sequence
// count, and the links, which a node never changes once made.
static void ReadCounts(const CallNode& node, CallNodeFigures& figures)
{
    figures.calls = node.calls.Get();
    figures.totalTicks = static_cast<std::int64_t>(node.totalTicks.Get());
    figures.selfTicks = static_cast<std::int64_t>(node.adjustTicks.Get());
}

static void ReadLinks(const CallNode& node, CallNodeFigures& figures)
{
    figures.record = node.record;
    figures.parent = node.parentIndex;
    figures.depth = static_cast<std::uint16_t>(node.depth);
    figures.recursive = node.recursive;
}

// A live node's figures with its record by the key given (the fold's own).
static CallNodeFigures FiguresOf(const CallNode& node, const void* key)
{
    CallNodeFigures figures{};
    ReadLinks(node, figures);
    ReadCounts(node, figures);
    figures.record = key;
    return figures;
}

// Each node's figures as published, its self time not yet worked out: the
// whole tree from one moment, so that a parent's figures and its children's
// agree; a tree too large to read between two of the owner's Stops is read a
// node at a time, each node whole.
static std::vector<CallNodeFigures> ReadNodes(const std::vector<const CallNode*>& nodes,
                                              const CSequenceLock& sequence, bool byOwner)
{
    std::vector<CallNodeFigures> copies(nodes.size());
    const auto readNodes = [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i)
            ReadCounts(*nodes[i], copies[i]);
    };
    if (byOwner)
        readNodes(0, nodes.size());
    else
        sequence.ReadRangeWhole(nodes.size(), kWholeTreeAttempts, readNodes, WholeTreeRounds(nodes.size()));
    for (std::size_t i = 0; i < nodes.size(); ++i)
        ReadLinks(*nodes[i], copies[i]);
    return copies;
}

// An ended thread's nodes, which never change while the reader's pin holds.
static std::vector<CallNodeFigures> ReadFolded(const CNoThrowArray<CallNodeFigures>& folded)
{
    return std::vector<CallNodeFigures>(folded.begin(), folded.end());
}

// Self times: each node's time and adjustment less its children's time, never below 0.
static void WorkOutSelf(std::vector<CallNodeFigures>& copies)
{
    for (CallNodeFigures& copy : copies)
        copy.selfTicks += copy.totalTicks;
    for (const CallNodeFigures& copy : copies) {
        if (copy.parent != kNone)
            copies[copy.parent].selfTicks -= copy.totalTicks;
    }
    for (CallNodeFigures& copy : copies) {
        if (copy.selfTicks < 0)
            copy.selfTicks = 0;
    }
}

CThreadCalls::Reading CThreadCalls::Read(bool byOwner) const
{
    Reading reading;
    bool isFolded = false;
    {
        std::lock_guard<std::mutex> hold(tableLock);
        isFolded = !folded.empty();
    }
    std::vector<CallNodeFigures> listed =
        isFolded ? ReadFolded(folded) : ReadNodes(NodesSoFar(nodes, tableLock), sequence, byOwner);
    WorkOutSelf(listed);
    for (const CallNodeFigures& node : listed) {
        SelfFigures& sum = reading.nodeSums[node.record];
        sum.accountedCalls += node.calls;
        sum.selfTicks += node.selfTicks;
        if (!node.recursive)
            sum.coveredTicks += node.totalTicks;
    }

    // The tree: children by parent, in the order they were made.
    const std::size_t count = listed.size();
    std::vector<std::uint32_t> firstChild(count, kNone);
    std::vector<std::uint32_t> lastChild(count, kNone);
    std::vector<std::uint32_t> next(count, kNone);
    std::vector<std::uint32_t> pending;   // preorder without recursion: the next one last
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t parent = listed[i].parent;
        if (parent == kNone) {
            pending.push_back(i);
        } else {
            (firstChild[parent] == kNone ? firstChild[parent] : next[lastChild[parent]]) = i;
            lastChild[parent] = i;
        }
    }
    std::reverse(pending.begin(), pending.end());
    reading.tree.reserve(count);
    std::vector<std::uint32_t> copied(count, kNone);   // where each node went
    std::vector<std::uint32_t> children;
    while (!pending.empty()) {
        const std::uint32_t index = pending.back();
        pending.pop_back();
        CallNodeFigures node = listed[index];
        copied[index] = static_cast<std::uint32_t>(reading.tree.size());
        node.parent = node.parent == kNone ? kNone : copied[node.parent];
        reading.tree.push_back(node);
        children.clear();
        for (std::uint32_t child = firstChild[index]; child != kNone; child = next[child])
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return reading;
}

SelfFigures CThreadCalls::SelfOf(CRecordRef record, const Reading& reading, bool byOwner) const
{
    SelfFigures figures;
    if (const CEndedRecord* ended = record.Ended()) {
        figures = ended->Self();
    } else {
        const RecordAccounting& accounting = record.Live()->accounting;
        ReadUnderSequence(sequence, byOwner, [&] {
            figures.coveredTicks = static_cast<std::int64_t>(accounting.coveredTicks.Get());
            figures.selfTicks = static_cast<std::int64_t>(accounting.selfTicks.Get());
            figures.accountedCalls = accounting.accountedCalls.Get();
        });
    }
    const auto sum = reading.nodeSums.find(record.Key());
    if (sum != reading.nodeSums.end()) {
        figures.coveredTicks += sum->second.coveredTicks;
        figures.selfTicks += sum->second.selfTicks;
        figures.accountedCalls += sum->second.accountedCalls;
    }
    return figures;
}

bool CThreadCalls::CompactTree(const CNoThrowArray<const void*>& keyByPlace, CNoThrowArray<CallNodeFigures>& tree) const
{
    if (!tree.Reserve(nodes.Size()))
        return false;
    CChunkedStore<CallNode>::Cursor cursor(nodes);
    for (std::size_t i = 0; i < nodes.Size(); ++i) {
        const CallNode& node = *cursor.Next();
        tree.Push(FiguresOf(node, keyByPlace[node.record->place]));
    }
    return true;
}

void CThreadCalls::ReplaceNodesByCompactTree(CNoThrowArray<CallNodeFigures>& tree)
{
    // A record that stays live forgets the nodes that go: its next call
    // finds its node again, once the tree is live again.
    CChunkedStore<CallNode>::Cursor cursor(nodes);
    for (std::size_t i = 0; i < nodes.Size(); ++i) {
        RecordAccounting& accounting = cursor.Next()->record->accounting;
        accounting.hintParent = nullptr;
        accounting.hintNode = nullptr;
        accounting.hintFlags = kSlow;
        accounting.firstNode = nullptr;
    }
    folded.Swap(tree);
    nodes.Clear();
    firstRoot = nullptr;
}

void CThreadCalls::MakeNodesFromCompactTree(const std::unordered_map<const void*, CRecord*>& liveOf)
{
    // Made as FindNode made them, in the same order, so that every list
    // of children and of a record's nodes is as it was.
    CChunkedStore<CallNode> made;
    std::vector<CallNode*> madeAt;
    CallNode* roots = nullptr;
    try {
        madeAt.reserve(folded.size());
        for (const CallNodeFigures& was : folded) {
            CRecord* record = liveOf.at(was.record);
            CallNode* parent = was.parent == kNone ? nullptr : madeAt[was.parent];
            CallNode* placed = made.Emplace(record, parent, static_cast<std::uint32_t>(made.Size()));
            if (placed == nullptr)
                throw std::bad_alloc();
            CallNode& node = *placed;
            madeAt.push_back(&node);
            node.calls.Add(was.calls);
            node.totalTicks.Add(static_cast<std::uint64_t>(was.totalTicks));
            node.adjustTicks.Add(static_cast<std::uint64_t>(was.selfTicks));
            CallNode** first = parent == nullptr ? &roots : &parent->firstChild;
            node.nextSibling = *first;
            *first = &node;
            node.nextOfRecord = record->accounting.firstNode;
            record->accounting.firstNode = &node;
        }
    } catch (const std::bad_alloc&) {
        // The records that stayed live forget the nodes that go with made.
        for (const auto& live : liveOf)
            live.second->accounting.firstNode = nullptr;
        throw;
    }
    nodes.Swap(made);
    firstRoot = roots;
    folded.Free();
}

}  // namespace profiler::detail
