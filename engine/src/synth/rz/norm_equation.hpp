// The norm equation t†t = ξ: for ξ in Z[√2], a t in Z[ω] whose squared modulus is ξ, found by
// factoring the integer norm of ξ within the caller's budget, or nothing when ξ has no such t
// or the factoring runs out. A returned t always satisfies the equation exactly.
#pragma once

#include <cstdint>
#include <optional>

#include "synth/ring/number_rings.hpp"

namespace vop::synth {

std::optional<ZOmega> solve_norm_equation(const ZRoot2& xi, std::uint64_t& budget);

}  // namespace vop::synth
