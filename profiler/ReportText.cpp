#include "profiler/ReportText.h"

namespace profiler::detail {

void CReportText::WriteTo(CDebugConsole& console) const
{
    // One write for each run of one colour.
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = from + 1;
        while (to < text.size() && attributes[to] == attributes[from])
            ++to;
        console.SetColor(attributes[from]);
        console.Write(std::string_view(text).substr(from, to - from));
        from = to;
    }
    console.SetColor(color);
}

}  // namespace profiler::detail
