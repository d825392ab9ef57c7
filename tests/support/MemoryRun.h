#ifndef TESTS_MEMORY_RUN_H
#define TESTS_MEMORY_RUN_H

// A run held in plain vectors, for the writers' tests: threads, records and
// each record's kept calls, as a capture read back or the live tables would
// hand them over. Consecutive kept calls go out as one span.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "profiler/run/RunModel.h"

namespace memory_run {

struct KeptCall {
    std::uint64_t call;       // zero-based
    std::int64_t ticks;
    std::int64_t start;
};

struct Record {
    profiler::detail::RecordFacts facts;
    std::vector<KeptCall> calls;   // in call order
    bool withStarts = true;
};

class CMemoryRun final : public profiler::detail::CRun {
public:
    CMemoryRun(profiler::detail::RunFacts facts, std::vector<profiler::detail::ThreadFacts> threads,
               std::vector<Record> records, std::vector<profiler::detail::CallTree> trees = {})
        : facts(std::move(facts)), threads(std::move(threads)), records(std::move(records)), trees(std::move(trees))
    {
    }

    const profiler::detail::RunFacts& Facts() const override { return facts; }
    const std::vector<profiler::detail::CallTree>& CallTrees() const override { return trees; }
    const std::vector<profiler::detail::FrameSet>& FrameSets() const override { return frameSets; }
    void SetFrameSets(std::vector<profiler::detail::FrameSet> sets) { frameSets = std::move(sets); }

    void Walk(profiler::detail::CRunVisitor& visitor) const override
    {
        for (std::size_t thread = 0; thread < threads.size() && !visitor.Done(); ++thread) {
            visitor.Thread(threads[thread]);
            for (const Record& record : records) {
                if (visitor.Done())
                    return;
                if (record.facts.thread == thread)
                    visitor.Record(threads[thread], record.facts, CSource(record));
            }
        }
    }

private:
    class CSource final : public profiler::detail::CSampleSource {
    public:
        explicit CSource(const Record& record) : record(record)
        {
            for (const KeptCall& call : record.calls) {
                ticks.push_back(call.ticks);
                starts.push_back(call.start);
            }
        }

        std::uint64_t ForEachSpan(void (*visit)(void*, const profiler::detail::SampleSpan&),
                                  void* context) const override
        {
            std::size_t begin = 0;
            while (begin < record.calls.size()) {
                std::size_t end = begin + 1;
                while (end < record.calls.size() && record.calls[end].call == record.calls[end - 1].call + 1)
                    ++end;
                const profiler::detail::SampleSpan span{record.calls[begin].call, end - begin, &ticks[begin],
                                                        record.withStarts ? &starts[begin] : nullptr};
                visit(context, span);
                begin = end;
            }
            return record.calls.size();
        }

    private:
        const Record& record;
        std::vector<std::int64_t> ticks;
        std::vector<std::int64_t> starts;
    };

    profiler::detail::RunFacts facts;
    std::vector<profiler::detail::ThreadFacts> threads;
    std::vector<Record> records;
    std::vector<profiler::detail::CallTree> trees;
    std::vector<profiler::detail::FrameSet> frameSets;
};

// A per-call record of the calls given, on the thread of that index, located
// in "Frames.cpp": every call closed and kept.
inline Record PerCall(std::size_t thread, const char* function, std::vector<KeptCall> calls)
{
    Record record;
    record.facts.thread = thread;
    record.facts.function = function;
    record.facts.location = "Frames.cpp";
    record.facts.callCount = calls.size();
    record.facts.slots = calls.size();
    record.calls = std::move(calls);
    return record;
}

// A run of one thread, the Init thread with id 11, at 1000 ticks a second
// from tick 0 to endTicks, on the scripted counter.
inline CMemoryRun OneThreadRun(const std::string& buildInfo, std::int64_t endTicks, std::vector<Record> records)
{
    profiler::detail::RunFacts facts;
    facts.buildInfo = buildInfo;
    facts.clock = "scripted counter";
    facts.frequency = 1000;
    facts.initTicks = 0;
    facts.endTicks = endTicks;
    std::vector<profiler::detail::ThreadFacts> threads(1);
    threads[0].id = 11;
    threads[0].title = "11";
    threads[0].initThread = true;
    return CMemoryRun(std::move(facts), std::move(threads), std::move(records));
}

}  // namespace memory_run

#endif
