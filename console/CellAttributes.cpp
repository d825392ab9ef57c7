/*
 * Predicts by arithmetic alone where each byte of a console write lands, without asking the
 * console. One walk over the text wraps at the width and counts rows as if the buffer had no
 * bottom. EndRowOf caps its result at the last row, and LayOutCells walks twice, first to learn
 * how far the text scrolled, then to place the attributes. The positions hold only for text that
 * IsOneCellPerByte accepts.
 */
#include "CellAttributes.h"

namespace console::detail {

namespace {

// Walks text from a cursor, calling cell(column, row, index) for each byte
// that fills a cell and lineBreak(index) for each line break; returns the
// row it ends on.
template <typename Cell, typename LineBreak>
long Walk(std::string_view text, int width, int column, long row, Cell cell, LineBreak lineBreak)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char byte = text[index];
        if (byte == '\r')   // only before '\n' here: the break below does it all
            continue;
        if (byte == '\n') {
            lineBreak(index);
            column = 0;
            ++row;
            continue;
        }
        cell(column, row, index);
        // A full row moves the cursor on at once: at width 80 a byte in column 79 leads to column
        // 0 of the next row, and a '\n' right after it adds one more row, left empty.
        if (++column == width) {
            column = 0;
            ++row;
        }
    }
    return row;
}

}  // namespace

bool IsOneCellPerByte(std::string_view text, bool singleByteCodePage)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        const unsigned char byte = static_cast<unsigned char>(text[index]);
        if (byte == '\n')
            continue;
        if (byte == '\r') {
            if (index + 1 < text.size() && text[index + 1] == '\n')
                continue;
            return false;
        }
        if (byte < 0x20 || byte == 0x7f)
            return false;
        if (byte >= 0x80 && !singleByteCodePage)
            return false;
    }
    return true;
}

bool HasBytesPastAscii(std::string_view text)
{
    for (const char byte : text) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return true;
    }
    return false;
}

std::size_t FirstWriteLength(std::string_view text, int width, int& column)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char byte = text[index];
        if (byte == '\r')
            continue;
        if (byte == '\n') {
            column = 0;
            continue;
        }
        if (++column < width)
            continue;
        column = 0;
        // index + 1 is at most text.size(), where substr gives an empty rest that matches neither
        // break.
        const std::string_view rest = text.substr(index + 1);
        if (rest.substr(0, 1) == "\n" || rest.substr(0, 2) == "\r\n")
            return index + 1;
    }
    return text.size();
}

long EndRowOf(std::string_view text, int width, int height, int startColumn, int startRow)
{
    if (width <= 0)
        return startRow;
    const long unscrolledEnd =
        Walk(text, width, startColumn, startRow, [](int, long, std::size_t) {}, [](std::size_t) {});
    return unscrolledEnd < height - 1 ? unscrolledEnd : height - 1;
}

void LayOutCells(std::string_view text, const Attribute* attributes, int width, int startColumn, int startRow,
                 int endRow, CellRun& run)
{
    run.attributes.clear();
    run.firstCell = 0;
    if (width <= 0)
        return;

    const auto noCell = [](int, long, std::size_t) {};
    const auto noBreak = [](std::size_t) {};
    const long unscrolledEnd = Walk(text, width, startColumn, startRow, noCell, noBreak);
    // With height 300, a start on row 298 and three breaks, the walk ends on 301 and endRow is
    // 299: scrolled is 2, and the second walk starts on row 296.
    const long scrolled = unscrolledEnd > endRow ? unscrolledEnd - endRow : 0;

    Attribute rowRest = AppliedAttribute(0);
    bool started = false;
    Walk(text, width, startColumn, startRow - scrolled,
         [&](int column, long row, std::size_t index) {
             if (row < 0)
                 return;
             const long cell = row * width + column;
             if (!started) {
                 run.firstCell = cell;
                 started = true;
             }
             const std::size_t offset = static_cast<std::size_t>(cell - run.firstCell);
             // A gap arises only after a line break, and resize fills it with that break's
             // attribute: for "a\nb" from column 0 at width 80, 'b' has offset 80, so offsets 1 to
             // 79 take rowRest.
             if (offset >= run.attributes.size())
                 run.attributes.resize(offset + 1, rowRest);
             run.attributes[offset] = AppliedAttribute(attributes[index]);
         },
         [&](std::size_t index) { rowRest = AppliedAttribute(attributes[index]); });
}

}  // namespace console::detail
