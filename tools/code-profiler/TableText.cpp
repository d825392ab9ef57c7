/*
 * Turns numbers and cell texts into the strings a report is built from, then lays rows out as a
 * table. The layout takes two passes, widths first and lines second, and both measure cells with
 * the same character count so that padding agrees.
 */
#include "tools/code-profiler/TableText.h"

#include <algorithm>
#include <cstdio>

#include "profiler/output/DurationText.h"
#include "profiler/output/NumberText.h"

namespace code_profiler {

namespace {

std::size_t Width(const std::string& utf8)
{
    std::size_t width = 0;
    // Skips UTF-8 continuation bytes (10xxxxxx): "2–3" is five bytes but three wide.
    for (char c : utf8)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

}  // namespace

std::string Printed(const char* format, double value)
{
    // The format must take exactly one double; text beyond 63 characters is cut.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Count(std::uint64_t count)
{
    return std::string(profiler::detail::CNumberText::Count(count).view());
}

std::string Percent(double ratio)
{
    // The ratio is the change itself, not new over old: 0.5 gives "+50.0 %".
    return Printed("%+.1f %%", 100 * ratio);
}

std::string KindText(bool frames, bool averaged)
{
    return frames ? "frames" : averaged ? "averaged" : "per-call";
}

std::string ResolutionText(std::int64_t lowTicks, std::int64_t highTicks, double tickSeconds)
{
    // Ticks must not be negative, as the unsigned cast would make them huge. The escaped bytes are
    // an en dash.
    const std::string ticks = lowTicks == highTicks ? Count(static_cast<std::uint64_t>(lowTicks))
                                                    : Count(static_cast<std::uint64_t>(lowTicks)) + "\xE2\x80\x93" +
                                                          Count(static_cast<std::uint64_t>(highTicks));
    return ticks + (lowTicks == 1 && highTicks == 1 ? " tick of " : " ticks of ") +
           profiler::detail::DurationText(tickSeconds);
}

std::string MarkdownCell(const std::string& text)
{
    std::string cell;
    for (char c : text) {
        // An unescaped bar would start another column.
        if (c == '|' || c == '\\' || c == '`' || c == '*' || c == '_')
            cell += '\\';
        cell += c == '\n' || c == '\r' ? ' ' : c;
    }
    return cell;
}

std::string AlignedTable(const std::vector<std::vector<std::string>>& rows, bool (*rightAligned)(std::size_t column))
{
    std::vector<std::size_t> widths;
    for (const auto& cells : rows) {
        // Rows may differ in length; a short one leaves later columns' widths alone.
        widths.resize(std::max(widths.size(), cells.size()), 0);
        for (std::size_t c = 0; c < cells.size(); ++c)
            widths[c] = std::max(widths[c], Width(cells[c]));
    }
    std::string out;
    for (const auto& cells : rows) {
        std::string line;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // Cannot wrap below zero, since the first pass made the width at least this cell's.
            const std::string pad(widths[c] - Width(cells[c]), ' ');
            if (c != 0)
                line += "  ";
            line += rightAligned(c) ? pad + cells[c] : cells[c] + pad;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

}  // namespace code_profiler
