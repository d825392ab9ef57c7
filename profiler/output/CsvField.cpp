/*
 * Builds CSV records: each field is tested for quoting, appended plain or quoted, and joined to
 * the next by a comma. CsvRecord does not call CsvLabel, so a label that needs the guard must go
 * through it first.
 */
#include "profiler/output/CsvField.h"

namespace profiler::detail {

bool CsvFieldNeedsQuotes(std::string_view field)
{
    // Must come first: front and back are undefined on an empty view.
    if (field.empty())
        return false;
    // An apostrophe first is a guarded label's: in quotes, so that it stays
    // the cell's text in every reader.
    if (field.front() == ' ' || field.back() == ' ' || field.front() == '\'')
        return true;
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

std::string CsvLabel(std::string_view label)
{
    if (!label.empty() && std::string_view("=+-@\t\r").find(label.front()) != std::string_view::npos)
        return "'" + std::string(label);
    return std::string(label);
}

void AppendCsvField(std::string& out, std::string_view field)
{
    if (!CsvFieldNeedsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        // The field a"b comes out as "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

namespace {

template <typename Fields>
std::string JoinedRecord(const Fields& fields)
{
    std::string record;
    bool first = true;
    for (std::string_view field : fields) {
        if (!first)
            record += ',';
        // A flag, not a test for an empty record: fields "" and "x" must give ",x", though the
        // first adds no text.
        first = false;
        AppendCsvField(record, field);
    }
    record += kCsvRecordEnd;
    return record;
}

}  // namespace

std::string CsvRecord(std::initializer_list<std::string_view> fields)
{
    return JoinedRecord(fields);
}

std::string CsvRecord(const std::vector<std::string>& fields)
{
    return JoinedRecord(fields);
}

}  // namespace profiler::detail
