#ifndef PROFILER_HISTORY_HISTORY_TABLE_H
#define PROFILER_HISTORY_HISTORY_TABLE_H

// Internal to the profiler: every record of a history, each with what each
// commit's runs give of it. A commit's set of runs is read as a comparison
// reads a side (ReadRunSet) and only its figures are kept, so a history of
// many commits holds a few numbers a run and record, never the calls.
//
// Records match across commits as a comparison matches them (thread's name
// and its occurrence among threads of that name, function, location, frame
// set or not), and by kind too: a record that turns from per-call to
// averaged is one that went and one that came.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "profiler/compare/RunComparison.h"

namespace profiler::detail {

// One record at one commit.
struct CommitReading {
    bool present = false;        // some run of the commit holds it
    std::uint64_t calls = 0;     // over the commit's runs
    std::uint64_t samples = 0;
    double medianTicks = 0;      // per-call: the pooled median, in ticks of tickSeconds
    std::int64_t lowTicks = 0;   // and the middle half of the calls
    std::int64_t highTicks = 0;
    double tickSeconds = 0;
    std::vector<double> medianFigures;       // each run's, log seconds
    std::vector<double> resolutionFigures;   // at the clock's resolution
};

struct RecordHistory {
    std::string thread;   // the title where it was last seen
    std::string function;
    std::string location;
    bool averaged = false;
    bool frames = false;
    std::vector<CommitReading> commits;   // one per commit of the history
};

class CHistoryTable {
public:
    explicit CHistoryTable(std::size_t commitCount) : commitCount(commitCount) {}

    // The records of commit (0 to commitCount - 1), as ReadRunSet gave them.
    void AddCommit(std::size_t commit, const std::vector<RunSetRecord>& records);

    // Puts the commits in another order: order[k] is the commit that
    // becomes the k-th.
    void Reorder(const std::vector<std::size_t>& order);

    std::size_t CommitCount() const { return commitCount; }
    std::vector<RecordHistory>& Records() { return records; }

private:
    using Key = std::tuple<std::string, std::size_t, std::string, std::string, bool, bool>;
    std::size_t commitCount;
    std::map<Key, std::size_t> byKey;
    std::vector<RecordHistory> records;
};

}  // namespace profiler::detail

#endif
