#include "profiler/output/SummaryRows.h"

#include <algorithm>

#include "profiler/timing/Average.h"
#include "profiler/output/RecordWalk.h"
#include "profiler/output/SampleStatistics.h"

namespace profiler::detail {

namespace {

class CSummaryVisitor {
public:
    CSummaryVisitor(SummaryTable& table, std::int64_t frequency, bool withCharts, std::int64_t runStart,
                    std::int64_t runEnd)
        : table(table), frequency(frequency), withCharts(withCharts), runStart(runStart), runEnd(runEnd)
    {
    }

    bool Done() const { return false; }

    void Thread(const ThreadInWalk& thread)
    {
        table.threads.push_back(SummaryThread{thread.table.threadId, thread.title});
    }

    void Record(const ThreadInWalk& thread, const CRecord& record, const RecordFigures& figures)
    {
        SummaryRow row{};
        row.thread = thread.index;
        row.function = record.function;
        row.location = record.location;
        row.notes = record.notes;
        row.averaged = figures.averaged;
        row.openCalls = figures.openCalls;
        if (figures.averaged)
            AddAveraged(row, figures);
        else
            AddPerCall(row, record, figures);
        table.rows.push_back(std::move(row));
    }

private:
    static void AddAveraged(SummaryRow& row, const RecordFigures& figures)
    {
        row.calls = WindowCalls(figures);
        row.samples = figures.sampleCount;
        row.totalTicks = figures.totalTicks;
        row.meanTicks = figures.sampleCount == 0
                            ? 0.0
                            : static_cast<double>(figures.totalTicks) / static_cast<double>(figures.sampleCount);
        row.minTicks = figures.minTicks;
        row.maxTicks = figures.maxTicks;
    }

    void AddPerCall(SummaryRow& row, const CRecord& record, const RecordFigures& figures)
    {
        CSampleStatistics statistics;
        statistics.Expect(figures.slots);
        CDurationHistogram histogram(frequency);
        CTimeStrip strip(runStart, runEnd);
        bool anyStart = false;
        record.ForEachSample(figures.slots, [&](std::uint64_t, std::int64_t ticks, std::int64_t start, bool hasStart) {
            statistics.Add(ticks);
            if (withCharts) {
                histogram.Add(ticks);
                if (hasStart) {
                    strip.Add(start, ticks);
                    anyStart = true;
                }
            }
        });
        const SSampleSummary summary = statistics.Summary();
        row.calls = figures.callCount;
        row.samples = summary.count;
        row.totalTicks = summary.total;
        row.meanTicks = summary.mean;
        row.minTicks = summary.min;
        row.maxTicks = summary.max;
        row.hasPercentiles = summary.count > 0;
        row.approximate = summary.approximate;
        row.medianTicks = summary.median;
        row.percentile95Ticks = summary.percentile95;
        if (withCharts) {
            row.histogram = histogram.Bins();
            row.hasStrip = anyStart;
            if (anyStart) {
                row.strip = strip.Bins();
                row.stripBinTicks = strip.BinTicks();
            }
        }
    }

    SummaryTable& table;
    std::int64_t frequency;
    bool withCharts;
    std::int64_t runStart;
    std::int64_t runEnd;
};

}  // namespace

SummaryTable CollectSummary(std::int64_t frequency, bool withCharts, std::int64_t runStart, std::int64_t runEnd)
{
    SummaryTable table;
    table.runTicks = runEnd - runStart;
    CSummaryVisitor visitor(table, frequency, withCharts, runStart, runEnd);
    WalkRecords(visitor);
    for (SummaryRow& row : table.rows) {
        row.share = table.runTicks > 0 ? static_cast<double>(row.totalTicks) / static_cast<double>(table.runTicks)
                                       : 0.0;
    }
    // The costliest first; records of equal cost stay in log order.
    std::stable_sort(table.rows.begin(), table.rows.end(),
                     [](const SummaryRow& a, const SummaryRow& b) { return a.totalTicks > b.totalTicks; });
    return table;
}

}  // namespace profiler::detail
