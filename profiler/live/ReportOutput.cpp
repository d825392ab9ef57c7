#include "profiler/live/ReportOutput.h"

#include <windows.h>

namespace profiler::detail {

namespace {

// The program's text is never run into: a report on a line the program left
// unfinished in its own console starts on the next. The profiler's own
// console holds only what the profiler wrote, which ends its lines.
void StartOnALineOfItsOwn(CDebugConsole& console)
{
    if (console.CurrentState() != CDebugConsole::State::attached)
        return;
    CONSOLE_SCREEN_BUFFER_INFO state;
    if (GetConsoleScreenBufferInfo(static_cast<HANDLE>(console.OutputHandle()), &state) &&
        state.dwCursorPosition.X != 0)
        console.Write({});
}

}  // namespace

std::string DroppedLine(std::uint64_t dropped)
{
    return "Code Profiler: " + std::to_string(dropped) + (dropped == 1 ? " report" : " reports") +
           " not shown\n";
}

void AddToConsoleText(CColouredText& text, const CReportReader& report, std::uint64_t droppedBefore)
{
    if (droppedBefore != 0) {
        text.Color(0);
        text.Append(DroppedLine(droppedBefore));
    }
    report.ForEachPiece([&](CReportReader::Attribute color, std::string_view piece) {
        text.Color(color);
        text.Append(piece);
    });
    text.Color(report.FinalColor());
}

void WriteConsoleText(CDebugConsole& console, const CColouredText& text)
{
    StartOnALineOfItsOwn(console);
    text.WriteTo(console);
}

void WriteToDebugger(const CReportReader& report, std::uint64_t droppedBefore)
{
    if (droppedBefore != 0)
        OutputDebugStringA(DroppedLine(droppedBefore).c_str());
    std::string piece;
    report.ForEachPiece([&](CReportReader::Attribute, std::string_view text) {
        piece.assign(text.data(), text.size());
        OutputDebugStringA(piece.c_str());
    });
}

}  // namespace profiler::detail
