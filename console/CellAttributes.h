#ifndef CONSOLE_CELL_ATTRIBUTES_H
#define CONSOLE_CELL_ATTRIBUTES_H

// Where each byte of a text written to a console with processed output and
// wrap at the end of a line lands, so that its colours can be set in one
// sweep over its cells afterwards.

#include <cstdint>
#include <string_view>
#include <vector>

namespace console::detail {

using Attribute = std::uint16_t;

// 0 is the console's light grey, as for SetColor.
inline Attribute AppliedAttribute(Attribute attribute)
{
    return attribute == 0 ? Attribute{7} : attribute;
}

// True when each byte takes one cell or is a line break ("\n" or "\r\n"):
// no other control byte, and bytes past ASCII only in a code page of one
// byte a character.
bool IsOneCellPerByte(std::string_view text, bool singleByteCodePage);

// Does text contain bytes past ASCII?
bool HasBytesPastAscii(std::string_view text);

// How much of text to write in one call, from the cursor's column, which
// it moves on to where that part ends. A row filled to its last column and
// then a line break leave an empty row in between on Windows, as the cursor
// moves on at once; Wine's console moves it only with the next character of
// the same call, or at the call's end. Ending a call with that row makes
// both leave the empty row.
std::size_t FirstWriteLength(std::string_view text, int width, int& column);

// The row the cursor ends on after text written from (startColumn,
// startRow) in a buffer of the given height: a text that runs past the last
// row scrolls the buffer and leaves the cursor on it.
long EndRowOf(std::string_view text, int width, int height, int startColumn, int startRow);

struct CellRun {
    long firstCell = 0;               // row * width + column in the buffer
    std::vector<Attribute> attributes;   // from firstCell on; empty when nothing is left to colour
};

// The attributes of the cells from the text's first cell still in the
// buffer to its last, for text written from (startColumn, startRow) that left
// the cursor on endRow: rows the text moved beyond the bottom scrolled the
// buffer up, and cells scrolled off the top are left out. The rest of a row
// after a line break takes the line break's attribute, as a row scrolled in
// takes the attribute current then. The run is built in run.attributes,
// whose storage is reused.
void LayOutCells(std::string_view text, const Attribute* attributes, int width, int startColumn, int startRow,
                 int endRow, CellRun& run);

}  // namespace console::detail

#endif
