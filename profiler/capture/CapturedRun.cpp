/*
 * Replays a captured run to a visitor: each thread, then its records, whose samples go out span by
 * span as pointers straight into the stored vectors, without a copy.
 */
#include "profiler/capture/CapturedRun.h"

namespace profiler::detail {

namespace {

class CCapturedSamples final : public CSampleSource {
public:
    explicit CCapturedSamples(const CapturedRecord& record) : record(record) {}

    std::uint64_t ForEachSpan(void (*visit)(void* context, const SampleSpan& span), void* context) const override
    {
        std::uint64_t handed = 0;
        for (const CapturedRecord::Block& block : record.blocks) {
            SampleSpan span;
            span.firstCall = block.firstCall;
            span.count = block.count;
            span.ticks = record.ticks.data() + block.offset;
            span.starts = block.starts ? record.starts.data() + block.offset : nullptr;
            visit(context, span);
            handed += block.count;
        }
        return handed;
    }

private:
    const CapturedRecord& record;
};

}  // namespace

void CCapturedRun::Walk(CRunVisitor& visitor) const
{
    std::size_t next = 0;
    for (std::size_t thread = 0; thread < threads.size(); ++thread) {
        if (visitor.Done())
            return;
        visitor.Thread(threads[thread]);
        // Relies on records being grouped in thread order: next never goes back, so a record
        // behind its thread would never match and would block those after it.
        for (; next < records.size() && records[next].facts.thread == thread; ++next) {
            if (visitor.Done())
                return;
            // The samples object is a temporary, so the visitor can use it only during this call.
            visitor.Record(threads[thread], records[next].facts, CCapturedSamples(records[next]));
        }
    }
}

}  // namespace profiler::detail
