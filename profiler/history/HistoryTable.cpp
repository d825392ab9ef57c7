/*
 * Gathers run-set records commit by commit into one row per distinct key, each row holding a slot
 * for every commit. AddCommit finds or makes the row and fills its slot; Reorder then permutes the
 * slots in every row alike. A commit index passed after Reorder means the new position.
 */
#include "profiler/history/HistoryTable.h"

namespace profiler::detail {

void CHistoryTable::AddCommit(std::size_t commit, const std::vector<RunSetRecord>& read)
{
    for (const RunSetRecord& record : read) {
        const Key key{record.threadName, record.occurrence, record.function, record.location, record.averaged,
                      record.frames};
        // The size before the push is the new row's index; for a known key emplace changes nothing
        // and gives the stored index. Rows are never removed or moved, so indices stay valid.
        const auto found = byKey.emplace(key, records.size());
        if (found.second) {
            RecordHistory history;
            history.function = record.function;
            history.location = record.location;
            history.averaged = record.averaged;
            history.frames = record.frames;
            // Commits without the record keep a default slot, with present false.
            history.commits.resize(commitCount);
            records.push_back(std::move(history));
        }
        RecordHistory& history = records[found.first->second];
        history.thread = record.thread;
        CommitReading& reading = history.commits[commit];
        reading.present = true;
        reading.calls = record.calls;
        reading.samples = record.samples;
        reading.medianTicks = record.medianTicks;
        reading.lowTicks = record.lowTicks;
        reading.highTicks = record.highTicks;
        reading.tickSeconds = record.tickSeconds;
        // Runs that hold the record in the other kind give it no figure here:
        // the comparison does not judge such a record either.
        if (!record.mixed) {
            reading.medianFigures = record.medianFigures;
            reading.resolutionFigures = record.resolutionFigures;
        }
        reading.medianFigures.shrink_to_fit();
        reading.resolutionFigures.shrink_to_fit();
    }
}

void CHistoryTable::Reorder(const std::vector<std::size_t>& order)
{
    for (RecordHistory& record : records) {
        std::vector<CommitReading> reordered;
        reordered.reserve(order.size());
        // Each index must come once, as its slot is moved from: {2, 0, 1} puts old commit 2 first.
        for (std::size_t c : order)
            reordered.push_back(std::move(record.commits[c]));
        record.commits = std::move(reordered);
    }
}

}  // namespace profiler::detail
