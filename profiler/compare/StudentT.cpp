/*
 * Gives a two-sided p-value for a t statistic from the regularized incomplete beta function, and
 * finds the quantile by bisecting on that same p-value, so that p-values and intervals agree with
 * each other. From kNormalFromDegrees on, both hand over to the normal distribution. That is also
 * where the infinite degrees land that WelchDegrees returns when neither variance has any spread.
 */
#include "profiler/compare/StudentT.h"

#include <cmath>
#include <limits>

#include "profiler/compare/NormalQuantile.h"

namespace profiler::detail {

namespace {

constexpr double kNormalFromDegrees = 1e6;

// The continued fraction of the regularized incomplete beta function
// (modified Lentz), for x < (a + 1) / (a + b + 2).
double BetaFraction(double a, double b, double x)
{
    // Stands in for a denominator that comes out as zero, since each step of the fraction divides
    // by the last c and d.
    const double tiny = 1e-300;
    double c = 1;
    double d = 1 - (a + b) * x / (a + 1);
    d = 1 / (std::fabs(d) < tiny ? tiny : d);
    double h = d;
    for (int m = 1; m <= 1000; ++m) {
        const double m2 = 2.0 * m;
        double step = m * (b - m) * x / ((a + m2 - 1) * (a + m2));
        d = 1 + step * d;
        d = 1 / (std::fabs(d) < tiny ? tiny : d);
        c = 1 + step / c;
        c = std::fabs(c) < tiny ? tiny : c;
        h *= d * c;
        step = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
        d = 1 + step * d;
        d = 1 / (std::fabs(d) < tiny ? tiny : d);
        c = 1 + step / c;
        c = std::fabs(c) < tiny ? tiny : c;
        const double change = d * c;
        h *= change;
        if (std::fabs(change - 1) < 1e-15)
            break;
    }
    return h;
}

// I_x(a, b).
double RegularizedBeta(double a, double b, double x)
{
    if (!(x > 0))
        return 0;
    if (!(x < 1))
        return 1;
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    // The fraction converges quickly only below this bound; past it the symmetry I_x(a, b) = 1 -
    // I_(1-x)(b, a) brings the argument back under it.
    if (x < (a + 1) / (a + b + 2))
        return front * BetaFraction(a, b, x) / a;
    return 1 - front * BetaFraction(b, a, 1 - x) / b;
}

}  // namespace

double TwoSidedStudentP(double t, double df)
{
    // An undefined t or no degrees of freedom is no evidence of a change, hence p = 1.
    if (std::isnan(t) || !(df > 0))
        return 1;
    // Taken before the beta function, where infinite degrees would make x infinity over infinity.
    if (df >= kNormalFromDegrees)
        return TwoSidedNormalP(t);
    if (std::isinf(t))
        return 0;
    // With t = 1 and df = 1, x is 1 / (1 + 1) = 0.5 and I_0.5(0.5, 0.5) = 0.5.
    return RegularizedBeta(df / 2, 0.5, df / (df + t * t));
}

double StudentQuantile(double confidence, double df)
{
    const double z = NormalQuantile(1 - (1 - confidence) / 2);
    if (df >= kNormalFromDegrees || !(df > 0))
        return df > 0 ? z : std::numeric_limits<double>::infinity();
    // The quantile lies above the normal one: bisect between them and a
    // bound far enough out, on the log scale.
    const double level = 1 - confidence;
    double low = z;
    double high = z;
    while (TwoSidedStudentP(high, df) > level && high < 1e300)
        high *= 2;
    for (int i = 0; i < 200 && high - low > 1e-13 * high; ++i) {
        // The geometric middle, because with few degrees the quantile can lie orders of magnitude
        // above z.
        const double middle = std::sqrt(low * high);
        if (TwoSidedStudentP(middle, df) > level)
            low = middle;
        else
            high = middle;
    }
    return (low + high) / 2;
}

double WelchDegrees(double a, double aDegrees, double b, double bDegrees)
{
    const double aTerm = aDegrees > 0 ? a * a / aDegrees : 0;
    const double bTerm = bDegrees > 0 ? b * b / bDegrees : 0;
    if (!(aTerm + bTerm > 0))
        return std::numeric_limits<double>::infinity();
    // Two equal variances of 1 with 4 degrees each give 4 / (1/4 + 1/4) = 8.
    return (a + b) * (a + b) / (aTerm + bTerm);
}

}  // namespace profiler::detail
