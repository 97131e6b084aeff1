// Skew reduction: the grid operator G that makes a pair of ellipses (D, Δ) of a
// two-dimensional grid problem nearly upright, acting as (Gᵀ·D·G, G•ᵀ·Δ·G•). Each step balances
// the pair by a power of λ = 1 + √2, scores fixed operators and four shear families in doubles,
// and keeps the best only when the exact skew, in 320-bit fixed point, falls by 1 % or more. The
// product of the kept steps and its inverse are exact.
//
// The guidance formulas are evaluated in the order written (the engine builds without contraction
// into fused multiply-adds), so an angle and an ε give the same operator on every build.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "synth/ring/matrices.hpp"

namespace vop::synth {

// A symmetric form [[a, b], [b, d]] as (a, b, d), fixed point or doubles.
using FixedForm = std::array<BigInt, 3>;
using DoubleForm = std::array<double, 3>;

// An operator tried by a step and its inverse.
struct CandidatePair {
    GridOperator op;
    GridOperator inverse;
};

// xᵀ·M·y in fixed point, each product floored on its own.
BigInt fixed_bilinear(const FixedForm& m, const std::array<BigInt, 2>& x, const std::array<BigInt, 2>& y);
// Fᵀ·M·F for F's four fixed-point entries, row by row.
FixedForm transform_form(const FixedForm& m, const std::array<BigInt, 4>& f);
// (a, b, d) / √(a·d − b²) as doubles; the determinant must be positive.
DoubleForm normalise_form(const FixedForm& m);
// The skew b̂² + β̂² of G·(D, Δ).
double state_skew(const FixedForm& d, const FixedForm& delta, const GridOperator& g);
// The ten fixed pairs, then up to three pairs of each shear family around its estimate.
std::vector<CandidatePair> step_candidates(const DoubleForm& d, const DoubleForm& delta);
// The double matrix of a grid operator, entry by entry.
std::array<double, 4> grid_op_doubles(const GridOperator& g);
// (G, G⁻¹).
std::pair<GridOperator, GridOperator> reduce_skew(const FixedForm& d, const FixedForm& delta);

}  // namespace vop::synth
