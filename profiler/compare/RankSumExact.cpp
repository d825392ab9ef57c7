#include "profiler/compare/RankSumExact.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace profiler::detail {

namespace {

// P(U <= u) for u = 0 .. floor(n*m/2); U's distribution is symmetric about
// n*m/2 and the same with n and m swapped.
std::vector<double> LowerTail(std::size_t n, std::size_t m)
{
    if (m > n)
        std::swap(n, m);
    const std::size_t half = n * m / 2;
    // probability[j][u] for i base calls and j new ones: the longest of the
    // i + j calls is a new one (then it beats all i base calls) or a base one.
    std::vector<std::vector<double>> previous(m + 1, std::vector<double>(half + 1, 0.0));
    std::vector<std::vector<double>> current = previous;
    for (std::size_t j = 0; j <= m; ++j)
        previous[j][0] = 1;   // i = 0: no base call, U = 0
    for (std::size_t i = 1; i <= n; ++i) {
        current[0].assign(half + 1, 0.0);
        current[0][0] = 1;
        for (std::size_t j = 1; j <= m; ++j) {
            const double newLongest = static_cast<double>(j) / static_cast<double>(i + j);
            std::vector<double>& here = current[j];
            const std::vector<double>& lessNew = current[j - 1];
            const std::vector<double>& lessBase = previous[j];
            for (std::size_t u = 0; u <= half; ++u)
                here[u] = (1 - newLongest) * lessBase[u] + (u >= i ? newLongest * lessNew[u - i] : 0.0);
        }
        std::swap(previous, current);
    }
    std::vector<double> tail = previous[m];
    for (std::size_t u = 1; u <= half; ++u)
        tail[u] += tail[u - 1];
    return tail;
}

// One comparison asks for the same few sizes again and again.
const std::vector<double>& CachedLowerTail(std::size_t n, std::size_t m)
{
    // Every size up to 64 calls a side takes 17 MB; past 32 MB it starts over.
    thread_local std::map<std::pair<std::size_t, std::size_t>, std::vector<double>> cache;
    thread_local std::size_t cached = 0;
    if (m > n)
        std::swap(n, m);
    const auto found = cache.find({n, m});
    if (found != cache.end())
        return found->second;
    if (cached > (std::size_t(1) << 22)) {
        cache.clear();
        cached = 0;
    }
    std::vector<double> tail = LowerTail(n, m);
    cached += tail.size();
    return cache.emplace(std::make_pair(n, m), std::move(tail)).first->second;
}

}  // namespace

double RankSumExactP(std::size_t n, std::size_t m, double u)
{
    if (n == 0 || m == 0)
        return 1;
    const double pairs = static_cast<double>(n) * static_cast<double>(m);
    // A U of k + 1/2 (a tie) is counted as k + 1: never smaller a p-value
    // than a U without the tie would get.
    const double lower = std::ceil(std::min(u, pairs - u) - 1e-9);
    const std::vector<double>& tail = CachedLowerTail(n, m);
    if (lower < 0)
        return 0;
    if (lower >= static_cast<double>(tail.size()))
        return 1;
    return std::min(1.0, 2 * tail[static_cast<std::size_t>(lower)]);
}

std::size_t RankSumExactReach(std::size_t n, std::size_t m, double confidence)
{
    if (n == 0 || m == 0)
        return 0;
    const std::vector<double>& tail = CachedLowerTail(n, m);
    const double level = (1 - confidence) / 2;
    // With relative room for the rounding of the sums.
    return static_cast<std::size_t>(
        std::upper_bound(tail.begin(), tail.end(), level * (1 + 1e-12)) - tail.begin());
}

}  // namespace profiler::detail
