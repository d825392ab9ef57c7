/*
 * Hands over text, per-byte colours and the last colour set together.
 */
#include "profiler/live/ColouredText.h"

namespace profiler::detail {

void CColouredText::WriteTo(CDebugConsole& console) const
{
    console.WriteColoured(text, attributes.data(), color);
}

}  // namespace profiler::detail
