// Correlated matching of one shot: a first matching on the plain graph; then, for each edge of
// that correction that a correlated mechanism gives, the mechanism's other edges are reweighted
// by its probability relative to the edge's, and a second matching runs on the reweighted graph.
// Both corrections are priced on the unchanged graph and the cheaper one kept (the first on a
// tie).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "qec/decoders/decoder.hpp"

namespace vop::qec {

struct CorrelatedShot {
    std::uint64_t predicted = 0;
    std::uint64_t first_pass = 0;
    std::uint64_t reweighted = 0;
    bool second_taken = false;
    // Both costs, when a second pass ran.
    std::optional<std::pair<std::int64_t, std::int64_t>> cost;
};

GraphResult<CorrelatedShot> decode_correlated(const CorrelatedDecoder& decoder, const std::vector<std::uint32_t>& fired);

}  // namespace vop::qec
