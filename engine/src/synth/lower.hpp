// Lowering: one standard gate rewritten, up to a global phase, in the basis h x y z s sdg t tdg cx
// cz swap rz. Every rotation goes through rz_steps, so an angle at a multiple of π/4 comes out as
// its exact Clifford+T steps; that rounding is all the lowering approximates.
#pragma once

#include <cstdint>
#include <vector>

#include "core/allowance.hpp"
#include "qasm/library.hpp"

namespace vop::synth {

// The steps in circuit order. The input holds exactly its kind's arity of qubits (controls
// already written out) and at least the parameters the kind reads; anything else is a broken
// precondition (std::logic_error). With `rounding`, each rotation written as its exact word takes
// the distance of that rounding (rz_rounding_distance) from it, and a rotation whose rounding does
// not fit stays one rz: the steps lie within what was taken of the gate, up to a global phase.
std::vector<qasm::Op> lower_gate(const qasm::Op& op, Allowance* rounding = nullptr);

// Appends the controlled rz(θ): R(θ/2) b, cx a b, R(−θ/2) b, cx a b.
void crz_steps(std::vector<qasm::Op>& out, std::uint32_t a, std::uint32_t b, double theta,
               Allowance* rounding = nullptr);
// Appends rzz(θ): cx a b, R(θ) b, cx a b.
void rzz_steps(std::vector<qasm::Op>& out, std::uint32_t a, std::uint32_t b, double theta,
               Allowance* rounding = nullptr);
// Appends the 15 steps of the Toffoli gate with controls a, b and target c.
void ccx_steps(std::vector<qasm::Op>& out, std::uint32_t a, std::uint32_t b, std::uint32_t c);

}  // namespace vop::synth
