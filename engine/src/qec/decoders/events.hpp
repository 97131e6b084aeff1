// The one entry that decodes a shot with any circuit-level decoder: the fired detectors in, the
// observables it predicts to have flipped and a small detail of how, out. A failure is "the
// detectors cannot be matched (Unmatchable) [J009]".
#pragma once

#include <cstdint>
#include <vector>

#include "core/result.hpp"
#include "qec/decoders/decoder.hpp"
#include "qec/decoders/union_find.hpp"

namespace vop::qec {

struct DecodedShot {
    std::uint64_t predicted = 0;
    // Matching and union-find: {}; correlated: "first_pass", "reweighted", "second_taken",
    // "cost"; bp_osd: "converged", "iterations"; window: "windows".
    Json detail = Json::object();
};

// The positions of the set bits, ascending.
std::vector<std::uint32_t> mask_bits(std::uint64_t mask);

// `fired`: ascending, distinct, below the model's detector count (a larger index is refused).
// The workspace is the union-find decoder's; the others leave it alone.
Result<DecodedShot> decode_events(const Decoder& decoder, const std::vector<std::uint32_t>& fired,
                                  UnionFindWorkspace& workspace);

// The same without the detail, for the loops that count failures.
Result<std::uint64_t> predict_events(const Decoder& decoder, const std::vector<std::uint32_t>& fired,
                                     UnionFindWorkspace& workspace);

}  // namespace vop::qec
