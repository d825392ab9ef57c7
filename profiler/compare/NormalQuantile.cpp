/*
 * Computes normal quantiles from rational approximations, one for the middle and one shared by
 * both tails, then sharpens the result with the error function, which also gives the two-sided
 * p-value.
 */
#include "profiler/compare/NormalQuantile.h"

#include <cmath>

namespace profiler::detail {

double NormalQuantile(double p)
{
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                               1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01,  -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    // The ends have no finite quantile, and the logarithms below need p strictly between 0 and 1.
    if (!(p > 0) || !(p < 1))
        return p <= 0 ? -INFINITY : INFINITY;
    const double low = 0.02425;
    double x;
    if (p < low) {
        const double q = std::sqrt(-2 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else if (p <= 1 - low) {
        // The middle formula is odd in q, so p = 0.5 gives exactly 0 before refinement.
        const double q = p - 0.5;
        const double r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    } else {
        // The lower tail mirrored: 1 - p takes the place of p and the sign flips. log1p avoids
        // rounding 1 - p first.
        const double q = std::sqrt(-2 * std::log1p(-p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    // One Halley step against the exact distribution function.
    const double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
    // The error in probability divided by the normal density at x, which makes it an error in x.
    const double u = e * std::sqrt(2 * 3.14159265358979323846) * std::exp(x * x / 2);
    return x - u / (1 + x * u / 2);
}

double TwoSidedNormalP(double z)
{
    // erfc gives both tails at once, without the digits lost in subtracting from 1: z = 0 gives 1,
    // z = 1.96 or -1.96 about 0.05.
    return std::erfc(std::fabs(z) / std::sqrt(2.0));
}

}  // namespace profiler::detail
