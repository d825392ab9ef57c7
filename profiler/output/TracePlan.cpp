/*
 * Decides, before anything is written, how many calls and frames the trace holds and which ones.
 * PlanTrace walks the run once and measures events by building them with their longest figures,
 * then takes the fixed events' bytes from the budget and shares the rest among the per-call
 * records and frame sets. A set's share becomes a length threshold at once; a record's does so
 * only when CTracedCalls is built with its samples. The writers take their times from the same
 * CallTimes and FrameTimes, so the measured lengths hold for what they write.
 */
#include "profiler/output/TracePlan.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

#include "profiler/output/Average.h"
#include "profiler/output/SaturatingTicks.h"
#include "profiler/output/JsonWriter.h"
#include "profiler/output/TraceEvent.h"
#include "profiler/output/TraceFrames.h"
#include "profiler/output/TraceTime.h"

namespace profiler::detail {

namespace {

constexpr std::int64_t kLongestTime = std::numeric_limits<std::int64_t>::min();   // the longest text there is
constexpr std::uint64_t kLongestCount = std::numeric_limits<std::uint64_t>::max();

// An upper bound: the whole microseconds' text plus the point and all the decimals, even where a
// time would need fewer. 12345678 ns with 3 decimals counts 5 + 1 + 3 = 9.
std::size_t ShortTimeLength(std::int64_t nanoseconds, unsigned decimals)
{
    char text[kTraceTimeTextCapacity];
    return static_cast<std::size_t>(WriteShortTraceTime(text, nanoseconds, 0) - text) + (decimals > 0 ? 1 : 0) +
           decimals;
}

// What the plan needs of a record beside its plan: the bytes one call of it
// takes at most, and the bytes of its other events.
struct RecordCost {
    // Set by PlanTrace after NameRecords, since the name is part of every call's text.
    std::uint64_t callBytes = 0;   // once the record is named
    std::uint64_t timeBytes = 0;   // of its longest start and duration texts
    std::uint64_t otherBytes = 0;
    bool perCall = false;
};

// Gathers plan entries, labels and costs during the walk. Record adds one to each of the three in
// the same call, so index i means the same record in plan.records, labels and costs, and PlanTrace
// relies on that.
class CPlanVisitor final : public CRunVisitor {
public:
    CPlanVisitor(const RunFacts& facts, TracePlan& plan) : facts(facts), plan(plan) {}

    void Thread(const ThreadFacts& thread) override
    {
        std::string event;
        AppendThreadNameEvent(event, facts.processId, thread.id, thread.title);
        fixedBytes += kTraceEventSeparator.size() + event.size();
        // Below the frame tracks, where there are any.
        event.clear();
        // Counts threads in walk order, as WriteFrameTracks does, so the index has the length it
        // will have in the file. The bytes are kept apart because these events are written only if
        // the run has frame sets.
        AppendThreadSortIndexEvent(event, facts.processId, thread.id, static_cast<std::int64_t>(threads++));
        sortIndexBytes += kTraceEventSeparator.size() + event.size();
    }

