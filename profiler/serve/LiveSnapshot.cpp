/*
 * Builds the live view's JSON by showing the summary and the page writer a wrapped run, then
 * adding two members to the object they return. The wrapper's constructor trims the frame sets,
 * and its first walk passes a noting visitor and sample source between the run and the summary,
 * which record each last call in passing. The summary must therefore be collected before the page
 * data is made and before the noted ticks are read.
 */
#include "profiler/serve/LiveSnapshot.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "profiler/output/JsonWriter.h"
#include "profiler/output/ReportPageFile.h"
#include "profiler/output/SummaryRows.h"

namespace profiler::detail {

namespace {

// The run as it is handed, but each set's latest frames alone; and as the
// summary walks it, each record's last call is noted on the way (the
// summary reads every kept call, so this costs no walk of its own).
class CViewedRun final : public CRun {
public:
    explicit CViewedRun(const CRun& run) : run(run)
    {
        for (const FrameSet& set : run.FrameSets()) {
            // The shorter of the two lists counts, so neither copy below can run past its end.
            // With 1000 frames and 600 kept, leftOut is 400 and frames 400 to 999 are copied; with
            // 600 or fewer nothing is left out.
            const std::size_t frames = std::min(set.starts.size(), set.ticks.size());
            const std::size_t leftOut = frames > kLiveFramesKept ? frames - kLiveFramesKept : 0;
            FrameSet latest;
            latest.name = set.name;
            latest.budgetTicks = set.budgetTicks;
            latest.lostFrames = set.lostFrames;
            latest.starts.assign(set.starts.begin() + static_cast<std::ptrdiff_t>(leftOut),
                                 set.starts.begin() + static_cast<std::ptrdiff_t>(frames));
            latest.ticks.assign(set.ticks.begin() + static_cast<std::ptrdiff_t>(leftOut),
                                set.ticks.begin() + static_cast<std::ptrdiff_t>(frames));
            frameSets.push_back(std::move(latest));
            framesLeftOut.push_back(leftOut);
        }
    }

    const RunFacts& Facts() const override { return run.Facts(); }
    const std::vector<CallTree>& CallTrees() const override { return run.CallTrees(); }
    const std::vector<FrameSet>& FrameSets() const override { return frameSets; }
    void Walk(CRunVisitor& visitor) const override;

    // The last call's ticks of each record in walk order, -1 with none seen.
    mutable std::vector<std::int64_t> lastTicks;
    // Mutable, like lastTicks, because Walk is const in the interface but has to remember that its
    // noting is done.
    mutable bool walked = false;
    std::vector<std::size_t> framesLeftOut;

private:
    // Held by reference, so the run must outlive this view.
    const CRun& run;
    std::vector<FrameSet> frameSets;
};

class CLastCallSource final : public CSampleSource {
public:
    CLastCallSource(const CSampleSource& samples, std::int64_t& last) : samples(samples), last(last) {}
    std::uint64_t ForEachSpan(void (*visit)(void* context, const SampleSpan& span), void* context) const override
    {
        // The visit callback is a plain function pointer, so the lambda below cannot capture. This
        // struct carries the caller's function and context, and the place to note, through the one
        // context pointer.
        struct Both {
            void (*visit)(void*, const SampleSpan&);
            void* context;
            std::int64_t* last;
        } both{visit, context, &last};
        return samples.ForEachSpan(
            [](void* inner, const SampleSpan& span) {
                Both& each = *static_cast<Both*>(inner);
                // Each span overwrites the one before, so the last span that holds a call wins. An
                // empty span has no last element and leaves the value alone: spans of 5 7, none,
                // and 9 leave 9.
                if (span.count > 0)
                    *each.last = span.ticks[span.count - 1];
                each.visit(each.context, span);
            },
            &both);
    }

private:
    const CSampleSource& samples;
    std::int64_t& last;
};

class CLastCallVisitor final : public CRunVisitor {
public:
    CLastCallVisitor(CRunVisitor& inner, std::vector<std::int64_t>& lastTicks) : inner(inner), lastTicks(lastTicks) {}
    bool Done() const override { return inner.Done(); }
    void Thread(const ThreadFacts& thread) override { inner.Thread(thread); }
    void Record(const ThreadFacts& thread, const RecordFacts& record, const CSampleSource& samples) override
    {
        // One entry is pushed for each record, even one without calls, so that an index here is
        // the record's place in the walk. An averaged record brings its own last ticks; another
        // starts at -1 until its spans are read.
        lastTicks.push_back(record.averaged ? (record.sampleCount > 0 ? record.lastTicks : -1) : -1);
        if (record.averaged) {
            inner.Record(thread, record, samples);
            return;
        }
        // The reference into the vector holds only until the next push_back, which cannot come
        // before inner.Record has returned.
        const CLastCallSource noted(samples, lastTicks.back());
        inner.Record(thread, record, noted);
    }

private:
    CRunVisitor& inner;
    std::vector<std::int64_t>& lastTicks;
};

// Only the first walk, the summary's, is noted: the rows are of it.
void CViewedRun::Walk(CRunVisitor& visitor) const
{
    if (walked) {
        run.Walk(visitor);
        return;
    }
    walked = true;
    CLastCallVisitor noting(visitor, lastTicks);
    run.Walk(noting);
}

}  // namespace

std::string LiveSnapshotJson(const CRun& run)
{
    const CViewedRun viewed(run);
    const SummaryTable table = CollectSummary(viewed, false);
    std::string json = ReportPageData(viewed, table);
    // Anything that does not end as an object is returned unchanged, since members could not be
    // added to it.
    if (json.empty() || json.back() != '}')
        return json;
    // The closing brace comes off so that the members can follow the others, and goes back on at
    // the end.
    json.pop_back();
    AppendJsonKey(json += ',', "lastCallTicks");
    {
        CJsonValues last(json);
        for (const SummaryRow& row : table.rows) {
            // Rows need not stand in walk order, so row.record leads back to the noted entry. A
            // record beyond the noted ones gives null, as does one without calls.
            const std::int64_t ticks = row.record < viewed.lastTicks.size() ? viewed.lastTicks[row.record] : -1;
            if (ticks < 0)
                last.Null();
            else
                last.Signed(ticks);
        }
    }
    AppendJsonKey(json += ',', "framesLeftOut");
    {
        CJsonValues leftOut(json);
        for (const std::size_t frames : viewed.framesLeftOut)
            leftOut.Unsigned(frames);
    }
    json += '}';
    return json;
}

}  // namespace profiler::detail
