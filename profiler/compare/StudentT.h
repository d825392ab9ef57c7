#ifndef PROFILER_COMPARE_STUDENT_T_H
#define PROFILER_COMPARE_STUDENT_T_H

// Internal to the profiler: Student's t distribution, for Welch's test of
// means known from few samples or few runs, where the normal distribution's
// intervals are too narrow. Degrees of freedom may be fractional (Welch's);
// at a million or more the normal distribution stands in.

namespace profiler::detail {

// P(|T| >= |t|) with df degrees of freedom (df > 0).
double TwoSidedStudentP(double t, double df);
// The t with P(|T| <= t) = confidence, for confidence in (0, 1).
double StudentQuantile(double confidence, double df);
// Welch-Satterthwaite: the degrees of freedom of a + b, two variances of
// means each estimated with its own degrees of freedom.
double WelchDegrees(double a, double aDegrees, double b, double bDegrees);

}  // namespace profiler::detail

#endif
