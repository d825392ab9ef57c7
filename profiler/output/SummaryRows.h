#ifndef PROFILER_SUMMARY_ROWS_H
#define PROFILER_SUMMARY_ROWS_H

// Internal to the profiler: the figures of every record of every thread, as
// the summary, its CSV file and the report page show them, gathered in one
// walk over the records; the rows come sorted by total time, most first.
// A record's total is the time its calls covered, each instant once (an
// averaged record's over every call, past its window too); the mean, the
// percentiles and the extremes are of each call's own time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "profiler/output/DurationHistogram.h"
#include "profiler/output/RunModel.h"
#include "profiler/output/TimeStrip.h"

namespace profiler::detail {

struct SummaryThread {
    std::uint32_t id;
    std::string title;   // "Name (id)", or the id
};

struct SummaryRow {
    std::size_t record;             // index among the run's records, in walk order
    std::size_t thread;             // index into SummaryTable::threads
    std::string function;           // labels in the system's code page
    std::string location;
    std::string notes;
    bool averaged;
    std::uint64_t calls;            // counted: per call, or in the window
    std::uint64_t samples;          // kept, or added into the average
    std::uint64_t openCalls;        // still open, in no figure of the row
    std::int64_t totalTicks;        // covered by its calls, each instant once
    double share;                   // of the run, 0 to 1
    std::int64_t selfTicks;         // the total less the time in regions nested in its calls
    double selfShare;               // of the run, 0 to 1
    double meanTicks;
    std::int64_t minTicks;
    std::int64_t maxTicks;
    bool hasPercentiles;            // per-call records with samples
    bool approximate;               // percentiles from a histogram
    std::int64_t medianTicks;
    std::int64_t percentile95Ticks;
    // With charts, per-call records only.
    std::vector<SDurationBin> histogram;
    bool hasStrip;                  // the calls' starts were kept
    // The strip's bins that hold calls, each after its index: a record of a
    // few calls keeps a few bins, not the strip's every one.
    std::size_t stripBinCount;
    std::vector<std::pair<std::uint32_t, SStripBin>> strip;
    double stripBinTicks;
};

struct SummaryTable {
    std::int64_t runTicks = 0;      // from Init to Shutdown
    std::vector<SummaryThread> threads;
    std::vector<SummaryRow> rows;
    std::vector<CallTree> trees;    // each thread's; records named by SummaryRow::record
};

// The run lasts from its Init to its Shutdown (the shares are of it, the
// strips span it); charts cost a histogram and a strip for each per-call
// record.
SummaryTable CollectSummary(const CRun& run, bool withCharts);

}  // namespace profiler::detail

#endif
