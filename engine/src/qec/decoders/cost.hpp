// The price correlated matching compares two corrections by: the total weight of a correction's
// graph edges on the unchanged graph, less a credit wherever a group of its edges is explained
// more cheaply by one correlated mechanism. The credit is the best set of such mechanisms with
// pairwise disjoint edges: exact up to 24 candidates, greedy beyond.
#pragma once

#include <cstdint>
#include <vector>

#include "qec/decoders/decoder.hpp"

namespace vop::qec {

struct CreditCandidate {
    std::int64_t gain = 0;
    std::vector<Edge> edges;
};

inline constexpr std::size_t exact_credit_limit = 24;

// Repeated edges count once; an edge not in the graph weighs 0.
std::int64_t correction_cost(const CorrelatedDecoder& decoder, const std::vector<Edge>& edges);

// The largest total gain of candidates with pairwise disjoint edges, by a depth-first search
// over the candidates in the given order (largest gains first prunes best).
std::int64_t best_disjoint_credit(const std::vector<CreditCandidate>& candidates);

}  // namespace vop::qec
