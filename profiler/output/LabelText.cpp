#include "profiler/output/LabelText.h"

namespace profiler::detail {

namespace {

constexpr std::string_view kCutMark = "\xE2\x80\xA6";   // …, one character

// Appends the unit that begins at `at` (an escape or one whole UTF-8
// character) and returns where the next begins.
std::size_t AppendUnit(std::string& out, std::string_view text, std::size_t at)
{
    unsigned char c = static_cast<unsigned char>(text[at]);
    // A C1 control (U+0080 to U+009F, such as a byte of the code page that
    // stands for none of its letters) is two bytes in UTF-8: escaped as one.
    const bool c1 = c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[at + 1]) <= 0x9F;
    if (c1)
        c = static_cast<unsigned char>(text[++at]);
    if (c < 0x20 || c == 0x7F || c1) {
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            constexpr const char* kDigits = "0123456789abcdef";
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 0xF];
        }
        return at + 1;
    }
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    out.append(text.substr(at, end - at));
    return end;
}

}  // namespace

std::string SummaryLabelText(std::string_view utf8, std::size_t width)
{
    std::string out;
    std::size_t units = 0;
    std::size_t kept = 0;   // bytes of the units that stay when the label is cut
    for (std::size_t at = 0; at < utf8.size();) {
        if (units == width) {
            out.resize(kept);
            out += kCutMark;
            return out;
        }
        at = AppendUnit(out, utf8, at);
        ++units;
        if (units + 1 == width)
            kept = out.size();
    }
    return out;
}

std::string EscapedLabelText(std::string_view utf8)
{
    return SummaryLabelText(utf8, std::string_view::npos);
}

}  // namespace profiler::detail
