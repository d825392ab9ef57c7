#ifndef PROFILER_TRACE_EVENT_H
#define PROFILER_TRACE_EVENT_H

// Internal to the profiler: the events of the trace file, in the Trace Event
// Format. A per-call record's calls are lean complete events: its trace name,
// times and ids, nothing a viewer would read again on every call; its labels
// and counts are in one metadata event of the record. A record's name is
// escaped once, into the texts every call event of it shares.
// Times are trace times (TraceTime.h): nanoseconds, written as microseconds
// with the decimals the clock resolves.
//
// A document is kTraceDocumentStart, the events separated by
// kTraceEventSeparator, then kTraceDocumentEnd.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace profiler::detail {

constexpr std::string_view kTraceDocumentStart = "{\"traceEvents\":[\n";
constexpr std::string_view kTraceEventSeparator = ",\n";
constexpr std::string_view kTraceDocumentEnd = "\n],\"displayTimeUnit\":\"ms\"}\n";

// A record's labels, in the system's code page, and its name in the trace.
struct TraceLabels {
    std::string_view name;
    std::string_view function;
    std::string_view location;
    std::string_view notes;
};

// An averaged record's figures; the times are trace times.
struct TraceAverage {
    std::uint64_t calls;     // calls the record counted
    std::uint64_t samples;   // samples it added
    std::int64_t mean;
    std::int64_t min;
    std::int64_t max;
    bool windowFilled;       // the event is the call that filled the window, else the latest one added
};

// What the trace holds of a per-call record's calls.
struct TraceCounts {
    std::uint64_t calls;            // closed calls
    std::uint64_t inTrace;
    std::uint64_t leftOutByBudget;  // calls the trace could have placed, left out to stay in its budget
    std::uint64_t withoutStart;     // calls with no start kept (made before the trace was on, or lost)
};

class CTraceRecordText {
public:
    // name in the system's code page; decimals as TraceTimeDecimals.
    CTraceRecordText(std::uint32_t pid, std::uint32_t tid, std::string_view name, unsigned decimals);

    // Room that WriteCall needs at out.
    std::size_t MaxCallEventLength() const { return maxCallEventLength; }

    // {"name":name,"ph":"X","ts":start,"dur":duration,"pid":pid,"tid":tid}
    // at out, without terminator; returns the end. Every call of a record
    // is the same but for its times, so that viewers that key a frame by
    // its name and args (speedscope) add a record's calls together.
    char* WriteCall(char* out, std::int64_t start, std::int64_t duration) const;
    void AppendCall(std::string& out, std::int64_t start, std::int64_t duration) const;

private:
    std::string head;    // {"name":..,"ph":"X","ts":
    std::string ids;     // ,"pid":..,"tid":..}
    unsigned decimals;
    std::size_t maxCallEventLength;
};

// An averaged record's one event: {"name":..,"cat":"averaged","ph":"X",
// "ts":..,"dur":..,"pid":..,"tid":..,"args":{"location":..,"notes":..,
// "calls":..,"samples":..,"mean":..,"min":..,"max":..,"dur is":..}}, the
// figures in microseconds; "dur is" says which call the duration is.
void AppendAveragedEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, const TraceLabels& labels,
                         unsigned decimals, std::int64_t start, std::int64_t duration, const TraceAverage& average);

// A per-call record's metadata: {"name":"region","ph":"M","pid":..,"tid":..,
// "args":{"name":..,"function":..,"location":..,"notes":..,"calls":..,
// "in trace":..,"left out for the budget":..,"left out without a start":..}}.
void AppendRegionEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, const TraceLabels& labels,
                       const TraceCounts& counts);

// {"name":"thread_name","ph":"M","pid":pid,"tid":tid,"args":{"name":name}}
void AppendThreadNameEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, std::string_view systemName);
// {"name":"thread_sort_index","ph":"M","pid":pid,"tid":tid,"args":{"sort_index":index}}:
// viewers show tracks of lower indices above.
void AppendThreadSortIndexEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, std::int64_t index);
// A marked frame on its set's track: {"name":"Frame 2","cat":"frame","ph":"X",
// "ts":start,"dur":duration,"pid":pid,"tid":tid,"args":{"frame":2,"over budget":false}};
// in whole microseconds (FrameTraceTimes), so that a viewer that adds the
// start and the duration as doubles lands exactly on the next frame's start.
void AppendFrameEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, std::string_view setName,
                      std::uint64_t frame, std::int64_t startMicroseconds, std::int64_t durationMicroseconds,
                      bool overBudget);
// A frame set's track's counts: {"name":"frames","ph":"M","pid":pid,"tid":tid,
// "args":{"name":track,"frames":..,"in trace":..,"left out for the budget":..}}.
void AppendFramesEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, std::string_view trackName,
                       std::uint64_t frames, std::uint64_t inTrace);
// {"name":"process_name","ph":"M","pid":pid,"args":{"name":name}}
void AppendProcessNameEvent(std::string& out, std::uint32_t pid, std::string_view systemName);

}  // namespace profiler::detail

#endif
