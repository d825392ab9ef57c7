#ifndef PROFILER_OUTPUT_TRACE_PLAN_H
#define PROFILER_OUTPUT_TRACE_PLAN_H

// Internal to the profiler: what the trace holds of each record and of each
// frame set's track, decided before it is written, so that the trace stays
// within the run's budget and the summary says what it left out. Every
// record keeps all its calls, and every track all its frames, while they fit
// in an equal share of the budget; the hot ones share what the others
// leave, keep their longest calls or frames, and each keeps at least one. A record's trace name is
// its function label, with its location beside it where another record has
// the same function label, so that viewers that key on the name alone keep
// one row per record.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "profiler/run/RunModel.h"

namespace profiler::detail {

struct TraceRecordPlan {
    std::string name;             // in the system's code page, as the labels
    std::string function;
    std::string location;
    std::string thread;           // its thread's title
    std::uint32_t threadId = 0;
    std::uint64_t calls = 0;      // closed calls (an averaged record's window)
    std::uint64_t placeable = 0;  // kept calls with a start: the most the trace can place
    std::uint64_t inTrace = 0;    // of those, the ones it holds
};

// Of a record's placeable calls (or a set's frames), which the trace keeps
// when it keeps `keep` of them: its longest, and of those as long as the
// shortest kept, the earliest. Calls longer than longerThan are kept, and
// the first alsoOfLength calls of exactly that length.
struct TraceCallChoice {
    std::int64_t longerThan = 0;
    std::uint64_t alsoOfLength = 0;
};
TraceCallChoice ChooseLongestCalls(std::vector<std::int64_t> ticks, std::uint64_t keep);
// The same of the ticks where they are, without a copy: a set of ten
// million frames is chosen from in place.
TraceCallChoice ChooseLongest(const std::int64_t* ticks, std::size_t count, std::uint64_t keep);

// A frame set's track: its frames, and those the trace holds.
struct TraceFramesPlan {
    std::uint64_t frames = 0;    // the set's kept frames
    std::uint64_t inTrace = 0;
    TraceCallChoice choice;      // which, asked in frame order
};

struct TracePlan {
    std::uint64_t budget = 0;                 // 0: no limit
    unsigned decimals = 3;                    // of a microsecond, as the clock resolves
    std::vector<TraceRecordPlan> records;     // in walk order
    std::vector<TraceFramesPlan> frameSets;   // in the run's order of sets

    std::uint64_t LeftOutByBudget(std::size_t record) const
    {
        return records[record].placeable - records[record].inTrace;
    }
    // The plan of the record at that place of a later walk. A live run is
    // walked again while its threads may still time: where the place holds
    // another record, it is found by its thread and labels; a record that
    // came after the plan keeps all its calls.
    TraceRecordPlan For(std::size_t place, std::uint32_t threadId, const RecordFacts& record) const;

    std::map<std::tuple<std::uint32_t, std::string, std::string>, std::size_t> index;
};

// The run's plan at its facts' budget; budget 0 (as the facts may say) holds
// every placeable call.
TracePlan PlanTrace(const CRun& run);
TracePlan PlanTrace(const CRun& run, std::uint64_t budget);

// A record, or a frame set (frameSet true, its name in function), the
// budget cut, as the summary tells of it.
struct TraceLeftOut {
    std::string function;   // in the system's code page
    std::string location;
    std::string thread;     // its thread's title
    std::uint64_t calls = 0;   // of a frame set, its frames
    std::uint64_t leftOut = 0;
    bool frameSet = false;
};
// The records first, in walk order, then the frame sets; the run gives the
// sets' names.
std::vector<TraceLeftOut> LeftOutByBudget(const TracePlan& plan, const CRun& run);

// Which of a record's placeable calls the trace holds, asked in call order
// (or which of a set's frames, in frame order).
class CTracedCalls {
public:
    CTracedCalls(const TraceRecordPlan& planned, const CSampleSource& samples);
    explicit CTracedCalls(const TraceCallChoice& choice) : choice(choice) {}
    // Whether the next placeable call, of these ticks, is in the trace.
    bool Next(std::int64_t ticks)
    {
        if (ticks < choice.longerThan)
            return false;
        if (ticks == choice.longerThan) {
            if (choice.alsoOfLength == 0)
                return false;
            --choice.alsoOfLength;
        }
        return true;
    }

private:
    TraceCallChoice choice;
};

// A call's start and duration in trace times: both ends from Init, so that a
// call inside another ends inside it too; saturating, for a crafted
// capture's starts and init.
struct TraceCallTimes {
    std::int64_t start;
    std::int64_t duration;
};
TraceCallTimes CallTimes(std::int64_t startTicks, std::int64_t ticks, std::int64_t initTicks, std::int64_t frequency);
// A frame's start and duration in whole microseconds, both ends from Init
// and rounded down alike, so that a frame ends at the very number the next
// one starts at: whole numbers add exactly as doubles too.
TraceCallTimes FrameTimes(std::int64_t startTicks, std::int64_t ticks, std::int64_t initTicks, std::int64_t frequency);

}  // namespace profiler::detail

#endif
