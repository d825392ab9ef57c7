#ifndef TESTS_COUNTING_MODEL_H
#define TESTS_COUNTING_MODEL_H

// The counting rule as a plain model, for CountingOracleTest and its
// fixture: runs of Starts and Stops by labels at scripted readings, and what
// each output should say of them. A count is the calls that have closed: of
// a per-call record every one, of an averaged record those of its window
// (calls 1 to its sample limit); calls still open and calls past the window
// are in no count, and every figure beside a count is of the same calls.
// A per-call record that an averaged Start reaches turns averaged with a
// window of 1.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "profiler/output/NumberText.h"

namespace counting_model {

struct Step {
    bool start;
    std::size_t record;
    bool averaged;        // a Start's kind
    std::int64_t reading;
};

struct RecordSpec {
    std::uint32_t limit;  // what its averaged Starts give
    int kinds;            // 0 per call, 1 averaged, 2 either, Start by Start
};

struct Case {
    const char* name;
    std::vector<RecordSpec> records;
    std::vector<Step> steps;
};

inline std::string FunctionOf(std::size_t record)
{
    return "R" + std::to_string(record);
}

constexpr const char* kLocation = "Count()";
constexpr std::int64_t kFrequency = 1000;

inline Step S(std::size_t record, bool averaged, std::int64_t reading)
{
    return Step{true, record, averaged, reading};
}

inline Step E(std::size_t record, std::int64_t reading)
{
    return Step{false, record, false, reading};
}

// Cases of their own, then random runs: every kind and mix on a pair, the
// limits 0, 1, 2, 3, 5 and the largest, nesting and overlapping, calls left
// open at Shutdown.
inline std::vector<Case> Cases()
{
    std::vector<Case> cases = {
        {"a per-call Start, an averaged Start of the same labels and one Stop",
         {{5, 2}},
         {S(0, false, 10), S(0, true, 20), E(0, 30)}},
        {"three per-call calls, then averaged calls of the same labels",
         {{100, 2}},
         {S(0, false, 0), E(0, 3), S(0, false, 10), E(0, 12), S(0, false, 20), E(0, 24), S(0, true, 30), E(0, 35),
          S(0, true, 40), E(0, 47)}},
        {"a window of 3: its third call closed while the first two are open",
         {{3, 1}},
         {S(0, true, 0), S(0, true, 10), S(0, true, 20), E(0, 25), E(0, 40), E(0, 60)}},
        {"a window of 3: its third call closed after a call past the window",
         {{3, 1}},
         {S(0, true, 0), E(0, 2), S(0, true, 10), E(0, 13), S(0, true, 20), S(0, true, 30), E(0, 34), E(0, 45)}},
        {"seven calls of 1 to 7 ticks with a window of 5",
         {{5, 1}},
         {S(0, true, 0), E(0, 1), S(0, true, 10), E(0, 12), S(0, true, 20), E(0, 23), S(0, true, 30), E(0, 34),
          S(0, true, 40), E(0, 45), S(0, true, 50), E(0, 56), S(0, true, 60), E(0, 67)}},
        {"a per-call call open when the record turns averaged, closed after",
         {{4, 2}},
         {S(0, false, 0), S(0, false, 10), S(0, true, 20), E(0, 22), E(0, 35), E(0, 50), S(0, true, 60), E(0, 61)}},
    };
    const std::uint32_t limits[] = {0, 1, 2, 3, 5, 4294967295u};
    for (unsigned seed = 1; seed <= 24; ++seed) {
        std::mt19937 random(20261225u + seed);
        Case c{"a random run", {}, {}};
        const std::size_t records = 2 + random() % 4;
        for (std::size_t i = 0; i < records; ++i)
            c.records.push_back(RecordSpec{limits[random() % 6], static_cast<int>(random() % 3)});
        std::int64_t reading = 100;
        std::size_t depth = 0;
        for (int step = 0; step < 120; ++step) {
            reading += 1 + static_cast<std::int64_t>(random() % 9);
            const std::size_t record = random() % records;
            const int kinds = c.records[record].kinds;
            const bool averaged = kinds == 2 ? random() % 2 == 0 : kinds == 1;
            const unsigned startChance = depth > 6 ? 30u : 55u;
            if (random() % 100 < startChance) {
                c.steps.push_back(S(record, averaged, reading));
                ++depth;
            } else {
                c.steps.push_back(E(record, reading));
                depth = depth > 0 ? depth - 1 : 0;
            }
        }
        cases.push_back(c);
    }
    return cases;
}

struct Open {
    std::uint64_t number;
    std::int64_t start;
};

struct RecordModel {
    std::size_t index = 0;
    bool made = false;
    bool averaged = false;
    std::uint32_t limit = 1;
    std::uint64_t count = 0;                 // the record's call numbers, one past an averaged window
    std::vector<Open> open;                  // innermost last
    std::vector<std::int64_t> ticks;         // per call: by number - 1; -1 while open or past the window
    std::int64_t slot0 = 0;                  // averaged: the last sample added (the first call's, turned)
    std::vector<std::int64_t> samples;       // averaged: added into the average
    bool filled = false;                     // the call numbered limit has closed
    std::int64_t fillTicks = 0;
    std::uint64_t closedAll = 0;             // every closed call, past the window too
    std::uint64_t closedPerCall = 0;
    std::int64_t covered = 0;                // per call: each instant once

