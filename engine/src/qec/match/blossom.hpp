// Maximum-weight matching among the matchings of largest cardinality, by Edmonds' primal-dual
// blossom algorithm in its O(n^3) form, in exact 64-bit integers (node duals stored doubled).
// Callers that want a minimum-cost perfect matching give each edge the weight C + 1 - cost, C
// the largest cost, and read a node left without a partner as "no perfect matching". The scan
// orders and tie-breaks are fixed, so equal inputs give equal matchings.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vop::qec {

struct WeightedEdge {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::int64_t weight = 0;
};

// Entry v: the node matched to v, or nothing. Both nodes of every edge are below node_count
// and differ; weights small enough that sums of a few stay in range.
std::vector<std::optional<std::uint64_t>> min_weight_perfect_matching(std::uint64_t node_count,
                                                                      const std::vector<WeightedEdge>& edges);

}  // namespace vop::qec
