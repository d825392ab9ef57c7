/*
 * Turns a run into the summary's table of rows, the largest total first. CollectSummary walks the
 * run with a visitor that appends threads, labels, packed charts and one row for each record to
 * the table. Only after the walk are the shares worked out and the rows sorted. Rows refer to
 * their labels and charts by offset, so sorting moves the rows alone and leaves that shared
 * storage as it is.
 */
#include "profiler/output/SummaryRows.h"

#include <algorithm>

#include "profiler/output/Average.h"
#include "profiler/output/DurationHistogram.h"
#include "profiler/output/SampleStatistics.h"
#include "profiler/output/SaturatingTicks.h"
#include "profiler/output/TimeStrip.h"

namespace profiler::detail {

namespace {

// Fills the table during one walk. It keeps references to the table and the facts, which must
// outlive it, and one histogram and one strip that serve the per-call records in turn.
class CSummaryVisitor final : public CRunVisitor {
public:
    CSummaryVisitor(SummaryTable& table, const RunFacts& facts, bool withCharts)
        : table(table),
          facts(facts),
          withCharts(withCharts),
          histogram(facts.frequency),
          strip(facts.initTicks, facts.endTicks)
    {
    }

    void Thread(const ThreadFacts& thread) override { table.threads.push_back(SummaryThread{thread.id, thread.title}); }

    void Record(const ThreadFacts&, const RecordFacts& record, const CSampleSource& samples) override
    {
        SummaryRow row{};
        // Numbered in walk order, so the row still tells its record after the sort.
        row.record = recordsSoFar++;
        row.thread = record.thread;
        // The offset is taken before the labels are appended; a pointer would not do, as the text
        // may move while it grows. With 100 bytes held, a function of 4 and a location of 10, the
        // location starts at 104 and the notes at 114.
        row.labels = table.labels.size();
        row.functionSize = record.function.size();
        row.locationSize = record.location.size();
        row.notesSize = record.notes.size();
        table.labels += record.function;
        table.labels += record.location;
        table.labels += record.notes;
        row.charts = CChartStore::kNone;
        row.averaged = record.averaged;
        row.openCalls = record.openCalls;
        if (record.averaged) {
            AddAveraged(row, record);
        } else {
            AddPerCall(row, record, samples);
            row.totalTicks = record.coveredTicks;
            row.selfTicks = record.selfTicks;
            row.hasSelf = true;
        }
        table.rows.push_back(row);
    }

private:
    // The window's figures (WindowFiguresOf, Average.h).
    static void AddAveraged(SummaryRow& row, const RecordFacts& record)
    {
        const WindowFigures window = WindowFiguresOf(record);
        row.calls = window.calls;
        row.samples = record.sampleCount;
        row.minTicks = window.minTicks;
        row.maxTicks = window.maxTicks;
        row.totalTicks = window.totalTicks;
        row.meanTicks = window.MeanTicks();
        // The call tree keeps the self time of every closed call: the
        // window's own until a call past it closes, and unknown from then on.
        row.hasSelf = record.accountedCalls == row.calls;
        // A 0 here may mean unknown, so hasSelf has to be looked at first: 100 calls in the window
        // and 120 accounted give false and 0.
        row.selfTicks = row.hasSelf ? record.selfTicks : 0;
    }

    void AddPerCall(SummaryRow& row, const RecordFacts& record, const CSampleSource& samples)
    {
        CSampleStatistics statistics;
        statistics.Expect(record.slots);
        // One histogram and one strip for every record: their bins cost more
        // to make than a record of a few calls costs to add.
        if (withCharts) {
            // Without this the bins of the record before would be counted into this one.
            histogram.Clear();
            strip.Clear();
        }
        // Samples may come without their starts. The strip is stored only if some came with them,
        // so that a row without any reads back as having no strip instead of an empty one.
        bool anyStart = false;
        samples.ForEach([&](const SampleSpan& span) {
            for (std::size_t i = 0; i < span.count; ++i)
                statistics.Add(span.ticks[i]);
            if (!withCharts)
                return;
            for (std::size_t i = 0; i < span.count; ++i)
                histogram.Add(span.ticks[i]);
            if (span.starts != nullptr) {
                for (std::size_t i = 0; i < span.count; ++i)
                    strip.Add(span.starts[i], span.ticks[i]);
                anyStart = anyStart || span.count > 0;
            }
        });
        const SampleSummary summary = statistics.Summary();
        // The count comes from the record, the samples from what was really added; the two need
        // not agree.
        row.calls = record.callCount;
        row.samples = summary.count;
        row.meanTicks = summary.mean;
        row.minTicks = summary.min;
        row.maxTicks = summary.max;
        row.hasPercentiles = summary.count > 0;
        row.approximate = summary.approximate;
        row.medianTicks = summary.median;
        row.percentile95Ticks = summary.percentile95;
        if (withCharts)
            row.charts = table.charts.Add(histogram.Bins(), anyStart ? &strip : nullptr);
    }

    SummaryTable& table;
    const RunFacts& facts;
    bool withCharts;
    CDurationHistogram histogram;
    CTimeStrip strip;
    std::size_t recordsSoFar = 0;
};

}  // namespace

SummaryTable CollectSummary(const CRun& run, bool withCharts)
{
    const RunFacts& facts = run.Facts();
    SummaryTable table;
    table.runTicks = SaturatingDifference(facts.endTicks, facts.initTicks);
    if (withCharts)
        table.stripSlices = CTimeStrip(facts.initTicks, facts.endTicks).Bins().size();
    CSummaryVisitor visitor(table, facts, withCharts);
    run.Walk(visitor);
    const auto shareOf = [&table](std::int64_t ticks) {
        // A run of no or negative length gives shares of 0 instead of a division by zero; 25 ticks
        // of a run of 200 give 0.125.
        return table.runTicks > 0 ? static_cast<double>(ticks) / static_cast<double>(table.runTicks) : 0.0;
    };
    for (SummaryRow& row : table.rows) {
        row.share = shareOf(row.totalTicks);
        row.selfShare = shareOf(row.selfTicks);
    }
    // The costliest first; records of equal cost stay in log order. Sorted
    // as indexes and then moved in place along the permutation's cycles, so
    // that sorting many rows needs no second copy of them.
    std::vector<std::size_t> order(table.rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&table](std::size_t a, std::size_t b) {
        // Strictly greater, so equal totals count as ties and the stable sort leaves them in walk
        // order.
        return table.rows[a].totalTicks > table.rows[b].totalTicks;
    });
    std::vector<bool> placed(order.size(), false);
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        // order[at] names the row that belongs at place at. Totals 10, 30, 20 give the order 1, 2,
        // 0: the 10 is set aside, place 0 takes the 30, place 1 the 20, and place 2, whose source
        // is the start again, gets the 10 back.
        SummaryRow first = std::move(table.rows[start]);
        std::size_t at = start;
        for (;;) {
            placed[at] = true;
            const std::size_t from = order[at];
            if (from == start) {
                table.rows[at] = std::move(first);
                break;
            }
            table.rows[at] = std::move(table.rows[from]);
            at = from;
        }
    }
    return table;
}

}  // namespace profiler::detail