    void Record(const ThreadFacts& thread, const RecordFacts& record, const CSampleSource& samples) override
    {
        TraceRecordPlan entry;
        // Provisional: NameRecords adds the location where the label turns out to be shared.
        entry.name = record.function;
        entry.function = record.function;
        entry.location = record.location;
        entry.thread = thread.title;
        entry.threadId = thread.id;
        labels.push_back({record.function, record.location, record.notes, thread.id});
        RecordCost cost;
        if (record.averaged) {
            entry.calls = WindowCalls(record);
            // A negative markTicks means that no call has closed, so there is no event to place.
            entry.placeable = record.markTicks < 0 ? 0 : 1;
        } else {
            entry.calls = record.callCount;
            cost.perCall = true;
            // Both extremes are tracked because a time before Init is negative and its sign takes
            // room: -5 is longer than 5.
            std::int64_t longestStart = 0;
            std::int64_t shortestStart = 0;
            std::int64_t longestDuration = 0;
            std::int64_t shortestDuration = 0;
            samples.ForEach([&](const SampleSpan& span) {
                // Calls without starts cannot be placed. The writer and CTracedCalls skip the same
                // spans, which keeps placeable equal to the number of calls they go through.
                if (span.starts == nullptr)
                    return;
                entry.placeable += span.count;
                for (std::size_t i = 0; i < span.count; ++i) {
                    const TraceCallTimes times = CallTimes(span.starts[i], span.ticks[i], facts.initTicks,
                                                           facts.frequency);
                    longestStart = std::max(longestStart, times.start);
                    shortestStart = std::min(shortestStart, times.start);
                    longestDuration = std::max(longestDuration, times.duration);
                    shortestDuration = std::min(shortestDuration, times.duration);
                }
            });
            // The longest start and the longest duration may belong to different calls, so their
            // sum is a bound for any one call.
            cost.timeBytes = std::max(ShortTimeLength(longestStart, plan.decimals),
                                      ShortTimeLength(shortestStart, plan.decimals)) +
                             std::max(ShortTimeLength(longestDuration, plan.decimals),
                                      ShortTimeLength(shortestDuration, plan.decimals));
        }
        // The region event or the averaged one, with the longest figures.
        std::string event;
        // Whether the name takes the location is known only after the walk, so the longer form is
        // measured.
        const std::string longName = record.function + " (" + record.location + ")";
        const TraceLabels longLabels{longName, record.function, record.location, record.notes};
        if (record.averaged) {
            const TraceAverage average{kLongestCount, kLongestCount, kLongestTime, kLongestTime, kLongestTime, true};
            // Three decimals of a microsecond are whole nanoseconds, the finest a trace time
            // holds. The event's bytes are counted even if no call has closed and it will not be
            // written.
            AppendAveragedEvent(event, facts.processId, thread.id, longLabels, 3, kLongestTime, kLongestTime, average);
        } else {
            AppendRegionEvent(event, facts.processId, thread.id, longLabels,
                              {kLongestCount, kLongestCount, kLongestCount, kLongestCount});
        }
        cost.otherBytes = kTraceEventSeparator.size() + event.size();
        plan.records.push_back(std::move(entry));
        costs.push_back(cost);
    }

    struct Labels {
        std::string function;
        std::string location;
        std::string notes;
        std::uint32_t thread;
    };

