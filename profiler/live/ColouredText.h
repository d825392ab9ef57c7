#ifndef PROFILER_LIVE_COLOURED_TEXT_H
#define PROFILER_LIVE_COLOURED_TEXT_H

// Internal to the profiler: console reports gathered whole, their text and
// the colour of each byte, so that they reach the console in a few calls
// instead of a call for every piece and every change of colour.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/DebugConsole.h"

namespace profiler::detail {

class CColouredText {
public:
    CColouredText() { text.reserve(256); attributes.reserve(256); }

    // The colour of the text that follows, as CDebugConsole::SetColor takes it.
    void Color(CDebugConsole::Attribute attribute) { color = attribute; }
    void Append(std::string_view piece)
    {
        text.append(piece.data(), piece.size());
        attributes.insert(attributes.end(), piece.size(), color);
    }

    std::size_t Size() const { return text.size(); }
    void Clear()
    {
        text.clear();
        attributes.clear();
        color = 0;
    }

    // Shows the same cells and colours as writing each piece in its colour,
    // and leaves the console's colour at the last one given.
    void WriteTo(CDebugConsole& console) const;

private:
    std::string text;
    std::vector<CDebugConsole::Attribute> attributes;
    CDebugConsole::Attribute color = 0;
};

}  // namespace profiler::detail

#endif
