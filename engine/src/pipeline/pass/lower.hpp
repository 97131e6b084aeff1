// The lower pass: every gate written in the basis h x y z s sdg t tdg cx cz swap rz, an rz at a
// multiple of π/4 as its exact Clifford+T word and other rotations left for the approximate
// pass. Each distinct gate (kind, qubit count, parameters) has its decomposition checked once
// against its own matrix on its own qubits. An rz within the tolerance of a multiple of π/4
// but not on it is rounded to that word, and the pass spends what the roundings leave out: in
// gate order, while they stay within `allowance`; a rotation whose rounding does not fit stays
// an rz.
#pragma once

#include <limits>
#include <span>

#include "pipeline/pass/compile_pass.hpp"

namespace vop {

// Fails with "the decomposition of {kind} is {distance} from its matrix" beyond 1e-12.
PassOutput lower_pass(std::span<const qasm::Op> ops,
                      double allowance = std::numeric_limits<double>::infinity());

}  // namespace vop
