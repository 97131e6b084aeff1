// The matching decoder of one shot: every fired detector is paired with another or with the
// boundary at the least total weight on the matching graph, and the answer names the
// observables the correction flips and the graph edges its paths use an odd number of times.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qec/match/graph.hpp"

namespace vop::qec {

struct MatchingCorrection {
    std::uint64_t observables = 0;
    // (lower, higher), ascending; the boundary may stand as the higher node.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
};

// `fired`: distinct detectors below the graph's count, ascending. Fails only with Unmatchable.
GraphResult<MatchingCorrection> decode_matching(const MatchingGraph& graph, const std::vector<std::uint32_t>& fired);

}  // namespace vop::qec
