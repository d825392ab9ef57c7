/*
 * Writes the events of a trace as JSON text, one object at a time: spans with a start and a
 * duration (phase X) and metadata (phase M). Calls of a region, which may be many, go through
 * CTraceRecordText, which makes the unchanging text once for a record and then adds only the two
 * times for each call. The other events are built whole at each call and appended to the caller's
 * string.
 */
#include "profiler/output/TraceEvent.h"

#include <cstring>

#include "profiler/output/JsonWriter.h"
#include "profiler/output/TraceTime.h"

namespace profiler::detail {

namespace {

constexpr std::string_view kDurationKey = ",\"dur\":";

// Returns the end of what it copied, so that calls can be chained. It adds no terminator and
// checks no room: the buffer must be large enough.
char* Copy(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

void AppendShortTime(std::string& out, std::int64_t nanoseconds, unsigned decimals)
{
    char text[kTraceTimeTextCapacity];
    // The writer returns the end of its text, so the two pointers make a range and no terminator
    // is needed.
    out.append(text, WriteShortTraceTime(text, nanoseconds, decimals));
}

void AppendTraceTime(std::string& out, std::int64_t nanoseconds)
{
    char text[kTraceTimeTextCapacity];
    out.append(text, WriteTraceTime(text, nanoseconds));
}

// Writes the two members alone; the commas and braces around them are left to the caller.
void AppendIds(std::string& out, std::uint32_t pid, std::uint32_t tid)
{
    out += "\"pid\":";
    AppendJsonUnsigned(out, pid);
    out += ",\"tid\":";
    AppendJsonUnsigned(out, tid);
}

}  // namespace

// Splits an event into the text before the start time and the text after the duration. The second
// part begins with a comma and closes the object, so the pieces fit together with nothing between
// them.
CTraceRecordText::CTraceRecordText(std::uint32_t pid, std::uint32_t tid, std::string_view name, unsigned decimals)
    : decimals(decimals)
{
    head = "{\"name\":";
    AppendJsonString(head, name);
    head += ",\"ph\":\"X\",\"ts\":";
    ids = ",";
    AppendIds(ids, pid, tid);
    ids += "}";
    // An upper bound, with both times at their full capacity. For the name A, pid 12 and tid 34
    // the fixed parts are 26, 7 and 19 bytes, so 52 and two times.
    maxCallEventLength = head.size() + kTraceTimeTextCapacity + kDurationKey.size() + kTraceTimeTextCapacity +
                         ids.size();
}

// Needs room for maxCallEventLength bytes at out and returns the end of the event, with no
// terminator. The pieces and their order must match the sum in the constructor.
char* CTraceRecordText::WriteCall(char* out, std::int64_t start, std::int64_t duration) const
{
    out = Copy(out, head);
    out = WriteShortTraceTime(out, start, decimals);
    out = Copy(out, kDurationKey);
    out = WriteShortTraceTime(out, duration, decimals);
    return Copy(out, ids);
}

void CTraceRecordText::AppendCall(std::string& out, std::int64_t start, std::int64_t duration) const
{
    const std::size_t used = out.size();
    // Grown to the most an event can take, written in place, then cut back to what was used. The
    // pointer is taken after growing, because that may move the string's buffer.
    out.resize(used + maxCallEventLength);
    char* const begin = &out[0];
    out.resize(static_cast<std::size_t>(WriteCall(begin + used, start, duration) - begin));
}

// One event stands for all calls of an averaged record. Its start and duration are those of a
// single call, while the figures over the calls are in args.
void AppendAveragedEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, const TraceLabels& labels,
                         unsigned decimals, std::int64_t start, std::int64_t duration, const TraceAverage& average)
{
    out += "{\"name\":";
    AppendJsonString(out, labels.name);
    out += ",\"cat\":\"averaged\",\"ph\":\"X\",\"ts\":";
    AppendShortTime(out, start, decimals);
    out += kDurationKey;
    AppendShortTime(out, duration, decimals);
    out += ",";
    AppendIds(out, pid, tid);
    out += ",\"args\":{\"location\":";
    AppendJsonString(out, labels.location);
    out += ",\"notes\":";
    AppendJsonString(out, labels.notes);
    out += ",\"calls\":";
    AppendJsonUnsigned(out, average.calls);
    out += ",\"samples\":";
    AppendJsonUnsigned(out, average.samples);
    out += ",\"mean\":";
    AppendTraceTime(out, average.mean);
    out += ",\"min\":";
    AppendTraceTime(out, average.min);
    out += ",\"max\":";
    AppendTraceTime(out, average.max);
    // The += gives back out itself, so the key is already in place when the value is appended. The
    // value tells the reader which call the event's duration belongs to.
    AppendJsonString(out += ",\"dur is\":", average.windowFilled ? "the call that filled the window"
                                                                  : "the latest call added to the open window");
    // Closes args and then the event.
    out += "}}";
}

void AppendRegionEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, const TraceLabels& labels,
                       const TraceCounts& counts)
{
    CJsonObject event(out);
    event.String("name", "region");
    event.String("ph", "M");
    event.Unsigned("pid", pid);
    event.Unsigned("tid", tid);
    // Declared after event and so destroyed before it, which keeps the inner object's end ahead of
    // the outer one's.
    CJsonObject args(event.Key("args"));
    args.String("name", labels.name);
    args.String("function", labels.function);
    args.String("location", labels.location);
    args.String("notes", labels.notes);
    args.Unsigned("calls", counts.calls);
    args.Unsigned("in trace", counts.inTrace);
    args.Unsigned("left out for the budget", counts.leftOutByBudget);
    args.Unsigned("left out without a start", counts.withoutStart);
}

void AppendThreadNameEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, std::string_view systemName)
{
    CJsonObject event(out);
    event.String("name", "thread_name");
    event.String("ph", "M");
    event.Unsigned("pid", pid);
    event.Unsigned("tid", tid);
    // The temporary lasts until the end of this statement, so args is finished before event is.
    CJsonObject(event.Key("args")).String("name", systemName);
}

void AppendProcessNameEvent(std::string& out, std::uint32_t pid, std::string_view systemName)
{
    CJsonObject event(out);
    event.String("name", "process_name");
    event.String("ph", "M");
    event.Unsigned("pid", pid);
    CJsonObject(event.Key("args")).String("name", systemName);
}

void AppendThreadSortIndexEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, std::int64_t index)
{
    CJsonObject event(out);
    event.String("name", "thread_sort_index");
    event.String("ph", "M");
    event.Unsigned("pid", pid);
    event.Unsigned("tid", tid);
    // The index may be negative, so it is written as a signed number straight into the string that
    // Key returns.
    AppendJsonSigned(CJsonObject(event.Key("args")).Key("sort_index"), index);
}

void AppendFrameEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, std::string_view setName,
                      std::uint64_t frame, std::int64_t startMicroseconds, std::int64_t durationMicroseconds,
                      bool overBudget)
{
    CJsonObject event(out);
    // The frame's number is made part of the name: a set called Main and frame 17 give "Main 17".
    std::string name(setName);
    name += ' ';
    AppendJsonUnsigned(name, frame);
    event.String("name", name);
    event.String("cat", "frame");
    event.String("ph", "X");
    AppendJsonSigned(event.Key("ts"), startMicroseconds);
    AppendJsonSigned(event.Key("dur"), durationMicroseconds);
    event.Unsigned("pid", pid);
    event.Unsigned("tid", tid);
    CJsonObject args(event.Key("args"));
    args.Unsigned("frame", frame);
    // Appended without quotes, so that it is a JSON boolean and not a string.
    args.Key("over budget") += overBudget ? "true" : "false";
}

void AppendFramesEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, std::string_view trackName,
                       std::uint64_t frames, std::uint64_t inTrace)
{
    CJsonObject event(out);
    event.String("name", "frames");
    event.String("ph", "M");
    event.Unsigned("pid", pid);
    event.Unsigned("tid", tid);
    CJsonObject args(event.Key("args"));
    args.String("name", trackName);
    args.Unsigned("frames", frames);
    args.Unsigned("in trace", inTrace);
    // Unsigned, so inTrace must not be more than frames, or the difference wraps; 1000 frames with
    // 940 in the trace leave 60.
    args.Unsigned("left out for the budget", frames - inTrace);
}

}  // namespace profiler::detail