    const RunFacts& facts;
    TracePlan& plan;
    std::vector<Labels> labels;
    std::vector<RecordCost> costs;
    std::uint64_t fixedBytes = 0;
    std::uint64_t sortIndexBytes = 0;   // the threads' sort indices, written with frame tracks
    std::size_t threads = 0;
};

// What a share of the budget is asked for: units (calls, frames) of at most
// unitBytes each; inTrace is where the share goes.
struct BudgetClaim {
    std::uint64_t placeable = 0;
    std::uint64_t unitBytes = 1;
    // Points into plan.records or plan.frameSets, so neither vector may grow between making the
    // claims and sharing the budget.
    std::uint64_t* inTrace = nullptr;
};

// Stops at 0, where a plain unsigned subtraction would wrap to a huge budget.
std::uint64_t Less(std::uint64_t from, std::uint64_t bytes)
{
    return from > bytes ? from - bytes : 0;
}

// Where two records share a function label but not the location, both
// names take the location.
void NameRecords(TracePlan& plan, const std::vector<CPlanVisitor::Labels>& labels)
{
    // Two passes, because the first record of a label is only known to share it once a later one
    // shows another location. "Load" at a:3 and at b:7 become "Load (a:3)" and "Load (b:7)". The
    // same label and location on two threads is no conflict, and both keep the short name.
    std::map<std::string, std::string> firstLocation;
    std::map<std::string, bool> shared;
    for (const CPlanVisitor::Labels& record : labels) {
        const auto found = firstLocation.emplace(record.function, record.location);
        if (!found.second && found.first->second != record.location)
            shared[record.function] = true;
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (shared.count(labels[i].function) != 0)
            plan.records[i].name = labels[i].function + " (" + labels[i].location + ")";
    }
}

// The smallest claims first, each given all it asks while that is within an
// equal share of what is left.
void ShareBudget(std::uint64_t remaining, std::vector<BudgetClaim> claims)
{
    const auto need = [](const BudgetClaim& claim) {
        // A product that would overflow counts as the largest need, so a huge claim sorts last
        // instead of wrapping to a small one.
        return claim.placeable > kLongestCount / claim.unitBytes ? kLongestCount : claim.placeable * claim.unitBytes;
    };
    // Stable, so that claims of equal need keep their order and the same run gives the same plan.
    std::stable_sort(claims.begin(), claims.end(),
                     [&](const BudgetClaim& a, const BudgetClaim& b) { return need(a) < need(b); });
    std::uint64_t left = claims.size();
    for (const BudgetClaim& claim : claims) {
        // What a small claim does not use raises the share of those after it. With 1000 bytes,
        // units of 10 and needs of 100, 600 and 900, the shares are 333, 450 and 450: the first
        // gets all its 10 units, the others 45 each.
        const std::uint64_t share = remaining / left--;
        // Never a record, or a track, left out whole.
        *claim.inTrace = need(claim) <= share ? claim.placeable
                                              : std::max<std::uint64_t>(1, share / claim.unitBytes);
        // The minimum of one unit can cost more than the share, or than all that remains; the rest
        // then stays at 0 and each later claim still gets its one.
        remaining = Less(remaining, *claim.inTrace * claim.unitBytes);
    }
}

// Digits of the longest of these whole microseconds.
std::uint64_t LongestWholeLength(std::int64_t a, std::int64_t b)
{
    std::string text;
    AppendJsonSigned(text, a);
    const std::size_t first = text.size();
    text.clear();
    AppendJsonSigned(text, b);
    return std::max(first, text.size());
}

// A frame set's track: its fixed events' bytes, and the most one frame's
// event takes.
struct FramesCost {
    std::uint64_t otherBytes = 0;
    std::uint64_t frameBytes = 0;
};

// Measures with the highest id there is, because the tracks' ids are picked only when the tracks
// are written. Like a record's cost, the result is a bound, not the exact size.
FramesCost CostOfFrames(const RunFacts& facts, const FrameSet& set, std::size_t sets)
{
    constexpr std::uint32_t kLongestId = std::numeric_limits<std::uint32_t>::max();
    FramesCost cost;
    std::string event;
    AppendThreadNameEvent(event, facts.processId, kLongestId, FrameTrackName(set));
    cost.otherBytes += kTraceEventSeparator.size() + event.size();
    event.clear();
    // The first set's index, -sets, has the longest text of them all: with 12 sets, -12 against -1
    // for the last.
    AppendThreadSortIndexEvent(event, facts.processId, kLongestId, -static_cast<std::int64_t>(sets));
    cost.otherBytes += kTraceEventSeparator.size() + event.size();
    event.clear();
    AppendFramesEvent(event, facts.processId, kLongestId, FrameTrackName(set), kLongestCount, 0);
    cost.otherBytes += kTraceEventSeparator.size() + event.size();

    const std::size_t frames = std::min(set.starts.size(), set.ticks.size());
    std::int64_t earliest = 0;
    std::int64_t latest = 0;
    std::int64_t shortest = 0;
    std::int64_t longest = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const TraceCallTimes times = FrameTimes(set.starts[i], set.ticks[i], facts.initTicks, facts.frequency);
        earliest = std::min(earliest, times.start);
        latest = std::max(latest, times.start);
        shortest = std::min(shortest, times.duration);
        longest = std::max(longest, times.duration);
    }
    event.clear();
    // The last frame's number is the longest, and false is longer than true. The start and
    // duration are each written as a single 0, which the 2 below takes off again before the
    // longest real texts are added.
    AppendFrameEvent(event, facts.processId, kLongestId, set.name, frames, 0, 0, false);
    cost.frameBytes = kTraceEventSeparator.size() + event.size() - 2 + LongestWholeLength(earliest, latest) +
                      LongestWholeLength(shortest, longest);
    return cost;
}

}  // namespace

