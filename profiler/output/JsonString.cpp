/*
 * Turns labels into quoted JSON strings. Text in the system's code page goes through
 * AppendJsonString, which converts it where needed and leaves the escaping to
 * AppendJsonStringUtf8.
 */
#include "profiler/output/JsonString.h"

#include "profiler/output/Utf8Text.h"

namespace profiler::detail {

namespace {

void AppendUnicodeEscape(std::string& out, unsigned codePoint)
{
    static const char kHex[] = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', kHex[(codePoint >> 12) & 0xF], kHex[(codePoint >> 8) & 0xF],
                            kHex[(codePoint >> 4) & 0xF], kHex[codePoint & 0xF]};
    out.append(escape, 6);
}

// U+2028 and U+2029 in UTF-8: E2 80 A8 and E2 80 A9.
bool IsLineOrParagraphSeparator(std::string_view utf8, std::size_t at)
{
    return at + 2 < utf8.size() && utf8[at] == '\xE2' && utf8[at + 1] == '\x80' &&
           (utf8[at + 2] == '\xA8' || utf8[at + 2] == '\xA9');
}

}  // namespace

void AppendJsonStringUtf8(std::string& out, std::string_view utf8)
{
    out += '"';
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const unsigned byte = static_cast<unsigned char>(c);
        // The continue in each case goes on with the for loop, so only characters without an
        // escape of their own reach the tests below.
        switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '<': AppendUnicodeEscape(out, byte); continue;
        default: break;
        }
        if (byte < 0x20) {
            AppendUnicodeEscape(out, byte);
        } else if (IsLineOrParagraphSeparator(utf8, i)) {
            AppendUnicodeEscape(out, utf8[i + 2] == '\xA8' ? 0x2028 : 0x2029);
            // Passes over two of the separator's three bytes; the loop's own step takes the third.
            i += 2;
        } else {
            // Bytes of other multi-byte characters are copied one by one, unchanged.
            out += c;
        }
    }
    out += '"';
}

void AppendJsonString(std::string& out, std::string_view systemText)
{
    // ASCII is the same in UTF-8, so it needs no converted copy.
    if (IsAscii(systemText))
        AppendJsonStringUtf8(out, systemText);
    else
        AppendJsonStringUtf8(out, CodePageToUtf8(systemText));
}

std::string JsonString(std::string_view systemText)
{
    std::string text;
    AppendJsonString(text, systemText);
    return text;
}

}  // namespace profiler::detail
