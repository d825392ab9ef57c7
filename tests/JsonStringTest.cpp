/*
 * Checks how text becomes a quoted JSON string, both by its exact escaped form and by what an
 * independent parser, nlohmann's, reads back from it. JsonString takes text in the system's code
 * page, so its result must parse to the UTF-8 that CodePageToUtf8 gives for the same bytes;
 * AppendJsonStringUtf8 is given UTF-8 directly. A hand-written UTF-8 validator and a hex printer
 * serve the cases with bytes above 0x7F.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <nlohmann/json.hpp>

#include <string>

#include "profiler/output/JsonString.h"
#include "profiler/output/Utf8Text.h"

using profiler::detail::AppendJsonStringUtf8;
using profiler::detail::CodePageToUtf8;
using profiler::detail::JsonString;

namespace {

constexpr unsigned kWesternCodePage = 1252;

// The string a JSON reader makes of an escaped text.
std::string ParsedBack(const std::string& jsonString)
{
    // Throws on malformed JSON or ill-formed UTF-8, so a bad escape fails the test here, before
    // any comparison.
    return nlohmann::json::parse("{\"s\":" + jsonString + "}").at("s").get<std::string>();
}

// Well-formed UTF-8 as the standard has it: no stray continuation, no
// overlong form, no surrogate, nothing past U+10FFFF.
bool IsValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // Length 0 marks a byte that can't lead: continuations 0x80 to 0xBF, 0xC0 and 0xC1, which
        // could only begin overlong forms, and 0xF5 upwards.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                                 : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For
        // C3 A9, 0xC3 gives 3, and (3 << 6) | 0x29 is 0xE9.
        unsigned codePoint = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Indexed by length. E0 80 80 passes the lead and continuation checks but decodes to 0,
        // below 0x800, so it is refused as overlong.
        const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint < 0xE000))
            return false;
        i += length;
    }
    return true;
}

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // Unsigned, since a negative char shifted right would index outside kDigits.
    for (unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
        hex += ' ';
    }
    return hex;
}

}  // namespace

TEST(JsonString, QuotesBackslashesAndHtmlBreakersAreEscaped)
{
    // Of the HTML characters here only < is escaped, which is enough to break up </script>; the
    // slash, &, ' and 0x7F pass unchanged.
    const struct {
        const char* text;
        const char* json;
    } cases[] = {
        {"", "\"\""},
        {"Frame()", "\"Frame()\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\game\\main.cpp", "\"C:\\\\game\\\\main.cpp\""},
        {"a</script>b", "\"a\\u003c/script>b\""},
        {"x/y & 'z'", "\"x/y & 'z'\""},
        {"\x7F", "\"\x7F\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonString(c.text), c.json) << c.text;
        EXPECT_EQ(ParsedBack(JsonString(c.text)), c.text) << c.text;
    }
}

TEST(JsonString, EveryControlCharacterIsEscapedByNameOrNumber)
{
    const char* const expected[32] = {
        "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
        "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
        "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
        "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f",
    };
    for (int byte = 0; byte < 32; ++byte) {
        // Built as a std::string so that byte 0 stays inside the text; a C string would end there.
        const std::string text = std::string("<") + static_cast<char>(byte) + ">";
        EXPECT_EQ(JsonString(text), std::string("\"\\u003c") + expected[byte] + ">\"") << byte;
        EXPECT_EQ(ParsedBack(JsonString(text)), text) << byte;
    }
}

TEST(JsonString, LineAndParagraphSeparatorsAreEscapedInUtf8Text)
{
    std::string json;
    // U+202A differs from the separators only in its last byte and must stay as it is, as must the
    // sequence cut short at the end. That tail is ill-formed UTF-8, so the result isn't parsed
    // back.
    AppendJsonStringUtf8(json, "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xE2\x80\xAA" "d\xE2\x80");
    EXPECT_EQ(json, "\"a\\u2028b\\u2029c\xE2\x80\xAA" "d\xE2\x80\"");
}

TEST(JsonString, BytesOfTheWesternCodePageBecomeTheirCharactersInUtf8)
{
    const struct {
        const char* text;
        const char* utf8;
    } cases[] = {
        {"caf\xE9", "caf\xC3\xA9"},     // é
        {"\x80", "\xE2\x82\xAC"},        // €
        {"\x9F", "\xC5\xB8"},            // Ÿ
        {"\xA0", "\xC2\xA0"},            // no-break space
        {"\xB5s", "\xC2\xB5s"},          // µ
        {"\xFF", "\xC3\xBF"},            // ÿ
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(CodePageToUtf8(c.text, kWesternCodePage)), Hex(c.utf8)) << Hex(c.text);
}

TEST(JsonString, EveryHighByteOfTheSystemCodePageGivesValidUtf8ThatParsesBack)
{
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        // The quote right after the high byte must still be escaped, or the JSON string would end
        // early.
        const std::string text = std::string("x") + static_cast<char>(byte) + "\"y";
        const std::string utf8 = CodePageToUtf8(text);
        EXPECT_TRUE(IsValidUtf8(utf8)) << Hex(text) << "-> " << Hex(utf8);
        EXPECT_EQ(ParsedBack(JsonString(text)), utf8) << Hex(text);
    }
}

// The native build's portable conversion reads every code page as Western.
TEST(JsonString, TheSystemCodePageUnderWineIsWestern)
{
#ifdef _WIN32
    // The expected bytes hold only for code page 1252, so other Windows systems skip the test.
    if (GetACP() != kWesternCodePage)
        GTEST_SKIP() << "the system code page is " << GetACP();
#endif
    EXPECT_EQ(JsonString("caf\xE9 \x80"), "\"caf\xC3\xA9 \xE2\x82\xAC\"");
    EXPECT_EQ(ParsedBack(JsonString("\"\xE9\\\n")), "\"\xC3\xA9\\\n");
}
