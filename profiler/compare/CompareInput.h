#ifndef PROFILER_COMPARE_COMPARE_INPUT_H
#define PROFILER_COMPARE_COMPARE_INPUT_H

// Internal to the profiler: what a run must hold before it is compared.
// A capture the reader takes may still hold figures no run of the profiler
// makes (a writer of its own, a damaged file whose counts still fit): a
// clock of no frequency, a record twice on one thread, calls below zero,
// averaged samples that their window cannot hold, a sum of squares no
// samples have, accounted calls above the calls counted, a frame set twice
// or a frame below zero. Judged as
// they are, they would give a verdict of nothing; so each is told, with the
// record and the field as the capture format names them.

#include <string>

#include "profiler/run/RunModel.h"

namespace profiler::detail {

// What the comparison judges of a run: each record, as the run's walk hands
// it over, and then each frame set as a per-call record of its own kind.
class CComparisonVisitor : public CRunVisitor {
public:
    // A frame set as a per-call record on no thread (marks come from any):
    // function the set's name, location empty, its calls the frames counted
    // (the lost ones too) and its kept calls the frames kept, in order.
    virtual void Frames(const RecordFacts& set, const CSampleSource& frames) = 0;

protected:
    ~CComparisonVisitor() = default;
};

void WalkComparisonInputs(const CRun& run, CComparisonVisitor& visitor);

// Empty when the run can be compared; else what is wrong, as a phrase after
// the file's name: "is not comparable: record ..." or "... frame set ...".
std::string ComparisonInputProblem(const CRun& run);
// Empty when no call, averaged record or frame of the run lasts less than
// nothing, which no clock gives and no output can show; else the first, as
// a phrase after the file's name: "holds a duration below 0: frame set ...".
// Every command refuses such a run.
std::string DurationProblem(const CRun& run);

}  // namespace profiler::detail

#endif
