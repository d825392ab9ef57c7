#ifndef PROFILER_SUMMARY_ROWS_H
#define PROFILER_SUMMARY_ROWS_H

// Internal to the profiler: the figures of every record of every thread, as
// the summary, its CSV file and the report page show them, gathered in one
// walk over the records; the rows come sorted by total time, most first.
// Every figure of a row is of the calls its count holds: a per-call
// record's closed calls, an averaged record's closed calls of its window
// (RunModel.h). A per-call record's total is the time its calls covered,
// each instant once, an averaged record's the sum of its calls' times; the
// mean, the percentiles and the extremes are of each call's own time.
//
// A row holds its figures alone: its labels are kept in one text for all
// rows and its charts in one packed store, so that a run of many records of
// a few calls each costs about a hundred bytes a row.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "profiler/run/RunModel.h"
#include "profiler/output/SummaryCharts.h"

namespace profiler::detail {

struct SummaryThread {
    std::uint32_t id;
    std::string title;   // "Name (id)", or the id
};

struct SummaryRow {
    std::size_t record;             // index among the run's records, in walk order
    std::size_t thread;             // index into SummaryTable::threads
    std::size_t labels;             // where its labels start in SummaryTable::labels
    std::size_t functionSize;       // function, location and notes, one after another
    std::size_t locationSize;
    std::size_t notesSize;
    std::size_t charts;             // in SummaryTable::charts; CChartStore::kNone without
    std::uint64_t calls;            // counted: closed, per call or in the window
    std::uint64_t samples;          // kept, or added into the log's average
    std::uint64_t openCalls;        // running at the run's end, in no figure of the row
    std::int64_t totalTicks;        // covered by its calls, each instant once; averaged: their sum
    double share;                   // of the run, 0 to 1
    std::int64_t selfTicks;         // the total less the time in regions nested in its calls; 0 without
    double selfShare;               // of the run, 0 to 1
    double meanTicks;
    std::int64_t minTicks;
    std::int64_t maxTicks;
    std::int64_t medianTicks;
    std::int64_t percentile95Ticks;
    bool averaged;
    bool hasSelf;                   // known for the row's calls alone: not past an averaged window
    bool hasPercentiles;            // per-call records with samples
    bool approximate;               // percentiles from a histogram
};

struct SummaryTable {
    std::int64_t runTicks = 0;      // from Init to Shutdown
    std::vector<SummaryThread> threads;
    std::deque<SummaryRow> rows;    // in blocks: many rows grow with no copy of them all
    std::string labels;             // every row's, in the system's code page
    CChartStore charts;             // with charts, the per-call rows' histograms and strips
    std::size_t stripSlices = 0;    // the run's strip slices, with charts

    std::string_view Function(const SummaryRow& row) const { return {labels.data() + row.labels, row.functionSize}; }
    std::string_view Location(const SummaryRow& row) const
    {
        return {labels.data() + row.labels + row.functionSize, row.locationSize};
    }
    std::string_view Notes(const SummaryRow& row) const
    {
        return {labels.data() + row.labels + row.functionSize + row.locationSize, row.notesSize};
    }
    RowCharts Charts(const SummaryRow& row) const { return charts.Read(row.charts); }
};

// The run lasts from its Init to its Shutdown (the shares are of it, the
// strips span it); charts cost a histogram and a strip for each per-call
// record, packed.
SummaryTable CollectSummary(const CRun& run, bool withCharts);

}  // namespace profiler::detail

#endif
