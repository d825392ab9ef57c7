// Live reports: one report of a record after its Stop, in colour on the
// debug console or as plain text in the debugger output. Each report is
// written whole, one at a time, whatever thread it comes from.

#include <windows.h>

#include <string>

#include "profiler/output/Average.h"
#include "profiler/clock/Counter.h"
#include "profiler/output/NumberText.h"
#include "profiler/OutputMode.h"
#include "profiler/Profiler.h"
#include "profiler/timing/Record.h"
#include "profiler/timing/Registry.h"
#include "profiler/live/ColouredText.h"

using profiler::detail::CNumberText;
using profiler::detail::CRecord;
using profiler::detail::RecordFigures;

namespace {

constexpr WORD kLabelColor = FOREGROUND_INTENSITY;
constexpr WORD kDefaultColor = 0;
constexpr WORD kNotesColor = FOREGROUND_BLUE;
constexpr WORD kTimeColor = FOREGROUND_GREEN;
constexpr WORD kCountColor = FOREGROUND_RED;

// Coloured text for the debug console, gathered whole and written at the end.
class CConsoleSink {
public:
    explicit CConsoleSink(CDebugConsole& console) : console(console) {}
    void Color(WORD attribute) { text.Color(attribute); }
    void Text(std::string_view piece) { text.Append(piece); }
    void Text(const CNumberText& number) { text.Append(number.view()); }
    void Newline() { text.Append("\n"); }
    void End()
    {
        Newline();
        Newline();
        text.WriteTo(console);
    }

private:
    CDebugConsole& console;
    profiler::detail::CColouredText text;
};

// Plain text in the debugger output, one call a piece; a report opens with a
// line break of its own.
class CDebuggerSink {
public:
    CDebuggerSink() { OutputDebugStringA("\n"); }
    void Color(WORD) {}
    void Text(const std::string& text) { OutputDebugStringA(text.c_str()); }
    void Text(const CNumberText& number) { OutputDebugStringA(number.c_str()); }
    void Text(const char* text) { OutputDebugStringA(text); }
    void Newline() { OutputDebugStringA("\n"); }
    void End() { OutputDebugStringA("\n\n"); }
};

// A label in the label colour, then its value in its own.
template <typename Sink, typename Value>
void Field(Sink& sink, const char* label, WORD valueColor, const Value& value)
{
    sink.Text(label);
    sink.Color(valueColor);
    sink.Text(value);
}

template <typename Sink>
void WriteLabels(Sink& sink, const CRecord& record, const std::string* thread)
{
    sink.Color(kLabelColor);
    if (thread != nullptr) {
        Field(sink, "Thread: ", kDefaultColor, *thread);
        sink.Color(kLabelColor);
        sink.Newline();
    }
    Field(sink, "Function: ", kDefaultColor, record.function);
    sink.Color(kLabelColor);
    sink.Newline();

    Field(sink, "Location: ", kDefaultColor, record.location);
    sink.Newline();
    sink.Color(kLabelColor);

    if (!record.notes.empty()) {
        Field(sink, "Notes: ", kNotesColor, record.notes);
        sink.Newline();
        sink.Color(kLabelColor);
    }
}

template <typename Sink>
void WriteTicksAndSeconds(Sink& sink, const CProfiler& profiler, const char* ticksLabel,
                          const char* secondsLabel, std::int64_t ticks)
{
    Field(sink, ticksLabel, kTimeColor, CNumberText::Ticks(ticks));
    sink.Color(kLabelColor);
    Field(sink, secondsLabel, kTimeColor, CNumberText::Seconds(profiler.TicksToSeconds(ticks)));
}

template <typename Sink>
void WriteAveragedReport(Sink& sink, const CProfiler& profiler, const CRecord& record, const RecordFigures& figures,
                         const std::string* thread)
{
    WriteLabels(sink, record, thread);

    WriteTicksAndSeconds(sink, profiler, "Ticks: ", " Secs: ", figures.lastTicks);
    sink.Newline();
    sink.Color(kLabelColor);

    Field(sink, "Number of times called: ", kCountColor, CNumberText::Count(figures.callCount));
    sink.Newline();
    sink.Color(kLabelColor);

    WriteTicksAndSeconds(sink, profiler, "Avg Ticks: ", " Avg Secs: ", profiler::detail::AverageTicks(figures));
    sink.Color(kDefaultColor);
    sink.End();
}

template <typename Sink>
void WritePerCallReport(Sink& sink, const CProfiler& profiler, const CRecord& record, const std::string* thread,
                        std::uint64_t callNumber, std::int64_t ticks)
{
    WriteLabels(sink, record, thread);

    sink.Color(kLabelColor);
    Field(sink, "Call Number: ", kCountColor, CNumberText::Count(callNumber));
    sink.Newline();
    sink.Color(kLabelColor);

    WriteTicksAndSeconds(sink, profiler, "Ticks: ", " Secs: ", ticks);
    sink.Color(kDefaultColor);
    sink.End();
}

template <typename Sink>
void WriteLiveReport(Sink& sink, const CProfiler& profiler, const CRecord& record, const std::string* thread,
                 std::uint64_t callNumber, std::int64_t ticks)
{
    const RecordFigures figures = record.ReadFigures(true);
    if (figures.averaged)
        WriteAveragedReport(sink, profiler, record, figures, thread);
    else
        WritePerCallReport(sink, profiler, record, thread, callNumber, ticks);
}

}  // namespace

void CProfiler::ReportProfile(const CRecord& record, std::uint64_t callNumber, std::int64_t ticks)
{
    profiler::detail::CRegistry& registry = profiler::detail::CRegistry::Get();
    // Reports of the Init thread look as they always have; others say whose they are.
    std::string thread;
    const bool fromInitThread = &record.table == registry.initTable.load(std::memory_order_relaxed);
    if (!fromInitThread)
        thread = record.table.Title();

    std::lock_guard<std::mutex> output(registry.outputLock);
    // A calibrated clock's rate improves as the run goes on.
    frequency.store(profiler::detail::ReadCounterFrequency(), std::memory_order_relaxed);
    const std::int32_t mode = outputMode.load(std::memory_order_relaxed);
    if (profiler::detail::UsesConsole(mode)) {
        CConsoleSink sink(console);
        WriteLiveReport(sink, *this, record, fromInitThread ? nullptr : &thread, callNumber, ticks);
    } else if (profiler::detail::UsesDebugger(mode)) {
        CDebuggerSink sink;
        WriteLiveReport(sink, *this, record, fromInitThread ? nullptr : &thread, callNumber, ticks);
    }
}
