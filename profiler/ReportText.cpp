/*
 * Passes the gathered text, its attributes and the current colour in one call.
 */
#include "profiler/ReportText.h"

namespace profiler::detail {

void CReportText::WriteTo(CDebugConsole& console) const
{
    console.WriteColoured(text, attributes.data(), color);
}

}  // namespace profiler::detail
