// The phase_fold pass: phase gates on the same parity of the circuit's variables merged into one
// rotation where the first of them stood, the rewrite proved by recomputing the phase polynomial
// before and after. Angles a merge rounds onto the π/4 grid add their distance, and a merge is
// made only while those distances stay within `allowance` (one that does not fit leaves its gates
// as they stand). It never fails: a failed check gives the input back, "rejected".
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "pipeline/pass/compile_pass.hpp"

namespace vop {

PassOutput phase_fold_pass(std::span<const qasm::Op> ops, std::uint32_t qubits,
                           double allowance = std::numeric_limits<double>::infinity());

}  // namespace vop
