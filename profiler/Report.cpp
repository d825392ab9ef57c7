/*
 * Writes one profile as a short report, in colour on the debug console or as plain text in the
 * debugger output. ReportProfile picks the target from the output mode and builds its sink, then
 * WriteReport chooses the averaged or the per-call layout. The layouts are templates over the
 * sink, so both targets get the same pieces in the same order. Colour is state that lasts until
 * the next Color call, so the order of Color and Text calls matters.
 */
#include <windows.h>

#include "profiler/NumberText.h"
#include "profiler/Average.h"
#include "profiler/OutputMode.h"
#include "profiler/Profiler.h"

using profiler::detail::CNumberText;

namespace {

constexpr WORD kLabelColor = FOREGROUND_INTENSITY;
constexpr WORD kDefaultColor = 0;
constexpr WORD kNotesColor = FOREGROUND_BLUE;
constexpr WORD kTimeColor = FOREGROUND_GREEN;
constexpr WORD kCountColor = FOREGROUND_RED;

const char* const kConsoleRule =
    "-------------------------------------------------------------------------------";

// Coloured pieces on the debug console.
class CConsoleSink {
public:
    explicit CConsoleSink(CDebugConsole& console) : console(console) {}
    void Color(WORD attribute) { console.SetColor(attribute); }
    void Text(const std::string& text) { console.Write(text); }
    void Text(const CNumberText& number) { console.Write(number.view()); }
    void Text(const char* text) { console.Write(text); }
    void Newline() { console.Write({}); }
    void End() { Newline(); Newline(); }

private:
    CDebugConsole& console;
};

// Plain text in the debugger output, one call a piece; a report opens with a
// line break of its own.
class CDebuggerSink {
public:
    CDebuggerSink() { OutputDebugStringA("\n"); }
    // Dropping the colour here lets the shared layouts set colours without asking where they
    // write.
    void Color(WORD) {}
    void Text(const std::string& text) { OutputDebugStringA(text.c_str()); }
    void Text(const CNumberText& number) { OutputDebugStringA(number.c_str()); }
    void Text(const char* text) { OutputDebugStringA(text); }
    void Newline() { OutputDebugStringA("\n"); }
    void End() { OutputDebugStringA("\n\n"); }
};

// Leaves the sink in the label colour with or without notes, so the caller can go straight on to
// its next label. Empty notes leave out their whole line.
template <typename Sink>
void WriteLabels(Sink& sink, const CProfiler::FUNCTION_PROFILE& profile)
{
    sink.Color(kLabelColor);
    sink.Text("Function: ");
    sink.Color(kDefaultColor);
    sink.Text(profile.function);
    sink.Color(kLabelColor);
    sink.Newline();

    sink.Text("Location: ");
    sink.Color(kDefaultColor);
    sink.Text(profile.location);
    sink.Newline();
    sink.Color(kLabelColor);

    if (!profile.notes.empty()) {
        sink.Text("Notes: ");
        sink.Color(kNotesColor);
        sink.Text(profile.notes);
        sink.Newline();
        sink.Color(kLabelColor);
    }
}

// Ends in the time colour and on the same line: the caller sets the next colour and ends the line.
template <typename Sink>
void WriteTicksAndSeconds(Sink& sink, const CProfiler& profiler, const char* ticksLabel,
                          const char* secondsLabel, std::int64_t ticks)
{
    sink.Text(ticksLabel);
    sink.Color(kTimeColor);
    sink.Text(CNumberText::Ticks(ticks));
    sink.Color(kLabelColor);
    sink.Text(secondsLabel);
    sink.Color(kTimeColor);
    sink.Text(CNumberText::Seconds(profiler.TicksToSeconds(ticks)));
}

template <typename Sink>
void WriteAveragedReport(Sink& sink, const CProfiler& profiler, const CProfiler::FUNCTION_PROFILE& profile)
{
    WriteLabels(sink, profile);

    // The averaged layout takes its time from the first slot whatever the call count, so ticks
    // must hold at least one entry.
    WriteTicksAndSeconds(sink, profiler, "Ticks: ", " Secs: ", profile.ticks[0]);
    sink.Newline();
    sink.Color(kLabelColor);

    sink.Text("Number of times called: ");
    sink.Color(kCountColor);
    sink.Text(CNumberText::Count(profile.callCount));
    sink.Newline();
    sink.Color(kLabelColor);

    WriteTicksAndSeconds(sink, profiler, "Avg Ticks: ", " Avg Secs: ",
                         profiler::detail::AverageTicks(profile));
    sink.Color(kDefaultColor);
    sink.End();
}

template <typename Sink>
void WritePerCallReport(Sink& sink, const CProfiler& profiler, const CProfiler::FUNCTION_PROFILE& profile)
{
    WriteLabels(sink, profile);

    sink.Color(kLabelColor);
    sink.Text("Call Number: ");
    sink.Color(kCountColor);
    sink.Text(CNumberText::Count(profile.callCount));
    sink.Newline();
    sink.Color(kLabelColor);

    // Call numbers start at 1 and slots at 0, so call 3 reads ticks[2]. callCount must be at least
    // 1 and no more than the number of slots in ticks.
    WriteTicksAndSeconds(sink, profiler, "Ticks: ", " Secs: ", profile.ticks[profile.callCount - 1]);
    sink.Color(kDefaultColor);
    sink.End();
}

template <typename Sink>
void WriteReport(Sink& sink, const CProfiler& profiler, const CProfiler::FUNCTION_PROFILE& profile)
{
    if (profile.averaged)
        WriteAveragedReport(sink, profiler, profile);
    else
        WritePerCallReport(sink, profiler, profile);
}

}  // namespace

void CProfiler::WriteConsoleHeader()
{
    console.Write(buildInfo);
    console.Write({});
    console.Write(kConsoleRule);
    console.Write({});
    console.Write({});
}

void CProfiler::ReportProfile(std::size_t index)
{
    const FUNCTION_PROFILE& profile = profiles[index];
    // The console is asked first and wins if both tests hold; where neither does, nothing is
    // written.
    if (profiler::detail::UsesConsole(outputMode)) {
        CConsoleSink sink(console);
        WriteReport(sink, *this, profile);
    } else if (profiler::detail::UsesDebugger(outputMode)) {
        // Building this sink already writes a line break, so it is made only once the debugger is
        // chosen.
        CDebuggerSink sink;
        WriteReport(sink, *this, profile);
    }
}
