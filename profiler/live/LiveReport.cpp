// Live reports: one report of a record after its Stop, in colour for the
// debug console or as plain text for the debugger output, made on the thread
// that stopped the record and written by the writer thread (LiveWriter), each
// whole, one at a time, whatever thread it comes from.

#include <windows.h>

#include <atomic>
#include <new>
#include <string>

#include "profiler/live/LiveReport.h"

#include "profiler/output/Average.h"
#include "profiler/clock/Counter.h"
#include "profiler/output/NumberText.h"
#include "profiler/timing/Record.h"
#include "profiler/timing/Registry.h"
#include "profiler/live/LiveWriter.h"
#include "profiler/live/ReportPieces.h"
#include "profiler/timing/ThreadTable.h"

using profiler::detail::CNumberText;
using profiler::detail::CReportPieces;
using profiler::detail::LiveTarget;
using profiler::detail::CRecord;
using profiler::detail::RecordFigures;

namespace {

constexpr WORD kLabelColor = FOREGROUND_INTENSITY;
constexpr WORD kDefaultColor = 0;
constexpr WORD kNotesColor = FOREGROUND_BLUE;
constexpr WORD kTimeColor = FOREGROUND_GREEN;
constexpr WORD kCountColor = FOREGROUND_RED;

// A report's pieces as the writer thread will write them: coloured text on
// the console, or one debugger output call a piece, where a report opens
// with a line break of its own.
class CPiecesSink {
public:
    CPiecesSink(CReportPieces& pieces, LiveTarget target) : pieces(pieces)
    {
        pieces.Begin(target);
        if (target == LiveTarget::debugger)
            pieces.Append("\n");
    }
    void Color(WORD attribute) { pieces.Color(attribute); }
    void Text(std::string_view piece) { pieces.Append(piece); }
    void Text(const CNumberText& number) { pieces.Append(number.view()); }
    void Newline() { pieces.Append("\n"); }
    void End()
    {
        pieces.Append("\n\n");
        pieces.End();
    }

private:
    CReportPieces& pieces;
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
void WriteTicksAndSeconds(Sink& sink, std::int64_t frequency, const char* ticksLabel, const char* secondsLabel,
                          std::int64_t ticks)
{
    Field(sink, ticksLabel, kTimeColor, CNumberText::Ticks(ticks));
    sink.Color(kLabelColor);
    Field(sink, secondsLabel, kTimeColor,
          CNumberText::Seconds(static_cast<double>(ticks) / static_cast<double>(frequency)));
}

template <typename Sink>
void WriteAveragedReport(Sink& sink, std::int64_t frequency, const CRecord& record, const RecordFigures& figures,
                         const std::string* thread)
{
    WriteLabels(sink, record, thread);

    WriteTicksAndSeconds(sink, frequency, "Ticks: ", " Secs: ", figures.lastTicks);
    sink.Newline();
    sink.Color(kLabelColor);

    // The closed calls of the window, as the log counts them: the count
    // itself runs one past the window.
    Field(sink, "Number of times called: ", kCountColor, CNumberText::Count(profiler::detail::WindowCalls(figures)));
    sink.Newline();
    sink.Color(kLabelColor);

    WriteTicksAndSeconds(sink, frequency, "Avg Ticks: ", " Avg Secs: ", profiler::detail::AverageTicks(figures));
    sink.Color(kDefaultColor);
    sink.End();
}

template <typename Sink>
void WritePerCallReport(Sink& sink, std::int64_t frequency, const CRecord& record, const std::string* thread,
                        std::uint64_t callNumber, std::int64_t ticks)
{
    WriteLabels(sink, record, thread);

    sink.Color(kLabelColor);
    Field(sink, "Call Number: ", kCountColor, CNumberText::Count(callNumber));
    sink.Newline();
    sink.Color(kLabelColor);

    WriteTicksAndSeconds(sink, frequency, "Ticks: ", " Secs: ", ticks);
    sink.Color(kDefaultColor);
    sink.End();
}

template <typename Sink>
void WriteLiveReport(Sink& sink, std::int64_t frequency, const CRecord& record, const std::string* thread,
                 std::uint64_t callNumber, std::int64_t ticks)
{
    const RecordFigures figures = record.ReadFigures(true);
    if (figures.averaged)
        WriteAveragedReport(sink, frequency, record, figures, thread);
    else
        WritePerCallReport(sink, frequency, record, thread, callNumber, ticks);
}

// What a thread keeps for its reports: the pieces of the one being made, and
// the title of the thread whose records it reports, looked up again only
// when NameThread named a thread since (a description the system gives a
// thread later shows from then on). Made on a thread's first report and kept
// as long as the tables are, for the life of the process.
struct ReportingThread {
    CReportPieces pieces;
    const profiler::detail::CThreadTable* table = nullptr;
    std::uint32_t namesSeen = 0;
    std::string title;
    std::size_t lastSize = 0;   // of the thread's last report, as a guess at the next
};

std::atomic<std::uint32_t> threadsNamed{0};
thread_local ReportingThread* reportingThread = nullptr;

ReportingThread& ThisReportingThread()
{
    if (reportingThread == nullptr)
        reportingThread = new ReportingThread;
    return *reportingThread;
}

const std::string& TitleOf(ReportingThread& thread, const profiler::detail::CThreadTable& table)
{
    const std::uint32_t named = threadsNamed.load(std::memory_order_acquire);
    if (thread.table != &table || thread.namesSeen != named) {
        thread.title = table.Title();
        thread.table = &table;
        thread.namesSeen = named;
    }
    return thread.title;
}

}  // namespace

void profiler::detail::ThreadNamesChanged()
{
    threadsNamed.fetch_add(1, std::memory_order_acq_rel);
}

// Makes the report here and hands it to the writer thread, which writes it;
// nothing here waits on the console or the debugger.
void profiler::detail::ReportLive(const CRecord& record, std::uint64_t callNumber, std::int64_t ticks,
                                  LiveTarget target, CDebugConsole& console, std::atomic<std::int64_t>& frequency)
{
    try {
        ReportingThread& thread = ThisReportingThread();
        // A report the queue has no room for is only counted, not made.
        if (thread.lastSize != 0 && profiler::detail::DropIfNoRoomFor(thread.lastSize))
            return;
        // Reports of the Init thread look as they always have; others say whose they are.
        const bool fromInitThread =
            &record.table == profiler::detail::CRegistry::Get().initTable.load(std::memory_order_relaxed);
        const std::string* title = fromInitThread ? nullptr : &TitleOf(thread, record.table);

        // A calibrated clock's rate improves as the run goes on.
        const std::int64_t rate = profiler::detail::ReadCounterFrequency();
        frequency.store(rate, std::memory_order_relaxed);
        CPiecesSink sink(thread.pieces, target);
        WriteLiveReport(sink, rate, record, title, callNumber, ticks);
        thread.lastSize = thread.pieces.Bytes().size();
        profiler::detail::QueueLiveReport(console, thread.pieces.Bytes());
    } catch (const std::bad_alloc&) {
        // Out of memory for the report's text: this report is not made.
        if (reportingThread != nullptr)
            reportingThread->table = nullptr;
    }
}
