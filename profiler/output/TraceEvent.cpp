/*
 * Builds the trace's events as JSON text, appended to a string or written straight into a caller's
 * buffer. The constructor of CTraceRecordText escapes the labels once into head and ids; a call's
 * event is then those two texts with the numbers between them, closed by kEventEnd. The naming,
 * sorting and frame events share no text and are built key by key with CJsonObject. Separators
 * between events are left to the caller.
 */
#include "profiler/output/TraceEvent.h"

#include <charconv>
#include <cstring>

#include "profiler/output/JsonWriter.h"
#include "profiler/output/TraceTime.h"

namespace profiler::detail {

namespace {

constexpr std::string_view kDurationKey = ",\"dur\":";
constexpr std::string_view kCallKey = ",\"id\":";
constexpr std::string_view kEventEnd = "}}";
// Enough for the largest 64-bit unsigned number, 18446744073709551615; a 32-bit call number takes
// at most 10 digits.
constexpr std::size_t kCountTextCapacity = 20;

// Checks no bounds: out must have room for the text, which maxCallEventLength provides for.
// Returns the place for the next piece.
char* Copy(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

void AppendTraceTime(std::string& out, std::int64_t nanoseconds)
{
    char text[kTraceTimeTextCapacity];
    out.append(text, WriteTraceTime(text, nanoseconds));
}

void AppendIds(std::string& out, std::uint32_t pid, std::uint32_t tid)
{
    out += "\"pid\":";
    AppendJsonUnsigned(out, pid);
    out += ",\"tid\":";
    AppendJsonUnsigned(out, tid);
}

}  // namespace

CTraceRecordText::CTraceRecordText(std::uint32_t pid, std::uint32_t tid, std::string_view function,
                                   std::string_view location, std::string_view notes, std::string_view category)
{
    head = "{\"name\":";
    AppendJsonString(head, function);
    head += ",\"cat\":";
    AppendJsonString(head, category);
    head += ",\"ph\":\"X\",\"ts\":";

    // Left open inside args: WriteCall closes it at once with kEventEnd, AppendAveraged adds its
    // figures first. A key added here shows in both kinds of event.
    ids = ",";
    AppendIds(ids, pid, tid);
    ids += ",\"args\":{\"location\":";
    AppendJsonString(ids, location);
    ids += ",\"notes\":";
    AppendJsonString(ids, notes);

    // An upper bound that lets WriteCall go without checks, so it must count every piece written
    // there, with both times and the number at full capacity.
    maxCallEventLength = head.size() + kTraceTimeTextCapacity + kDurationKey.size() + kTraceTimeTextCapacity +
                         ids.size() + kCallKey.size() + kCountTextCapacity + kEventEnd.size();
}

char* CTraceRecordText::WriteCall(char* out, std::int64_t start, std::int64_t duration, std::uint32_t call) const
{
    out = Copy(out, head);
    out = WriteTraceTime(out, start);
    out = Copy(out, kDurationKey);
    out = WriteTraceTime(out, duration);
    out = Copy(out, kCallKey);
    out = std::to_chars(out, out + kCountTextCapacity, call).ptr;
    out = Copy(out, ids);
    return Copy(out, kEventEnd);
}

void CTraceRecordText::AppendCall(std::string& out, std::int64_t start, std::int64_t duration,
                                  std::uint32_t call) const
{
    const std::size_t used = out.size();
    out.resize(used + maxCallEventLength);
    // Taken after the growth, which may move the string's storage. The last resize cuts the unused
    // room: with 100 bytes used, a bound of 300 and an event of 180, the length goes to 400 and
    // back to 280.
    char* const begin = &out[0];
    out.resize(static_cast<std::size_t>(WriteCall(begin + used, start, duration, call) - begin));
}

void CTraceRecordText::AppendAveraged(std::string& out, std::int64_t start, std::int64_t duration,
                                      const STraceAverage& average) const
{
    out += head;
    AppendTraceTime(out, start);
    out += kDurationKey;
    AppendTraceTime(out, duration);
    // No kCallKey before it, as the event stands for many calls; the figures follow inside the
    // args that ids left open.
    out += ids;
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
    AppendJsonString(out += ",\"dur is\":", average.windowFilled ? "the call that filled the window"
                                                                  : "the latest call added to the open window");
    out += kEventEnd;
}

void AppendThreadNameEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, std::string_view systemName)
{
    CJsonObject event(out);
    event.String("name", "thread_name");
    event.String("ph", "M");
    event.Unsigned("pid", pid);
    event.Unsigned("tid", tid);
    // The temporary is destroyed at the end of this statement, so args ends before event does.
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
    AppendJsonSigned(CJsonObject(event.Key("args")).Key("sort_index"), index);
}

void AppendFrameEvent(std::string& out, std::uint32_t pid, std::uint32_t tid, std::string_view setName,
                      std::uint64_t frame, std::int64_t start, std::int64_t duration, bool overBudget)
{
    CJsonObject event(out);
    std::string name(setName);
    name += ' ';
    AppendJsonUnsigned(name, frame);
    event.String("name", name);
    event.String("cat", "frame");
    event.String("ph", "X");
    AppendTraceTime(event.Key("ts"), start);
    AppendTraceTime(event.Key("dur"), duration);
    event.Unsigned("pid", pid);
    event.Unsigned("tid", tid);
    // Declared after event and so destroyed before it, which keeps the inner object nested.
    CJsonObject args(event.Key("args"));
    args.Unsigned("frame", frame);
    args.Key("over budget") += overBudget ? "true" : "false";
}

}  // namespace profiler::detail
