/*
 * Works out how many calls of each record fit the trace's byte budget, and which calls those are.
 * PlanTrace walks the run with CPlanVisitor to count calls and measure events, lets NameRecords
 * settle the names, on which an event's length depends, and has ShareBudget divide the bytes.
 * TracePlan::For then finds a record's entry, and CTracedCalls turns its count into a choice of
 * the longest calls through ChooseLongestCalls. Sizes are upper bounds, reckoned from the longest
 * texts a record can need.
 */
#include "profiler/output/TracePlan.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

#include "profiler/output/Average.h"
#include "profiler/output/SaturatingTicks.h"
#include "profiler/output/TraceEvent.h"
#include "profiler/output/TraceTime.h"

namespace profiler::detail {

namespace {

constexpr std::int64_t kLongestTime = std::numeric_limits<std::int64_t>::min();   // the longest text there is
constexpr std::uint64_t kLongestCount = std::numeric_limits<std::uint64_t>::max();

// Measures the text without decimals and adds the point and the decimals by count: 2 characters
// and 3 decimals make 2 + 1 + 3 = 6.
std::size_t ShortTimeLength(std::int64_t nanoseconds, unsigned decimals)
{
    char text[kTraceTimeTextCapacity];
    return static_cast<std::size_t>(WriteShortTraceTime(text, nanoseconds, 0) - text) + (decimals > 0 ? 1 : 0) +
           decimals;
}

// What the plan needs of a record beside its plan: the bytes one call of it
// takes at most, and the bytes of its other events.
struct RecordCost {
    std::uint64_t callBytes = 0;   // once the record is named
    std::uint64_t timeBytes = 0;   // of its longest start and duration texts
    std::uint64_t otherBytes = 0;
    // Set for records whose calls compete for the budget; an averaged record has at most one
    // event, which otherBytes covers.
    bool perCall = false;
};

// Gathers what the plan needs in one walk. Each Record call adds one entry to plan.records, labels
// and costs alike, so an index means the same record in all three; code that skips one of them
// would shift the later records' costs and names. Facts and plan are held by reference and must
// outlive the visitor.
class CPlanVisitor final : public CRunVisitor {
public:
    CPlanVisitor(const RunFacts& facts, TracePlan& plan) : facts(facts), plan(plan) {}

    void Thread(const ThreadFacts& thread) override
    {
        std::string event;
        AppendThreadNameEvent(event, facts.processId, thread.id, thread.title);
        // The event is built just to be measured; its text is dropped.
        fixedBytes += kTraceEventSeparator.size() + event.size();
    }

