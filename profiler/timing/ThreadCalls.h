#ifndef PROFILER_THREAD_CALLS_H
#define PROFILER_THREAD_CALLS_H

// Internal to the profiler: the calls open on one thread, innermost last,
// and the thread's call tree. The owning thread keeps them at each Start and
// Stop, without locks; it takes the table lock only to add a tree node.
// The stack of open calls is the only one: each frame keeps its record's
// call number and start, and a Stop closes the record's call from there.
// Other threads read the figures with the table lock held, under the
// thread's sequence count, which covers the records' figures too: a Stop
// writes the node's and the record's figures between one pair of its steps.
//
// Where an instant goes: at every instant the open call that started last
// owns it as self time. A call's self time is its time minus the time of
// the calls that started inside it, each counted until it stopped or until
// the call it started in stopped, whichever came first. Regions that nest
// follow from that; regions that overlap without nesting (A starts, B
// starts, A stops, B stops) give A the time until B started and B the rest:
// nothing negative, nothing lost, nothing counted twice. B stays under A in
// the call tree, with all of its time. A record's covered time adds a call
// only when no call of the same record encloses it, so a recursive region
// covers each instant once. Every closed call counts, an averaged record's
// past its window too.
//
// What a Stop costs: a nested call closed as the innermost adds its time and
// one call to its node, and nothing else. A node's self time is worked out
// by the reader: its time less its children's, plus what the calls that
// closed the long way (overlapping, past the tree's depth, recursive) left
// in its adjustment. A call still open when the figures are read has not
// yet added its time, while the calls closed inside it have: its node's
// self time then shows that much less, never below 0.
//
// A record's figures are the sum of its nodes' (the covered time of the
// nodes that no node of the record encloses), plus what its own accounting
// holds of the calls that took no node.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "profiler/timing/ChunkedStore.h"
#include "profiler/timing/NoThrowArray.h"
#include "profiler/timing/OwnedCount.h"
#include "profiler/timing/Published.h"
#include "profiler/timing/Record.h"
#include "profiler/timing/RecordRef.h"

namespace profiler::detail {

// A node of the call tree: one record under one parent node.
struct CallNode {
    CallNode(CRecord* record, CallNode* parent, std::uint32_t index);
    CRecord* const record;
    CallNode* const parent;           // null for a root
    const std::uint32_t index;        // in the order nodes were made
    const std::uint32_t parentIndex;  // 0xFFFFFFFF for a root
    const std::uint32_t depth;        // 0 for a root
    const bool recursive;             // a node of the same record encloses it
    CallNode* firstChild = nullptr;   // owner only: newest first
    CallNode* nextSibling = nullptr;
    CallNode* nextOfRecord = nullptr;  // owner only: the record's next node (RecordAccounting::firstNode)
    // Published under the accounting sequence.
    COwnedCount calls;
    COwnedCount totalTicks;
    COwnedCount adjustTicks;      // added to its self time, as two's complement
};

// A node as it leaves the live tree: the one form that a reader's copy and
// an ended thread's folded tree both take (40 bytes on either target), its
// record by key, its place in the tree and its figures as published.
struct CallNodeFigures {
    const void* record;     // the record's CRecordRef::Key
    std::uint32_t parent;   // index of the parent among these nodes; 0xFFFFFFFF for a root
    std::uint16_t depth;    // below CThreadCalls::kMaxDepth
    bool recursive;         // a node of the same record encloses it
    std::uint64_t calls;
    std::int64_t totalTicks;
    // As published and folded, the adjustment to the node's self time; in a
    // reading (CThreadCalls::Read), the self time worked out from it.
    std::int64_t selfTicks;
};
static_assert(sizeof(CallNodeFigures) <= 40, "an ended thread keeps one a node");

class CThreadCalls {
public:
    // Calls at this depth and deeper are timed and accounted to their
    // records, but take no node of the tree.
    static constexpr std::uint32_t kMaxDepth = 64;
    // Frames made up front: most threads nest few calls, and a deeper one
    // grows the stack once, off the pair's common path.
    static constexpr std::size_t kFirstFrames = 8;

    explicit CThreadCalls(std::mutex& tableLock);
    CThreadCalls(const CThreadCalls&) = delete;
    CThreadCalls& operator=(const CThreadCalls&) = delete;

    // Owner: a call of record opens, counted by the record; returns where
    // its start reading goes, or null when there was no room for its frame
    // (then nothing changed).
    std::int64_t* Open(CRecord& record, bool averaged)
    {
        Frame* frame = top;
        if (frame == end)
            return OpenGrowing(record, averaged);
        CallNode* parent = frame[-1].node;
        RecordAccounting& accounting = record.accounting;
        if (accounting.hintParent != parent)
            FindNode(record, parent);
        frame->number = record.Open(averaged);
        frame->record = &record;
        frame->node = accounting.hintNode;
        frame->flags = accounting.hintFlags;
        top = frame + 1;
        return &frame->start;
    }

    // What a Close did.
    enum CloseResult : int {
        kNoneOpen = -1,   // record had no open call: nothing changed
        kClosed = 0,      // a call closed, and the Stop reports nothing
        kReports = 1,     // a call closed, and the Stop reports what closed holds
    };
    // Owner: the innermost open call of record closes at stopTicks, in the
    // tree and in the record.
    CloseResult Close(CRecord& record, std::int64_t stopTicks, CRecord::Closed& closed)
    {
        Frame* frame = top - 1;
        if (frame->record != &record || frame->flags != 0)
            return CloseSlowly(record, stopTicks, closed);
        top = frame;
        const std::int64_t start = frame->start;
        const std::uint64_t elapsed = static_cast<std::uint64_t>(stopTicks) - static_cast<std::uint64_t>(start);
        CallNode& node = *frame->node;
        sequence.BeginWrite();
        node.calls.Add(1);
        node.totalTicks.Add(elapsed);
        const bool report = record.Close(frame->number, start, stopTicks, closed);
        sequence.EndWrite();
        return static_cast<CloseResult>(report);
    }

