#ifndef PROFILER_CSV_FIELD_H
#define PROFILER_CSV_FIELD_H

// Internal to the profiler: fields of the summary's CSV file as RFC 4180
// has them. A field with a comma, a quote, CR or LF goes in quotes with its
// quotes doubled; so does one with a space at either end, which some readers
// would otherwise trim. Records end in CR LF, so the file is written in
// binary mode.
//
// A label cell that a spreadsheet would take for a formula (it begins with
// =, +, -, @, a tab or CR) gets an apostrophe first, inside its quotes: the
// usual guard, which spreadsheets show as text. Only the CSV does this; the
// log, the trace and the page keep labels exact.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace profiler::detail {

constexpr std::string_view kCsvRecordEnd = "\r\n";

bool CsvFieldNeedsQuotes(std::string_view field);
// A label as its CSV cell holds it, guarded where a spreadsheet would run it.
std::string CsvLabel(std::string_view label);
void AppendCsvField(std::string& out, std::string_view field);

// The fields joined by commas, with the record end.
std::string CsvRecord(std::initializer_list<std::string_view> fields);
std::string CsvRecord(const std::vector<std::string>& fields);

}  // namespace profiler::detail

#endif
