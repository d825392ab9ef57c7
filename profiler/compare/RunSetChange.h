#ifndef PROFILER_COMPARE_RUN_SET_CHANGE_H
#define PROFILER_COMPARE_RUN_SET_CHANGE_H

// Internal to the profiler: how much a record moved between two sets of
// runs, with the run as the unit of noise. Each run gives the record one
// figure, the log of its typical call (RunFigure.h says which), and the
// sets' figures are compared by Welch's t test: the difference of their
// means, each mean's variance from the spread of its runs' figures, and the
// degrees of freedom from Welch and Satterthwaite. The calls inside a run
// count only through how well they fix that run's figure, which the spread
// between runs already holds, along with whatever moved the whole run (the
// machine's load, the caches, the placement in memory).
//
// A set of one run has no spread of its own: it takes the other set's, as
// if both sets had the same (a pooled t with the other set's degrees of
// freedom). Two sets of one run each are not judged here.

#include <vector>

namespace profiler::detail {

struct RunSetChange {
    bool defined = false;   // one set of two runs or more, the other of one or more
    double logShift = 0;    // mean new figure - mean base figure
    double logLow = 0;
    double logHigh = 0;
    double p = 1;
    double degrees = 0;
    double standardError = 0;   // of the log
    double t = 0;               // logShift / standardError
};

RunSetChange EstimateRunSetChange(const std::vector<double>& baseFigures, const std::vector<double>& nextFigures,
                                  double confidence);

}  // namespace profiler::detail

#endif