// The end is converted on its own and the duration is the difference of the two converted times. A
// call that ends on the tick where another starts thus meets it exactly; converting ticks directly
// could round to a gap or an overlap. Sums and differences saturate, so extreme ticks do not wrap.
TraceCallTimes CallTimes(std::int64_t startTicks, std::int64_t ticks, std::int64_t initTicks, std::int64_t frequency)
{
    const std::int64_t start = TicksToNanoseconds(SaturatingDifference(startTicks, initTicks), frequency);
    const std::int64_t end =
        TicksToNanoseconds(SaturatingDifference(SaturatingSum(startTicks, ticks), initTicks), frequency);
    return {start, SaturatingDifference(end, start)};
}

// As CallTimes, in whole microseconds. At 10 MHz, a frame from tick 5 lasting 16 ticks runs from
// 500 to 2100 ns: start 0, end 2, duration 2, though 1600 ns alone would round down to 1. The next
// frame, from tick 21, starts at 2.
TraceCallTimes FrameTimes(std::int64_t startTicks, std::int64_t ticks, std::int64_t initTicks, std::int64_t frequency)
{
    const auto wholeMicroseconds = [&](std::int64_t at) {
        const std::int64_t nanoseconds = TicksToNanoseconds(SaturatingDifference(at, initTicks), frequency);
        // Division truncates towards zero, so a negative remainder takes one more off: -1500 ns
        // gives -2, -2000 ns stays -2.
        return nanoseconds / 1000 - (nanoseconds % 1000 < 0 ? 1 : 0);   // rounded down, before Init too
    };
    const std::int64_t start = wholeMicroseconds(startTicks);
    return {start, SaturatingDifference(wholeMicroseconds(SaturatingSum(startTicks, ticks)), start)};
}

TracePlan PlanTrace(const CRun& run)
{
    return PlanTrace(run, run.Facts().traceBudget);
}

// The order matters: names are settled before calls are measured, all fixed bytes are summed
// before the budget is shared, and shares are set before the frames' choices are made. A budget of
// 0 means no limit.
TracePlan PlanTrace(const CRun& run, std::uint64_t budget)
{
    TracePlan plan;
    plan.budget = budget;
    plan.decimals = TraceTimeDecimals(run.Facts().frequency);
    CPlanVisitor visitor(run.Facts(), plan);
    run.Walk(visitor);
    NameRecords(plan, visitor.labels);
    // emplace keeps the first record of a repeated key; For reaches the others by their place.
    for (std::size_t i = 0; i < plan.records.size(); ++i)
        plan.index.emplace(std::make_tuple(plan.records[i].threadId, plan.records[i].function, plan.records[i].location), i);
    for (std::size_t i = 0; i < plan.records.size(); ++i) {
        const CTraceRecordText text(run.Facts().processId, visitor.labels[i].thread, plan.records[i].name,
                                    plan.decimals);
        // MaxCallEventLength allows full capacity for both times. Putting this record's own
        // longest times in its stead makes a call cheaper, so more calls fit the same share.
        visitor.costs[i].callBytes = kTraceEventSeparator.size() + text.MaxCallEventLength() -
                                     2 * kTraceTimeTextCapacity + visitor.costs[i].timeBytes;
    }
    std::string process;
    AppendProcessNameEvent(process, run.Facts().processId, run.Facts().buildInfo);
    std::uint64_t fixedBytes =
        visitor.fixedBytes + kTraceDocumentStart.size() + process.size() + kTraceDocumentEnd.size();
    std::vector<BudgetClaim> claims;
    for (std::size_t i = 0; i < plan.records.size(); ++i) {
        fixedBytes += visitor.costs[i].otherBytes;
        // A record with nothing to place makes no claim, since ShareBudget would grant it one call
        // regardless.
        if (visitor.costs[i].perCall && plan.records[i].placeable > 0)
            claims.push_back({plan.records[i].placeable, visitor.costs[i].callBytes, &plan.records[i].inTrace});
    }
    const std::vector<FrameSet>& sets = run.FrameSets();
    // Sized before the claims take pointers into it.
    plan.frameSets.resize(sets.size());
    if (!sets.empty())
        fixedBytes += visitor.sortIndexBytes;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const FramesCost cost = CostOfFrames(run.Facts(), sets[i], sets.size());
        fixedBytes += cost.otherBytes;
        plan.frameSets[i].frames = std::min(sets[i].starts.size(), sets[i].ticks.size());
        if (plan.frameSets[i].frames > 0)
            claims.push_back({plan.frameSets[i].frames, cost.frameBytes, &plan.frameSets[i].inTrace});
    }
    if (budget == 0) {
        for (const BudgetClaim& claim : claims)
            *claim.inTrace = claim.placeable;
    } else {
        // Metadata is paid for first. If it alone uses up the budget, 0 is left to share and each
        // claim gets its minimum of one.
        ShareBudget(Less(budget, fixedBytes), std::move(claims));
    }
    for (std::size_t i = 0; i < sets.size(); ++i) {
        TraceFramesPlan& frames = plan.frameSets[i];
        frames.choice = ChooseLongest(sets[i].ticks.data(), static_cast<std::size_t>(frames.frames), frames.inTrace);
    }
    for (std::size_t i = 0; i < plan.records.size(); ++i) {
        // Averaged records made no claim: their single event is already among the fixed bytes.
        if (!visitor.costs[i].perCall)
            plan.records[i].inTrace = plan.records[i].placeable;
    }
    return plan;
}

