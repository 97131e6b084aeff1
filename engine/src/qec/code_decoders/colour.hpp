// The colour-code decoder by restriction and lifting. On each of the three restricted lattices
// (two colours and their two boundaries) the violated plaquettes are paired by minimum-weight
// perfect matching; for each colour the matched edges around each plaquette of that colour (and
// last its boundary) are lifted to the lightest qubits that explain them; the lightest candidate
// that reproduces the syndrome wins, and a bounded exact search replaces it when it is heavier
// than the code corrects. Node P + c is the boundary of colour c.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "qec/codes/colour.hpp"

namespace vop::qec {

using NodeEdge = std::pair<std::uint64_t, std::uint64_t>;

struct ColourDecoding {
    Bits correction;
    // For the colour pairs (0, 1), (0, 2), (1, 2).
    std::array<std::vector<NodeEdge>, 3> matched;
    bool searched = false;
    std::uint8_t lift = 0;
};

// The restricted-lattice edges chosen for the pair (c1, c2), ascending, or nothing when the
// matching is not perfect. The syndrome holds at least one byte per plaquette.
std::optional<std::vector<NodeEdge>> match_restricted(const ColourCode& colour, std::uint8_t c1, std::uint8_t c2,
                                                      const Bits& syndrome);
std::optional<ColourDecoding> decode_color(const ColourCode& colour, const Bits& syndrome);

}  // namespace vop::qec