    void Record(const ThreadFacts& thread, const RecordFacts& record, const CSampleSource& samples) override
    {
        TraceRecordPlan entry;
        entry.name = record.function;
        entry.function = record.function;
        entry.location = record.location;
        entry.thread = thread.title;
        entry.threadId = thread.id;
        labels.push_back({record.function, record.location, record.notes, thread.id});
        RecordCost cost;
        if (record.averaged) {
            entry.calls = WindowCalls(record);
            // A negative mark means that no call has closed yet, so there is no event to place.
            entry.placeable = record.markTicks < 0 ? 0 : 1;
        } else {
            entry.calls = record.callCount;
            cost.perCall = true;
            // Both extremes are kept because either can have the longer text: a start of -5000 is
            // written with a sign and can outgrow one of 900. Starting from 0 leaves a valid
            // length for a record with no placeable call.
            std::int64_t longestStart = 0;
            std::int64_t shortestStart = 0;
            std::int64_t longestDuration = 0;
            std::int64_t shortestDuration = 0;
            samples.ForEach([&](const SampleSpan& span) {
                // Such calls have no start times: they count in entry.calls but not in
                // entry.placeable, so they take no share of the budget.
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
            cost.timeBytes = std::max(ShortTimeLength(longestStart, plan.decimals),
                                      ShortTimeLength(shortestStart, plan.decimals)) +
                             std::max(ShortTimeLength(longestDuration, plan.decimals),
                                      ShortTimeLength(shortestDuration, plan.decimals));
        }
        // The region event or the averaged one, with the longest figures.
        std::string event;
        // The name NameRecords gives if the function label turns out to be shared. That is not
        // known until the walk ends, so the longer form is measured.
        const std::string longName = record.function + " (" + record.location + ")";
        const TraceLabels longLabels{longName, record.function, record.location, record.notes};
        if (record.averaged) {
            const TraceAverage average{kLongestCount, kLongestCount, kLongestTime, kLongestTime, kLongestTime, true};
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
    // Bytes of the thread naming events with their separators; PlanTrace adds the document's own
    // texts.
    std::uint64_t fixedBytes = 0;
};

// Where two records share a function label but not the location, both
// names take the location.
void NameRecords(TracePlan& plan, const std::vector<CPlanVisitor::Labels>& labels)
{
    std::map<std::string, std::string> firstLocation;
    std::map<std::string, bool> shared;
    for (const CPlanVisitor::Labels& record : labels) {
        const auto found = firstLocation.emplace(record.function, record.location);
        // The same function at the same location, as on two threads, is no clash and keeps its
        // plain name.
        if (!found.second && found.first->second != record.location)
            shared[record.function] = true;
    }
    // A second pass, since the first record of a shared label was met before the clash was known.
    // "Load" at a.cpp and at b.cpp becomes "Load (a.cpp)" and "Load (b.cpp)".
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (shared.count(labels[i].function) != 0)
            plan.records[i].name = labels[i].function + " (" + labels[i].location + ")";
    }
}

// Shares what the other events leave evenly among the per-call records, smallest need first, so
// that what a small record does not use goes to the larger ones. With 1000 bytes, 50 a call and
// needs of 100, 450 and 900: the first share is 333 and 100 is taken; the next is 900 / 2 = 450,
// taken whole; the last gets 450, which is 9 of its 18 calls.
void ShareBudget(TracePlan& plan, const std::vector<RecordCost>& costs, std::uint64_t fixedBytes)
{
    // Subtractions stop at 0 here and below, as an unsigned difference would wrap to a huge
    // budget.
    std::uint64_t remaining = plan.budget > fixedBytes ? plan.budget - fixedBytes : 0;
    std::vector<std::size_t> perCall;
    for (std::size_t i = 0; i < costs.size(); ++i) {
        remaining = remaining > costs[i].otherBytes ? remaining - costs[i].otherBytes : 0;
        // A record with nothing to place is kept out, or it would lower the others' shares and be
        // given the minimum of one call.
        if (costs[i].perCall && plan.records[i].placeable > 0)
            perCall.push_back(i);
    }
    // Capped at the largest count instead of overflowing, which would sort a huge record among the
    // small ones. callBytes is a divisor, so it must be filled in before this runs.
    const auto need = [&](std::size_t i) {
        const std::uint64_t calls = plan.records[i].placeable;
        return calls > kLongestCount / costs[i].callBytes ? kLongestCount : calls * costs[i].callBytes;
    };
    // Stable, so records of equal need keep the walk's order and the plan comes out the same each
    // time.
    std::stable_sort(perCall.begin(), perCall.end(), [&](std::size_t a, std::size_t b) { return need(a) < need(b); });
    std::uint64_t left = perCall.size();
    for (const std::size_t i : perCall) {
        // Divides by the records still to serve, this one included, then counts it off; the
        // divisor is thus at least 1.
        const std::uint64_t share = remaining / left--;
        TraceRecordPlan& record = plan.records[i];
        if (need(i) <= share) {
            record.inTrace = record.placeable;
        } else {
            // Never a record left out whole.
            record.inTrace = std::max<std::uint64_t>(1, share / costs[i].callBytes);
        }
        // The minimum of one call can cost more than is left: with a share of 30 and calls of 50
        // bytes, 50 are taken and the remainder becomes 0.
        const std::uint64_t taken = record.inTrace * costs[i].callBytes;
        remaining = remaining > taken ? remaining - taken : 0;
    }
}

}  // namespace

// Converts the two ends and subtracts, so calls that end on the same tick get the same end
// whatever their starts. With init 1000, start 1500 and 500 ticks, the ends converted are 500 and
// 1000.
TraceCallTimes CallTimes(std::int64_t startTicks, std::int64_t ticks, std::int64_t initTicks, std::int64_t frequency)
{
    const std::int64_t start = TicksToNanoseconds(SaturatingDifference(startTicks, initTicks), frequency);
    const std::int64_t end =
        TicksToNanoseconds(SaturatingDifference(SaturatingSum(startTicks, ticks), initTicks), frequency);
    return {start, SaturatingDifference(end, start)};
}

TracePlan PlanTrace(const CRun& run)
{
    return PlanTrace(run, run.Facts().traceBudget);
}

// The steps depend on their order: names need the whole walk, callBytes needs the final names, and
// ShareBudget needs callBytes. A budget of 0 means no limit.
TracePlan PlanTrace(const CRun& run, std::uint64_t budget)
{
    TracePlan plan;
    plan.budget = budget;
    plan.decimals = TraceTimeDecimals(run.Facts().frequency);
    CPlanVisitor visitor(run.Facts(), plan);
    run.Walk(visitor);
    NameRecords(plan, visitor.labels);
    for (std::size_t i = 0; i < plan.records.size(); ++i)
        plan.index.emplace(std::make_tuple(plan.records[i].threadId, plan.records[i].function, plan.records[i].location), i);
    for (std::size_t i = 0; i < plan.records.size(); ++i) {
        const CTraceRecordText text(run.Facts().processId, visitor.labels[i].thread, plan.records[i].name,
                                    plan.decimals);
        // Swaps the general room for two times for the longest texts measured in this record, so
        // that more calls fit. Were the capacity 24, a bound of 200 with 20 bytes of times would
        // give 2 + 200 - 48 + 20 = 174.
        visitor.costs[i].callBytes = kTraceEventSeparator.size() + text.MaxCallEventLength() -
                                     2 * kTraceTimeTextCapacity + visitor.costs[i].timeBytes;
    }
    std::string process;
    AppendProcessNameEvent(process, run.Facts().processId, run.Facts().buildInfo);
    const std::uint64_t fixedBytes =
        visitor.fixedBytes + kTraceDocumentStart.size() + process.size() + kTraceDocumentEnd.size();
    if (budget == 0) {
        for (TraceRecordPlan& record : plan.records)
            record.inTrace = record.placeable;
    } else {
        ShareBudget(plan, visitor.costs, fixedBytes);
    }
    // ShareBudget passes over averaged records, whose bytes it has already set aside, so their one
    // event is granted here.
    for (std::size_t i = 0; i < plan.records.size(); ++i) {
        if (!visitor.costs[i].perCall)
            plan.records[i].inTrace = plan.records[i].placeable;
    }
    return plan;
}

// place is the record's position in the walk. It is trusted just when thread, function and
// location all agree; otherwise the index is searched by those three.
TraceRecordPlan TracePlan::For(std::size_t place, std::uint32_t threadId, const RecordFacts& record) const
{
    // By place first: an ended thread's id may be another thread's too.
    if (place < records.size() && records[place].threadId == threadId && records[place].function == record.function &&
        records[place].location == record.location)
        return records[place];
    const auto found = index.find(std::make_tuple(threadId, record.function, record.location));
    if (found != index.end())
        return records[found->second];
    TraceRecordPlan late;
    late.name = record.function;
    late.function = record.function;
    late.location = record.location;
    late.threadId = threadId;
    late.calls = record.averaged ? WindowCalls(record) : record.callCount;
    // A record the plan does not know gets equal, unlimited counts, so CTracedCalls makes no cut.
    // Its name stays the plain function label.
    late.placeable = std::numeric_limits<std::uint64_t>::max();
    late.inTrace = late.placeable;
    return late;
}

std::vector<TraceLeftOut> LeftOutByBudget(const TracePlan& plan)
{
    std::vector<TraceLeftOut> cut;
    for (std::size_t i = 0; i < plan.records.size(); ++i) {
        const TraceRecordPlan& record = plan.records[i];
        if (plan.LeftOutByBudget(i) > 0)
            cut.push_back({record.function, record.location, record.thread, record.calls, plan.LeftOutByBudget(i)});
    }
    return cut;
}

// Starts with a choice that admits every call: all lengths above the smallest value pass, and
// calls of exactly that value fall under the allowance. The durations are copied and searched just
// when the plan grants fewer calls than can be placed.
CTracedCalls::CTracedCalls(const TraceRecordPlan& planned, const CSampleSource& samples)
{
    choice.longerThan = std::numeric_limits<std::int64_t>::min();
    choice.alsoOfLength = planned.placeable;
    if (planned.inTrace < planned.placeable) {
        std::vector<std::int64_t> ticks;
        ticks.reserve(static_cast<std::size_t>(planned.placeable));
        samples.ForEach([&](const SampleSpan& span) {
            // Calls with no start are left out here too, or long ones among them would use up
            // places in the trace.
            if (span.starts != nullptr)
                ticks.insert(ticks.end(), span.ticks, span.ticks + span.count);
        });
        choice = ChooseLongestCalls(std::move(ticks), planned.inTrace);
    }
}

// Describes the longest calls by a length to exceed and a number of calls of exactly that length,
// so ties do not break the count. For 5, 9, 5, 7, 5 and keep 3, the third longest is 5; two calls
// are longer, so one call of length 5 is also kept. Takes its own vector because the search
// reorders it.
TraceCallChoice ChooseLongestCalls(std::vector<std::int64_t> ticks, std::uint64_t keep)
{
    TraceCallChoice choice;
    if (keep == 0 || ticks.empty()) {
        // No length exceeds the largest value, so no call passes as longer.
        choice.longerThan = std::numeric_limits<std::int64_t>::max();
        return choice;
    }
    if (keep >= ticks.size()) {
        choice.longerThan = std::numeric_limits<std::int64_t>::min();
        choice.alsoOfLength = ticks.size();   // the shortest there can be, every one of them
        return choice;
    }
    // keep lies between 1 and one less than the size here, so the position is valid.
    const auto nth = ticks.begin() + static_cast<std::ptrdiff_t>(keep - 1);
    // Puts the keep-th longest in its place without sorting the rest; greater makes the order run
    // from longest to shortest.
    std::nth_element(ticks.begin(), nth, ticks.end(), std::greater<std::int64_t>());
    choice.longerThan = *nth;
    const std::uint64_t longer = static_cast<std::uint64_t>(
        std::count_if(ticks.begin(), ticks.end(), [&](std::int64_t value) { return value > choice.longerThan; }));
    // At least 1: the longer calls all stand before nth, so there are at most keep - 1 of them.
    choice.alsoOfLength = keep - longer;
    return choice;
}

}  // namespace profiler::detail