TraceRecordPlan TracePlan::For(std::size_t place, std::uint32_t threadId, const RecordFacts& record) const
{
    // By place first: an ended thread's id may be another thread's too.
    if (place < records.size() && records[place].threadId == threadId && records[place].function == record.function &&
        records[place].location == record.location)
        return records[place];
    // Reached when the walk no longer matches the plan's places, as when a record has come in
    // between; the labels and thread id then find the entry.
    const auto found = index.find(std::make_tuple(threadId, record.function, record.location));
    if (found != index.end())
        return records[found->second];
    // A record the plan does not know keeps all its calls. The largest placeable is the mark the
    // trace's writer tests for, and an equal inTrace makes CTracedCalls skip its choice.
    TraceRecordPlan late;
    late.name = record.function;
    late.function = record.function;
    late.location = record.location;
    late.threadId = threadId;
    late.calls = record.averaged ? WindowCalls(record) : record.callCount;
    late.placeable = std::numeric_limits<std::uint64_t>::max();
    late.inTrace = late.placeable;
    return late;
}

// Lists the records first, then the frame sets, which have no location or thread and carry the
// last flag instead.
std::vector<TraceLeftOut> LeftOutByBudget(const TracePlan& plan, const CRun& run)
{
    std::vector<TraceLeftOut> cut;
    for (std::size_t i = 0; i < plan.records.size(); ++i) {
        const TraceRecordPlan& record = plan.records[i];
        if (plan.LeftOutByBudget(i) > 0)
            cut.push_back({record.function, record.location, record.thread, record.calls, plan.LeftOutByBudget(i)});
    }
    const std::vector<FrameSet>& sets = run.FrameSets();
    for (std::size_t i = 0; i < plan.frameSets.size() && i < sets.size(); ++i) {
        const TraceFramesPlan& frames = plan.frameSets[i];
        if (frames.inTrace < frames.frames)
            cut.push_back({sets[i].name, {}, {}, frames.frames, frames.frames - frames.inTrace, true});
    }
    return cut;
}

CTracedCalls::CTracedCalls(const TraceRecordPlan& planned, const CSampleSource& samples)
{
    // The choice that keeps everything: each tick is either longer than the smallest value or
    // equal to it, and the allowance for equal ones covers every placeable call.
    choice.longerThan = std::numeric_limits<std::int64_t>::min();
    choice.alsoOfLength = planned.placeable;
    if (planned.inTrace < planned.placeable) {
        // Only ticks of calls with a start are gathered, the ones the writer will ask about.
        // Others would take up places in the choice and leave fewer calls in the trace than
        // planned.
        std::vector<std::int64_t> ticks;
        ticks.reserve(static_cast<std::size_t>(planned.placeable));
        samples.ForEach([&](const SampleSpan& span) {
            if (span.starts != nullptr)
                ticks.insert(ticks.end(), span.ticks, span.ticks + span.count);
        });
        choice = ChooseLongestCalls(std::move(ticks), planned.inTrace);
    }
}

