/*
 * Finds repeated captures by checking each one's size and digest, or its run identity, against the
 * earlier captures not themselves marked as repeats.
 */
#include "profiler/compare/RepeatedRuns.h"

namespace profiler::detail {

std::uint64_t DigestOf(const unsigned char* bytes, std::size_t count, std::uint64_t digest)
{
    for (std::size_t i = 0; i < count; ++i) {
        digest ^= bytes[i];
        digest *= 1099511628211ull;
    }
    return digest;
}

std::vector<RepeatedRun> RepeatedRuns(const std::vector<CaptureIdentity>& side)
{
    std::vector<RepeatedRun> repeated;
    std::vector<bool> repeats(side.size(), false);
    for (std::size_t i = 0; i < side.size(); ++i) {
        for (std::size_t first = 0; first < i; ++first) {
            // Keeps `of` on a capture that is not a repeat: of three equal captures, 1 and 2 both
            // point to 0.
            if (repeats[first])
                continue;
            // Captures of size 0, the default, never match by bytes, though their run identity
            // still can.
            const bool sameBytes = side[i].size > 0 && side[i].size == side[first].size && side[i].digest == side[first].digest;
            const bool sameRun = !side[i].runId.empty() && side[i].runId == side[first].runId;
            if (sameBytes || sameRun) {
                repeated.push_back(RepeatedRun{i, first, sameBytes});
                repeats[i] = true;
                break;
            }
        }
    }
    return repeated;
}

}  // namespace profiler::detail
