// The approximate pass: every rz off the π/4 grid written as a Clifford+T word within an equal
// share of what is left of ε, each word's distance recomputed from the word itself. Equal angles
// are synthesised once per run; the rotation records stop at 64 while the totals count all.
#pragma once

#include <cstddef>
#include <span>

#include "pipeline/pass/compile_pass.hpp"

namespace vop {

inline constexpr std::size_t approximate_max_records = 64;

PassOutput approximate_pass(std::span<const qasm::Op> ops, double epsilon, double spent);

}  // namespace vop