// Finds the threshold without copying or reordering the ticks, in eight passes over them. The
// result keeps every tick above longerThan and alsoOfLength of those equal to it, so ties never
// push the total past keep: for 5, 9, 7, 7, 3 and keep 2 it is 7 and 1, the 9 and one 7.
TraceCallChoice ChooseLongest(const std::int64_t* ticks, std::size_t count, std::uint64_t keep)
{
    TraceCallChoice choice;
    if (keep == 0 || count == 0) {
        // No tick is longer than the largest value.
        choice.longerThan = std::numeric_limits<std::int64_t>::max();
        return choice;
    }
    if (keep >= count) {
        choice.longerThan = std::numeric_limits<std::int64_t>::min();
        choice.alsoOfLength = count;
        return choice;
    }
    // The keep-th longest, a byte at a time from the highest: each pass
    // counts the ticks that share the bytes found so far by their next
    // byte. Keys are the ticks with the sign bit turned, so that they order
    // as unsigned numbers.
    constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
    std::uint64_t found = 0;
    std::uint64_t rank = keep;   // among the ticks that share found's bytes, from the longest
    for (int shift = 56; shift >= 0; shift -= 8) {
        // Masks the bytes already found. The first pass has none, and is told apart because
        // shifting a 64-bit value by 64 is undefined.
        const std::uint64_t known = shift == 56 ? 0 : ~std::uint64_t{0} << (shift + 8);
        std::uint64_t counts[256] = {};
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t key = static_cast<std::uint64_t>(ticks[i]) ^ kSign;
            if ((key & known) == found)
                ++counts[(key >> shift) & 0xFF];
        }
        int digit = 255;
        // Goes down from the largest byte, passing over groups of longer ticks. It stops before
        // digit falls below 0, because rank is at least 1 and at most the number of ticks counted
        // in this pass. In the example the last pass takes off the 9, leaving rank 1 within the
        // two 7s.
        while (rank > counts[digit]) {
            rank -= counts[digit];
            --digit;
        }
        found |= static_cast<std::uint64_t>(digit) << shift;
    }
    // Turns the sign bit back to get the tick itself; rank is now its place among the ticks of
    // exactly that length.
    choice.longerThan = static_cast<std::int64_t>(found ^ kSign);
    choice.alsoOfLength = rank;
    return choice;
}

// The same choice as ChooseLongest, for ticks already gathered in a vector; it takes them by value
// because nth_element reorders them.
TraceCallChoice ChooseLongestCalls(std::vector<std::int64_t> ticks, std::uint64_t keep)
{
    TraceCallChoice choice;
    if (keep == 0 || ticks.empty()) {
        choice.longerThan = std::numeric_limits<std::int64_t>::max();
        return choice;
    }
    if (keep >= ticks.size()) {
        choice.longerThan = std::numeric_limits<std::int64_t>::min();
        choice.alsoOfLength = ticks.size();   // the shortest there can be, every one of them
        return choice;
    }
    const auto nth = ticks.begin() + static_cast<std::ptrdiff_t>(keep - 1);
    // Descending order puts the keep-th longest at nth, so keep - 1 is its index.
    std::nth_element(ticks.begin(), nth, ticks.end(), std::greater<std::int64_t>());
    choice.longerThan = *nth;
    const std::uint64_t longer = static_cast<std::uint64_t>(
        std::count_if(ticks.begin(), ticks.end(), [&](std::int64_t value) { return value > choice.longerThan; }));
    // At least 1, as nth is among the kept but not longer than itself. For 5, 9, 7, 7, 3 and keep
    // 3, nth is 7 and one tick is longer, which leaves 2.
    choice.alsoOfLength = keep - longer;
    return choice;
}

}  // namespace profiler::detail
