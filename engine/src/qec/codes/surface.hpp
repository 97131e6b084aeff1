// The two lattice families: the rotated surface code of odd distance d (d x d data qubits,
// weight-four faces and weight-two boundary pairs) and the toric code of size L (the 2L^2 edges
// of an L x L torus, faces as checks and vertices as stabilisers). Supports come ascending; the
// order of the lists is the order of a syndrome's bits.
#pragma once

#include <cstdint>

#include "qec/codes/gf2.hpp"

namespace vop::qec {

// d odd and at least 3, else an internal failure.
Code rotated_surface_code(std::uint64_t d);
// L at least 2.
Code toric_code(std::uint64_t L);

}  // namespace vop::qec
