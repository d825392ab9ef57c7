/*
 * Ranks the p-values through a sorted list of indexes, scales each by how many remain and writes
 * the results back in input order.
 */
#include "profiler/compare/HolmCorrection.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace profiler::detail {

std::vector<double> HolmAdjusted(const std::vector<double>& p)
{
    const std::size_t m = p.size();
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&p](std::size_t a, std::size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(m);
    double running = 0;
    for (std::size_t k = 0; k < m; ++k) {
        // The running maximum keeps results from falling: 0.01, 0.03, 0.04 become 0.03, 0.06 and
        // 0.06, not 0.04.
        running = std::max(running, std::min(1.0, static_cast<double>(m - k) * p[order[k]]));
        adjusted[order[k]] = running;
    }
    return adjusted;
}

}  // namespace profiler::detail
