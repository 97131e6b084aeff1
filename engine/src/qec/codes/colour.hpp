// Triangular colour codes on the 6.6.6 lattice: the integer points (x, y) with x + y at most
// m = 3(d - 1)/2, a plaquette where (x - y) mod 3 = 1 and a data qubit elsewhere, numbered row
// by row. A plaquette's colour is x mod 3; node P + c is the side without plaquettes of colour c.
// The code is self-dual: its checks and stabs are the same plaquette supports.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qec/codes/gf2.hpp"

namespace vop::qec {

using Site = std::pair<std::uint32_t, std::uint32_t>;

struct ColourCode {
    Code code;
    std::vector<std::uint8_t> colors;
    std::vector<Site> qubit_sites;
    std::vector<Site> plaquette_sites;
    // Per qubit and colour: its plaquette of that colour, or the boundary node P + colour.
    std::vector<std::array<std::uint64_t, 3>> plaquettes_of_qubit;
    std::uint64_t distance = 0;
};

// d odd and at least 3, else an internal failure.
ColourCode triangular_color_code(std::uint64_t d);

}  // namespace vop::qec
