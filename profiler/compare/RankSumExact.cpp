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

namespace {

// The counts of 2U over every choice of `chosen` of the groups' calls (the
// smaller run's side), each group's calls sharing their mid-rank: a group of
// t calls, k of them chosen, after `before` calls of which j were chosen,
// adds k * 2 (before - j) + k (t - k) to 2U.
std::vector<double> TiedDoubledUCounts(const std::vector<std::size_t>& sizes, std::size_t chosen, std::size_t others)
{
    const std::size_t width = 2 * chosen * others + 1;
    std::vector<double> counts((chosen + 1) * width, 0.0);
    counts[0] = 1;
    std::vector<double> ways;   // binomial coefficients of the group's size
    std::size_t before = 0;
    for (std::size_t t : sizes) {
        ways.assign(t + 1, 1.0);
        for (std::size_t k = 1; k <= t; ++k)
            ways[k] = ways[k - 1] * static_cast<double>(t - k + 1) / static_cast<double>(k);
        // Into each j from the fewer chosen before it: j falling, so that
        // each source row is read before it is written.
        for (std::size_t j = std::min(chosen, before + t); j >= 1; --j) {
            double* row = counts.data() + j * width;
            for (std::size_t k = 1; k <= std::min(t, j); ++k) {
                const std::size_t from = j - k;
                if (from > before || before - from > others)
                    continue;
                const double* source = counts.data() + from * width;
                const std::size_t step = k * 2 * (before - from) + k * (t - k);
                // The largest 2U of `from` chosen among `before` calls.
                const std::size_t reached = 2 * from * std::min(before - from, others);
                if (step >= width)
                    continue;
                const std::size_t last = std::min(reached, width - 1 - step);
                const double weight = ways[k];
                double* target = row + step;
                for (std::size_t v = 0; v <= last; ++v)
                    target[v] += source[v] * weight;
            }
        }
        before += t;
    }
    return std::vector<double>(counts.begin() + static_cast<std::ptrdiff_t>(chosen * width), counts.end());
}

}  // namespace

RankSumTest RankSumExactTest(const std::vector<TieGroup>& groups, double confidence)
{
    RankSumTest test;
    std::size_t n = 0, m = 0;
    bool tied = false;
    double u2 = 0;   // 2U
    for (const TieGroup& group : groups) {
        u2 += static_cast<double>(group.next) * (2 * static_cast<double>(n) + static_cast<double>(group.base));
        n += group.base;
        m += group.next;
        tied = tied || group.base + group.next > 1;
    }
    test.u = u2 / 2;
    if (n == 0 || m == 0)
        return test;
    const double pairs = static_cast<double>(n) * static_cast<double>(m);
    const double level = 1 - confidence;
    if (!tied) {
        test.p = RankSumExactP(n, m, test.u);
        const std::vector<double>& tail = CachedLowerTail(n, m);
        // The lowest U accepted: P(U <= u) not below half the level.
        const auto first = std::lower_bound(tail.begin(), tail.end(), level / 2 * (1 - 1e-12));
        test.reach = first == tail.end() ? pairs / 2 : static_cast<double>(first - tail.begin());
        return test;
    }
    test.tied = true;
    std::vector<std::size_t> sizes;
    for (const TieGroup& group : groups)
        sizes.push_back(group.base + group.next);
    // The smaller side chosen; the distance of 2U from nm is the same
    // whichever side is counted.
    const std::vector<double> counts = TiedDoubledUCounts(sizes, std::min(n, m), std::max(n, m));
    double total = 0;
    for (double c : counts)
        total += c;
    // Probability of each distance |2U - nm|, 0 to nm.
    const std::size_t middle = n * m;
    std::vector<double> byDistance(middle + 1, 0.0);
    for (std::size_t v = 0; v < counts.size(); ++v) {
        if (counts[v] != 0)
            byDistance[v > middle ? v - middle : middle - v] += counts[v] / total;
    }
    const double observed = std::fabs(u2 - pairs);
    // At or beyond each distance, from the farthest in.
    double beyond = 0;
    double accepted = 0;   // the farthest distance whose p is not below the level
    bool found = false;
    for (std::size_t d = middle + 1; d-- > 0;) {
        beyond += byDistance[d];
        if (static_cast<double>(d) >= observed - 1e-9)
            test.p = std::min(1.0, beyond);
        if (!found && byDistance[d] > 0 && beyond >= level * (1 - 1e-12)) {
            accepted = static_cast<double>(d);
            found = true;
        }
    }
    test.reach = (pairs - accepted) / 2;
    return test;
}

}  // namespace profiler::detail
