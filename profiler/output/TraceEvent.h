#ifndef PROFILER_TRACE_EVENT_H
#define PROFILER_TRACE_EVENT_H

// Internal to the profiler: the events of the trace file, in the Trace Event
// Format. A record's labels are escaped once, into the texts every event of
// the record shares; an event then costs copies of those and its numbers.
// Times are trace times (TraceTime.h): nanoseconds, written as microseconds.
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

// An averaged record's figures; the times are trace times.
struct STraceAverage {
    std::uint64_t calls;     // calls the record counted
    std::uint64_t samples;   // samples it added
    std::int64_t mean;
    std::int64_t min;
    std::int64_t max;
    bool windowFilled;       // the event is the call that filled the window, else the latest one added
};

class CTraceRecordText {
public:
    // Labels in the system's code page; the category as it is to read.
    CTraceRecordText(std::uint32_t pid, std::uint32_t tid, std::string_view function, std::string_view location,
                     std::string_view notes, std::string_view category);

    // Room that WriteCall needs at out.
    std::size_t MaxCallEventLength() const { return maxCallEventLength; }

    // {"name":function,"cat":category,"ph":"X","ts":start,"dur":duration,"id":call,
    //  "pid":pid,"tid":tid,"args":{"location":..,"notes":..}}
    // at out, without terminator; returns the end. Every call of a record
    // has the same args, so that viewers that key a frame by its name and
    // args (speedscope) add a record's calls together; the call number is
    // in the id, which complete events leave to their reader.
    char* WriteCall(char* out, std::int64_t start, std::int64_t duration, std::uint32_t call) const;
    void AppendCall(std::string& out, std::int64_t start, std::int64_t duration, std::uint32_t call) const;

    // As a call's event with no id, with the figures in args: "calls",
    // "samples", and "mean", "min", "max" in microseconds, and "dur is",
    // which call the event's duration is.
    void AppendAveraged(std::string& out, std::int64_t start, std::int64_t duration,
                        const STraceAverage& average) const;

private:
    std::string head;    // {"name":..,"cat":..,"ph":"X","ts":
    std::string ids;     // ,"pid":..,"tid":..,"args":{"location":..,"notes":..
    std::size_t maxCallEventLength;
};

// {"name":"thread_name","ph":"M","pid":pid,"tid":tid,"args":{"name":name}}
void AppendThreadNameEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, std::string_view systemName);
// {"name":"thread_sort_index","ph":"M","pid":pid,"tid":tid,"args":{"sort_index":index}}:
// viewers show tracks of lower indices above.
void AppendThreadSortIndexEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, std::int64_t index);
// A marked frame on its set's track: {"name":"Frame 2","cat":"frame","ph":"X",
// "ts":start,"dur":duration,"pid":pid,"tid":tid,"args":{"frame":2,"over budget":false}};
// trace times.
void AppendFrameEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, std::string_view setName,
                      std::uint64_t frame, std::int64_t start, std::int64_t duration, bool overBudget);
// {"name":"process_name","ph":"M","pid":pid,"args":{"name":name}}
void AppendProcessNameEvent(std::string& out, std::uint32_t pid, std::string_view systemName);

}  // namespace profiler::detail

#endif
