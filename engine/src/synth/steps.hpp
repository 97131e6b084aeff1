// The small routines that turn rotations and 2×2 matrices into steps, shared by the lowering,
// the two-qubit decomposition and the compile pipeline: rz(θ) as its exact Clifford+T word at
// a multiple of π/4 (else one rz step), a word multiplied out exactly, and the Euler angles of
// a one-qubit unitary.
#pragma once

#include <cstdint>
#include <vector>

#include "forms/angle_counts.hpp"
#include "qasm/library.hpp"
#include "synth/ring/matrices.hpp"

namespace vop::synth {

// θ / (π/4) (the double 0.7853981633974483) rounded half away from zero, saturating, and whether
// the quotient lies within 1e-12 of it; θ is taken as it is, not reduced modulo 4π, so every θ
// whose quotient is a whole double counts as whole (its count then saturating at the range ends).
qasm::AngleCount quarter_turns(double theta);
// The word equal to rz(kπ/4) up to a global phase, k in 0..7: none, t, s, s t, z, z t, sdg, tdg.
GateWord rz_exact_code_word(std::uint32_t k);
// The same word as steps on q.
std::vector<qasm::Op> rz_exact_word(std::uint32_t k, std::uint32_t q);
// rz(θ) on q: the exact word when θ lies within 1e-12 (in units of π/4) of a multiple of π/4,
// else one rz step with θ (also for θ not finite).
std::vector<qasm::Op> rz_steps(double theta, std::uint32_t q);
// How far the exact word of k quarter turns (k taken modulo 8) lies from rz(θ) up to a global
// phase, bounded above from the angles: |δ|/2, δ the part of θ (reduced exactly) the word leaves
// out, taken modulo 2π. 0 when θ is the double of k quarter turns; NaN for θ not finite.
double quarter_turn_rounding(double theta, std::int64_t k);
// The distance rz_steps(θ) adds by writing rz(θ) as an exact word: quarter_turn_rounding of the
// count it rounds to, or 0 when it keeps the rz.
double rz_rounding_distance(double theta);

// The word's exact operator, Gn·…·G1, in lowest terms.
RingMatrix word_matrix_exact(const GateWord& word);

// M = e^{i·phase}·Rz(α)·Ry(θ)·Rz(γ), θ in [0, π]; equivalently M equals U(θ, α, γ) up to a
// global phase.
struct EulerAngles {
    double phase = 0.0;
    double alpha = 0.0;
    double theta = 0.0;
    double gamma = 0.0;
};
EulerAngles euler_angles(const qasm::Matrix2& m);

}  // namespace vop::synth
