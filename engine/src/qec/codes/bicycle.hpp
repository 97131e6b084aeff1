// Bivariate-bicycle codes: checks are sums of cyclic shifts on an l x m torus, A = x^a1 + y^a2
// + y^a3 and B = y^b1 + x^b2 + x^b3. Qubit (x, y) of the left block is x*m + y, of the right
// block l*m + x*m + y. The stabs are the rows [A | B], the checks [B^T | A^T].
#pragma once

#include <cstdint>

#include "qec/codes/gf2.hpp"

namespace vop::qec {

struct BicycleParams {
    std::uint32_t l = 0, m = 0, a1 = 0, a2 = 0, a3 = 0, b1 = 0, b2 = 0, b3 = 0;
};

// The six qubits of each of the l*m supports, in the listed (unsorted) order.
Supports bicycle_stabs(const BicycleParams& p);
Supports bicycle_checks(const BicycleParams& p);
// The GF(2) rank of supports over the 2*l*m qubits.
std::uint64_t gf2_rank(std::uint32_t l, std::uint32_t m, Supports supports);
// 2lm - rank(stabs) - rank(checks).
std::uint64_t bicycle_logicals(const BicycleParams& p);
// "bb:[[n,k]]" made from the parameters.
Code bicycle_code(const BicycleParams& p);

}  // namespace vop::qec
