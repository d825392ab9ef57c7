#ifndef PROFILER_OUTPUT_SUMMARY_COLUMNS_H
#define PROFILER_OUTPUT_SUMMARY_COLUMNS_H

// Internal to the profiler: the summary's columns, once, in their order. The
// text's headings and cells, the CSV's headings and fields and the report
// page's column list are all made from this table: a new column is one line
// of it.

#include <cstddef>
#include <string>
#include <vector>

#include "profiler/output/SummaryRows.h"

namespace profiler::detail {

// What a cell is made from besides its row.
struct SummaryCellFacts {
    const SummaryTable& table;
    double frequency;   // ticks per second
};

struct SummaryColumn {
    const char* key;              // the report page's record field; null where the page has none
    const char* heading;          // the text's heading; null: a column of the CSV alone
    bool alignRight;
    const char* csvHeadings[2];   // one or two CSV fields; the second may be null
    std::string (*text)(const SummaryCellFacts& facts, const SummaryRow& row);
    void (*csv)(const SummaryCellFacts& facts, const SummaryRow& row, std::vector<std::string>& fields);
};

extern const SummaryColumn kSummaryColumns[];
extern const std::size_t kSummaryColumnCount;

}  // namespace profiler::detail

#endif