    // Owner: the number of record's oldest open call; 0 when none is open.
    std::uint64_t OldestOpenNumber(const CRecord& record) const;
    // The count that the thread's figures are read under, its records' too.
    const CSequenceLock& Sequence() const { return sequence; }

    // Readers holding a pin on the table (ThreadTable.h), taking the table
    // lock only to list the nodes, a piece at a time (byOwner: the caller
    // is the owner): every node in preorder, children in the order they
    // were first called, parent indices into the copy, and what the nodes
    // hold of each record (by CRecordRef::Key), from one reading of each node.
    struct Reading {
        std::unordered_map<const void*, SelfFigures> nodeSums;
        std::vector<CallNodeFigures> tree;
    };
    Reading Read(bool byOwner) const;
    // A record's figures: its nodes' in the reading, and its own.
    SelfFigures SelfOf(CRecordRef record, const Reading& reading, bool byOwner) const;
    // Owner, once its thread has ended: gives back the stack of open calls
    // when none is open, keeping the tree. The calls stay usable.
    void FreeStackOfOpenCalls();

    // Owner, with the table lock held: whether any call is open.
    bool AnyOpen() const { return top != bottom; }
    // Owner, with the lock held and no call open: an ended thread's tree,
    // folded with its records (ThreadTable.h), into tree, each node's
    // record by the key of its folded form, by the record's place; false
    // when memory ran out. Throws nothing.
    bool CompactTree(const CNoThrowArray<const void*>& keyByPlace, CNoThrowArray<CallNodeFigures>& tree) const;
    // Owner, with the lock held: the folded tree in place of the nodes,
    // which it gives back, before any record folds.
    void ReplaceNodesByCompactTree(CNoThrowArray<CallNodeFigures>& tree);
    // Owner, with the lock held: the nodes again from the folded tree, each
    // node's record by liveOf, whose lists of nodes are made anew; throws
    // bad_alloc, changing nothing of the calls.
    void MakeNodesFromCompactTree(const std::unordered_map<const void*, CRecord*>& liveOf);
    // The least depth at which a call took no node; 0 when none did.
    std::uint32_t CutAtDepth() const { return cutAtDepth.load(std::memory_order_relaxed); }

private:
    static constexpr std::uint32_t kSlow = 1;       // no node, or a recursive one
    static constexpr std::uint32_t kOutlived = 2;   // outlived the call it started in

    // What every call keeps, in 32 bytes on a 32-bit target, and beside
    // it, at the same index, what only a call closed the long way uses.
    struct Frame {
        CRecord* record;
        CallNode* node;          // null: the call took no node
        std::int64_t start;
        std::uint64_t number;    // the record's call number (CRecord::Open)
        std::uint32_t flags;
    };
    struct FrameExtra {
        std::int64_t nested = 0;     // no node: the time of the calls inside it; 0 above the top
        std::int64_t from = 0;       // outlived: since when its time lies in the call below it
        std::int64_t firstFrom = 0;  // outlived: when the call it started in stopped
    };

    static std::int64_t Elapsed(std::int64_t from, std::int64_t to)
    {
        // Wrapping arithmetic: defined whatever two readings it is given.
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from));
    }

    // Points record's hint at its node under parent (null when it takes none).
    void FindNode(CRecord& record, CallNode* parent);
    void Cut(std::uint32_t depth);
    // Under the sequence count: ticks more of a frame's time were spent in
    // calls that its node's children do not hold.
    void Charge(const Frame& frame, std::int64_t ticks);
    FrameExtra& ExtraOf(const Frame& frame) { return extras[static_cast<std::size_t>(&frame - base)]; }
    static void Add(CPublished64& value, std::int64_t ticks)
    {
        value.Set(value.Get() + static_cast<std::uint64_t>(ticks));
    }
    static void Add(COwnedCount& value, std::int64_t ticks) { value.Add(static_cast<std::uint64_t>(ticks)); }
    std::int64_t* OpenGrowing(CRecord& record, bool averaged);
    // The stack at base with open frames in use (the one that stands for
    // none among them) and room for count.
    void PointInto(Frame* at, std::size_t open, std::size_t count);
    CloseResult CloseSlowly(CRecord& record, std::int64_t stopTicks, CRecord::Closed& closed);

    std::mutex& tableLock;
    // The open calls from bottom to top, above a frame that stands for none,
    // whose node stands for the parent of a root.
    // Made by the first Start (a thread's table is made with none, so that
    // making one takes nothing that may fail), given back at the end.
    CNoThrowArray<Frame> frames;
    CNoThrowArray<FrameExtra> extras;
    // The frames in use: frames', or noFrames while there are none.
    Frame* base = nullptr;
    Frame* bottom = nullptr;
    Frame* top = nullptr;
    Frame* end = nullptr;
    // The node that the frame standing for none stands for: only its
    // address is ever used, so every thread's calls share it.
    static CallNode rootParent;
    // The frame that stands for none, alone, of every thread with no stack.
    static Frame noFrames[1];
    CChunkedStore<CallNode> nodes;  // grows under the table lock; never moves a node
    CNoThrowArray<CallNodeFigures> folded;  // an ended thread's tree, in place of the nodes
    CallNode* firstRoot = nullptr;
    std::atomic<std::uint32_t> cutAtDepth{0};
    CSequenceLock sequence;
};

}  // namespace profiler::detail

#endif
