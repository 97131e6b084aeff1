// Exact synthesis: an exact one-qubit unitary over Z[1/√2, i] written as a Clifford+T word in
// normal form (a Clifford, then syllables t, t h or t h s), with the fewest T gates, and the
// power of ω between the word's operator and the input. The word is multiplied back out and
// compared before it is returned.
#pragma once

#include <cstdint>

#include "core/result.hpp"
#include "synth/ring/matrices.hpp"

namespace vop::synth {

struct ExactWord {
    // Codes x y z h s sdg t only; first applied first.
    GateWord word;
    // The syllables, each holding one t.
    std::uint64_t t_count = 0;
    // 0..7: the word's operator is ω^phase times the input, both in lowest terms.
    std::uint64_t phase = 0;
};

// Fails with "the matrix is not unitary" when U·U† is not the identity; the other messages
// guard facts of the algorithm.
Result<ExactWord> exact_synthesis(const RingMatrix& u);

}  // namespace vop::synth