    std::uint64_t OpenCounted() const
    {
        std::uint64_t n = 0;
        for (const Open& call : open)
            n += !averaged || call.number <= limit ? 1 : 0;
        return n;
    }
    std::uint64_t Counted() const
    {
        if (!averaged)
            return closedPerCall;
        return std::min<std::uint64_t>(count, limit) - OpenCounted();
    }
    std::int64_t Average() const
    {
        std::int64_t total = 0;
        for (const std::int64_t s : samples)
            total += s;
        return samples.empty() ? 0 : total / static_cast<std::int64_t>(samples.size());
    }
};

inline std::string Ticks(std::int64_t ticks)
{
    return std::string(profiler::detail::CNumberText::Ticks(ticks).view());
}

inline std::string Seconds(std::int64_t ticks)
{
    return std::string(
        profiler::detail::CNumberText::Seconds(static_cast<double>(ticks) / static_cast<double>(kFrequency)).view());
}

inline std::string Count(std::uint64_t count)
{
    return std::string(profiler::detail::CNumberText::Count(count).view());
}

// What a case should give: the debugger output's reports, the one text
// telling a change of kind, the log.
class CModel {
public:
    explicit CModel(const Case& c) : records(c.records.size())
    {
        for (std::size_t i = 0; i < records.size(); ++i)
            records[i].index = i;
        for (const Step& step : c.steps) {
            RecordModel& record = records[step.record];
            if (step.start)
                Start(record, step.averaged, c.records[step.record].limit, step.reading);
            else
                Stop(record, step.reading);
        }
    }

    std::vector<RecordModel> records;
    std::vector<std::size_t> made;          // in the order of their first Start
    std::string reports;
    std::string told;                       // the first change of kind's text

