#include "profiler/output/CsvField.h"

namespace profiler::detail {

bool CsvFieldNeedsQuotes(std::string_view field)
{
    if (field.empty())
        return false;
    if (field.front() == ' ' || field.back() == ' ')
        return true;
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

void AppendCsvField(std::string& out, std::string_view field)
{
    if (!CsvFieldNeedsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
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
