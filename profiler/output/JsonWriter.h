#ifndef PROFILER_OUTPUT_JSON_WRITER_H
#define PROFILER_OUTPUT_JSON_WRITER_H

// Internal to the profiler: the one way the trace, the report page's data
// and the comparison write JSON: strings (JsonString.h), numbers, keys,
// arrays and objects, appended to a text with no spaces between them (an
// array may put each member on a line of its own).

#include <cstdint>
#include <string>
#include <string_view>

#include "profiler/output/JsonString.h"

namespace profiler::detail {

void AppendJsonUnsigned(std::string& out, std::uint64_t value);
void AppendJsonSigned(std::string& out, std::int64_t value);
// Nine significant digits (a page for a thousand regions stays small);
// null where the value is not finite.
void AppendJsonNumber(std::string& out, double value);
// The shortest text that reads back as the same double, for a figure the
// reader rounds as the summary does; null where the value is not finite.
void AppendJsonExactNumber(std::string& out, double value);
// "key": for a key that needs no escaping.
void AppendJsonKey(std::string& out, std::string_view key);

// The items as a JSON array, each written by append(item).
template <typename Items, typename Append>
void AppendJsonArray(std::string& out, const Items& items, Append append)
{
    out += '[';
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            out += ',';
        first = false;
        append(item);
    }
    out += ']';
}

// An object's members, each begun with Key: the commas and braces go
// where they belong.
class CJsonObject {
public:
    explicit CJsonObject(std::string& out) : out(out) { out += '{'; }
    ~CJsonObject() { out += '}'; }
    CJsonObject(const CJsonObject&) = delete;
    CJsonObject& operator=(const CJsonObject&) = delete;

    std::string& Key(std::string_view key)
    {
        if (!first)
            out += ',';
        first = false;
        AppendJsonKey(out, key);
        return out;
    }
    void String(std::string_view key, std::string_view systemText) { AppendJsonString(Key(key), systemText); }
    void StringUtf8(std::string_view key, std::string_view utf8) { AppendJsonStringUtf8(Key(key), utf8); }
    void Unsigned(std::string_view key, std::uint64_t value) { AppendJsonUnsigned(Key(key), value); }
    void Number(std::string_view key, double value) { AppendJsonNumber(Key(key), value); }
    void Bool(std::string_view key, bool value) { Key(key) += value ? "true" : "false"; }
    void Null(std::string_view key) { Key(key) += "null"; }

private:
    std::string& out;
    bool first = true;
};

// The members of a JSON array, each begun with Next; on lines of their own,
// each member begins a line and the closing bracket another (for a text
// that people read a row at a time).
class CJsonValues {
public:
    enum class Layout { packed, lines };

    explicit CJsonValues(std::string& out, Layout layout = Layout::packed) : out(out), lines(layout == Layout::lines)
    {
        out += '[';
    }
    ~CJsonValues() { out += lines ? "\n]" : "]"; }
    CJsonValues(const CJsonValues&) = delete;
    CJsonValues& operator=(const CJsonValues&) = delete;

    std::string& Next()
    {
        if (!first)
            out += ',';
        first = false;
        if (lines)
            out += '\n';
        return out;
    }
    void String(std::string_view systemText) { AppendJsonString(Next(), systemText); }
    void Unsigned(std::uint64_t value) { AppendJsonUnsigned(Next(), value); }
    void Signed(std::int64_t value) { AppendJsonSigned(Next(), value); }
    void Exact(double value) { AppendJsonExactNumber(Next(), value); }
    void Null() { Next() += "null"; }

private:
    std::string& out;
    const bool lines;
    bool first = true;
};

}  // namespace profiler::detail

#endif