    std::string Log(const std::string& buildInfo) const
    {
        std::string log = buildInfo + "\r\n" + std::string(76, '-') + "\r\n\r\n";
        for (const std::size_t index : made) {
            const RecordModel& r = records[index];
            log += "Function: " + FunctionOf(index) + "\r\nLocation: " + kLocation + "\r\n";
            const std::uint64_t open = r.OpenCounted();
            if (r.averaged) {
                log += "Ticks: " + Ticks(r.slot0) + " Secs: " + Seconds(r.slot0) + "\r\n";
                log += "Number of times called: " + Count(r.Counted()) + "\r\n";
                log += "Avg Ticks: " + Ticks(r.Average()) + " Avg Secs: " + Seconds(r.Average());
                if (open > 0)
                    log += "\r\nCalls still open: " + Count(open);
            } else {
                for (std::size_t call = 0; call < r.ticks.size(); ++call) {
                    if (r.ticks[call] < 0)
                        continue;
                    log += "Call Number: " + Count(call + 1) + "\r\nTicks: " + Ticks(r.ticks[call]) +
                           " Secs: " + Seconds(r.ticks[call]) + "\r\n";
                }
                if (open > 0)
                    log += "Calls still open: " + Count(open) + "\r\n";
            }
            log += "\r\n\r\n";
        }
        return log;
    }

private:
    void Start(RecordModel& r, bool averaged, std::uint32_t limit, std::int64_t reading)
    {
        if (!r.made) {
            r.made = true;
            r.averaged = averaged;
            r.limit = averaged ? limit : 1;
            made.push_back(r.index);
        }
        if (averaged) {
            if (!r.averaged) {
                r.averaged = true;
                // The first call closed per call filled the window of 1.
                if (!r.ticks.empty() && r.ticks[0] >= 0) {
                    r.slot0 = r.ticks[0];
                    r.filled = true;
                    r.fillTicks = r.ticks[0];
                }
                if (told.empty())
                    told = "Code Profiler: the region \"" + FunctionOf(r.index) + "\" at \"" + kLocation +
                           "\" was timed per call and then started averaged: it is averaged from here on, with a "
                           "window of 1 call, so its first call is its only one counted; start a region one way "
                           "only\n";
            }
            if (r.count < static_cast<std::uint64_t>(r.limit) + 1)
                ++r.count;
        } else {
            ++r.count;
            if (!r.averaged)
                r.ticks.push_back(-1);
        }
        r.open.push_back(Open{r.count, reading});
    }

    void Stop(RecordModel& r, std::int64_t reading)
    {
        if (r.open.empty())
            return;
        const Open call = r.open.back();
        r.open.pop_back();
        const std::int64_t elapsed = reading - call.start;
        ++r.closedAll;
        if (!r.averaged) {
            ++r.closedPerCall;
            r.ticks[call.number - 1] = elapsed;
            if (r.open.empty())
                r.covered += elapsed;
            reports += "\nFunction: " + FunctionOf(r.index) + "\nLocation: " + kLocation + "\nCall Number: " +
                       Count(call.number) + "\nTicks: " + Ticks(elapsed) + " Secs: " + Seconds(elapsed) + "\n\n";
            return;
        }
        if (call.number < r.limit) {
            r.samples.push_back(elapsed);
            r.slot0 = elapsed;
        } else if (call.number == r.limit) {
            r.filled = true;
            r.fillTicks = elapsed;
            reports += "\nFunction: " + FunctionOf(r.index) + "\nLocation: " + kLocation + "\nTicks: " +
                       Ticks(r.slot0) + " Secs: " + Seconds(r.slot0) + "\nNumber of times called: " +
                       Count(r.Counted()) + "\nAvg Ticks: " + Ticks(r.Average()) + " Avg Secs: " +
                       Seconds(r.Average()) + "\n\n";
        }
    }
};

// A summary row's cells as the model has them.
struct RowModel {
    std::string kind;
    std::uint64_t calls;
    std::uint64_t open;
    std::uint64_t samples;
    std::int64_t total;
    double mean;
    std::int64_t min;
    std::int64_t max;
    bool hasSelf;
};

inline RowModel RowOf(const RecordModel& r)
{
    RowModel row{};
    row.kind = r.averaged ? "averaged" : "per-call";
    row.calls = r.Counted();
    row.open = r.OpenCounted();
    std::vector<std::int64_t> times;
    if (r.averaged) {
        times = r.samples;
        row.samples = r.samples.size();
        if (r.filled)
            times.push_back(r.fillTicks);
        row.hasSelf = r.closedAll == row.calls;
    } else {
        for (const std::int64_t t : r.ticks) {
            if (t >= 0)
                times.push_back(t);
        }
        row.samples = times.size();
        row.hasSelf = true;
    }
    std::int64_t sum = 0;
    for (const std::int64_t t : times)
        sum += t;
    row.total = r.averaged ? sum : r.covered;
    row.mean = times.empty() ? 0.0 : static_cast<double>(sum) / static_cast<double>(times.size());
    row.min = times.empty() ? 0 : *std::min_element(times.begin(), times.end());
    row.max = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    return row;
}

}  // namespace counting_model

#endif
