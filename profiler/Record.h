#ifndef PROFILER_RECORD_H
#define PROFILER_RECORD_H

// Internal to the profiler: the record of one pair of labels on one thread.
// The owning thread times it without locks; other threads read it only
// through ReadFigures and the sample store, with the table lock held.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "profiler/SampleStore.h"

namespace profiler::detail {

class CThreadTable;

// What an averaged or per-call record shows apart from its per-call ticks,
// as one consistent set.
struct RecordFigures {
    bool averaged = false;
    std::uint64_t callCount = 0;
    std::uint32_t sampleLimit = 1;
    std::uint64_t slots = 0;          // per-call slots, or the averaged record's one
    std::int64_t lastTicks = 0;       // slot 0: an averaged record's last sample added
    std::int64_t totalTicks = 0;
    std::uint64_t sampleCount = 0;
    std::int64_t minTicks = 0;
    std::int64_t maxTicks = 0;
};

// A call opened by Start and not yet closed by Stop.
struct OpenCall {
    std::uint64_t number;     // the record's call count that the Start gave it
    std::int64_t startTicks;
};

class CRecord {
public:
    CRecord(CThreadTable& table, std::string_view function, std::string_view location, std::string_view notes,
            bool averaged, std::uint32_t sampleLimit);
    CRecord(const CRecord&) = delete;
    CRecord& operator=(const CRecord&) = delete;

    const std::string function;
    const std::string location;
    const std::string notes;
    CThreadTable& table;

    // Owner: counts the call and opens it; returns where the Start's counter
    // reading goes (null when the call could not be opened).
    std::int64_t* Open(bool averagedStart);
    // Owner: closes the innermost open call at the given reading. False when
    // none is open. reportCall and reportTicks say what to report, if any.
    struct Closed {
        bool report = false;
        std::uint64_t callNumber = 0;
        std::int64_t ticks = 0;
    };
    bool Close(std::int64_t stopTicks, Closed& closed);

    // Any thread; with the table lock held when not the owner.
    RecordFigures ReadFigures() const;
    const CSampleStore& Samples() const { return store; }

private:
    void AddAveragedSample(std::int64_t elapsed);

    std::atomic<bool> averaged;
    const std::uint32_t sampleLimit;
    std::atomic<std::uint64_t> callCount{0};
    // Averaged figures, changed under a sequence count: odd while changing.
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<std::int64_t> totalTicks{0};
    std::atomic<std::uint64_t> sampleCount{0};
    std::atomic<std::int64_t> minTicks{0};
    std::atomic<std::int64_t> maxTicks{0};
    CSampleStore store;
    std::vector<OpenCall> open;   // owner only, innermost last
};

}  // namespace profiler::detail

#endif
