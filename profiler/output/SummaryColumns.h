#ifndef PROFILER_OUTPUT_SUMMARY_COLUMNS_H
#define PROFILER_OUTPUT_SUMMARY_COLUMNS_H

// Internal to the profiler: the summary's columns, once, in their order. The
// text's headings and cells, the CSV's headings and fields, the report
// page's column list with how each column reads, and the page's record
// fields with their values are all made from this table: a new column is one
// entry of it (and its figure in SummaryRow, where it needs a new one).

#include <cstddef>
#include <string>
#include <vector>

#include "profiler/output/JsonWriter.h"
#include "profiler/output/SummaryRows.h"

namespace profiler::detail {

// What a cell is made from besides its row.
struct SummaryCellFacts {
    const SummaryTable& table;
    double frequency;   // ticks per second
};

struct SummaryColumn {
    const char* key;              // the report page's record field; null where the page has none
    const char* heading;          // the text's heading; null: not a column of the text or the page's table
    bool alignRight;
    const char* csvHeadings[2];   // one or two CSV fields, or none; the second may be null
    std::string (*text)(const SummaryCellFacts& facts, const SummaryRow& row);
    void (*csv)(const SummaryCellFacts& facts, const SummaryRow& row, std::vector<std::string>& fields);
    // How the page's table reads and orders the column: "ordinal" (the
    // thread's index), "label", "text", "count", "time", "share".
    const char* pageKind;
    // The fields the page's records hold for it, in their order; a name that
    // ends in "Ticks" is a time in ticks, which the page reads as the key's
    // "...Seconds". None: the page has nothing of it.
    const char* pageFields[2];
    // Appends a value for each of pageFields.
    void (*page)(const SummaryCellFacts& facts, const SummaryRow& row, CJsonValues& values);
};

extern const SummaryColumn kSummaryColumns[];
extern const std::size_t kSummaryColumnCount;

}  // namespace profiler::detail

#endif
