#ifndef PROFILER_RUN_RUN_MODEL_H
#define PROFILER_RUN_RUN_MODEL_H

// Internal to the profiler: a run as the output writers read it, with no
// system type in it. The live tables hand it to the writers at Shutdown, and
// a capture file read back hands the same to the command-line tool, so both
// write the same bytes. Writers read it and never call back into whatever
// supplies it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace profiler::detail {

// The trace's size unless set otherwise: speedscope reads a thread's events in
// time that grows with the square of their number; 5 MB (about 60,000 calls)
// opens in seconds.
constexpr std::uint64_t kDefaultTraceBudget = 5000000;

// The digits of a run's identity (RunFacts::runId): 128 bits.
constexpr std::size_t kRunIdDigits = 32;

// What is true of the whole run.
struct RunFacts {
    std::string buildInfo;          // Init's text, in the system's code page
    std::string clock;              // the clock's name as the summary shows it
    std::int64_t frequency = 0;     // ticks per second
    std::int64_t initTicks = 0;     // the counter at the latest Init
    std::int64_t endTicks = 0;      // the counter at the reading that ends the run (RunSnapshot.h)
    std::uint32_t processId = 0;
    std::string date;               // local time at Shutdown, "YYYY-MM-DD hh:mm:ss"
    std::uint64_t traceBudget = kDefaultTraceBudget;   // bytes of the trace at most; 0 for no limit
    std::string runLabel;           // SetRunLabel's text (a build or commit), may be empty
    std::string runId;              // 32 hex digits, random, one per process; empty when unknown
};

struct ThreadFacts {
    std::uint32_t id = 0;
    std::string name;               // given or read from the system; may be empty
    std::string title;              // "Name (id)", or the id
    bool initThread = false;        // its records come first, under no heading
};

// One record's figures, as of the latest Stop the reader saw. Its count
// is of closed calls: an averaged record's window holds WindowCalls of them
// (Average.h), the samples added and, once it closed, the call that filled
// the window, whose ticks are the mark.
struct RecordFacts {
    std::size_t thread = 0;         // index among the run's threads
    std::string function;           // labels in the system's code page
    std::string location;
    std::string notes;
    bool averaged = false;
    std::uint64_t callCount = 0;
    std::uint32_t sampleLimit = 1;
    std::uint64_t slots = 0;        // per-call slots, or the averaged record's one
    std::int64_t lastTicks = 0;     // an averaged record's last sample added
    std::int64_t totalTicks = 0;    // sum of the averaged samples
    std::uint64_t sampleCount = 0;  // samples in totalTicks
    std::int64_t minTicks = 0;      // of the averaged samples
    std::int64_t maxTicks = 0;
    double sumSquares = 0;          // of the averaged samples, for their variance
    // Averaged: the start and ticks of the call that filled the window once
    // it closed, else of the last one added; markTicks is -1 with none.
    std::int64_t markStart = 0;
    std::int64_t markTicks = -1;
    std::uint64_t openCalls = 0;       // calls running at the run's moment (open, or ending after it), in no figure
    std::int64_t coveredTicks = 0;     // time covered by the record's calls, each instant once
    std::int64_t selfTicks = 0;        // covered minus time in nested regions
    std::uint64_t accountedCalls = 0;  // closed calls that the two figures above hold
};

// A per-call record's closed calls that no memory or spill file kept, of
// which its sample source handed kept over: the one count the log and the
// copies of the records give.
inline std::uint64_t CallsNotKept(const RecordFacts& record, std::uint64_t kept)
{
    return record.callCount > kept ? record.callCount - kept : 0;
}

// A thread's call tree: which region ran inside which. Every closed call
// counts, an averaged record's too.
struct CallTreeNode {
    static constexpr std::size_t kNoParent = SIZE_MAX;
    std::size_t record = 0;           // index into the run's records, in walk order
    std::size_t parent = kNoParent;   // index into the tree's nodes
    std::uint64_t calls = 0;
    std::int64_t totalTicks = 0;
    std::int64_t selfTicks = 0;
    std::uint32_t depth = 0;          // 0 for a root
};

struct CallTree {
    std::size_t thread = 0;           // index among the run's threads
    std::vector<CallTreeNode> nodes;  // preorder
    std::uint32_t cutAtDepth = 0;     // 0: not cut; else calls from this depth on took no node
};

// A set of marked frames: frame i began at the mark at starts[i] and lasted
// ticks[i], up to the next mark of the same set. The default set is named
// "Frame"; a named set keeps the name it was marked with.
constexpr const char* kDefaultFrameSetName = "Frame";

struct FrameSet {
    std::string name;
    std::int64_t budgetTicks = 0;       // a frame over this is over budget
    std::vector<std::int64_t> starts;   // counter at each frame's first mark
    std::vector<std::int64_t> ticks;    // same length as starts
    std::uint64_t lostFrames = 0;       // frames the memory budget could not keep
};

// A run of consecutive kept calls of one per-call record: call firstCall + i
// took ticks[i] and started at starts[i] (starts is null where they were not
// kept).
struct SampleSpan {
    std::uint64_t firstCall = 0;    // zero-based
    std::size_t count = 0;
    const std::int64_t* ticks = nullptr;
    const std::int64_t* starts = nullptr;
};

// Hands a record's kept calls over in call order, a span at a time. Calls
// with no kept ticks (neither memory nor spill file could hold them) are
// skipped; CallsNotKept counts them from what was handed over.
class CSampleSource {
public:
    virtual std::uint64_t ForEachSpan(void (*visit)(void* context, const SampleSpan& span), void* context) const = 0;

    template <typename Visit>
    std::uint64_t ForEach(Visit visit) const
    {
        return ForEachSpan([](void* context, const SampleSpan& span) { (*static_cast<Visit*>(context))(span); },
                           &visit);
    }

protected:
    ~CSampleSource() = default;
};

// What a writer is told as the walk goes: each thread before its records,
// then each record with its samples; Done() true ends the walk early (a
// writer whose file is lost).
class CRunVisitor {
public:
    virtual bool Done() const { return false; }
    virtual void Thread(const ThreadFacts& thread) = 0;
    virtual void Record(const ThreadFacts& thread, const RecordFacts& record, const CSampleSource& samples) = 0;

protected:
    ~CRunVisitor() = default;
};

// A run that can be walked, in log order: the Init thread's records first,
// then each other thread's in the order of its first Start.
class CRun {
public:
    virtual const RunFacts& Facts() const = 0;
    virtual void Walk(CRunVisitor& visitor) const = 0;
    // Each thread's call tree, for the threads that have one.
    virtual const std::vector<CallTree>& CallTrees() const
    {
        static const std::vector<CallTree> none;
        return none;
    }
    // The run's frame sets, in the order of each set's first mark; throws
    // bad_alloc where there is no memory for them.
    virtual const std::vector<FrameSet>& FrameSets() const
    {
        static const std::vector<FrameSet> none;
        return none;
    }

protected:
    ~CRun() = default;
};

}  // namespace profiler::detail

#endif
