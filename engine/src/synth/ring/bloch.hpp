// The Bloch matrix of an exact one-qubit operator, the 3×3 rotation it makes of the Pauli axes
// (X, Y, Z), exact over Z[1/√2] and blind to global phase; its signed-permutation reading at
// exponent zero; and the table of the 24 one-qubit Cliffords with the word chosen for each,
// built once per process on first use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "synth/ring/matrices.hpp"

namespace vop::synth {

// (1/√2)^k · entries, row-major; entry (i, j) is ½·tr(σ_i·U·σ_j·U†): column j is the image of
// axis j.
struct BlochMatrix {
    std::array<ZRoot2, 9> entries;
    std::int32_t k = 0;

    friend bool operator==(const BlochMatrix&, const BlochMatrix&) = default;
};

using SignedPermutation = std::array<std::int8_t, 9>;

struct CliffordEntry {
    SignedPermutation rotation;
    GateWord word;
};

// c0 + c1·√2 when x is real (c2 = 0, c1 = −c3); nothing otherwise.
std::optional<ZRoot2> zomega_as_real(const ZOmega& x);
// In lowest terms; U need not be.
BlochMatrix bloch_matrix(const RingMatrix& u);
BlochMatrix bloch_reduce(const BlochMatrix& r);
// The nine whole entries of a matrix at exponent 0, when each is −1, 0 or 1.
std::optional<SignedPermutation> bloch_signed_permutation(const BlochMatrix& r);
// S·R, then reduced.
BlochMatrix bloch_mul(const BlochMatrix& s, const BlochMatrix& r);
// The 24 Cliffords in breadth-first order over the generators h, s, sdg, x, y, z.
const std::vector<CliffordEntry>& clifford_table();

}  // namespace vop::synth
