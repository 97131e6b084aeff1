// A matrix-product state: one tensor per qubit in qubit order, bonds capped by `max_bond`, an
// orthogonality centre moved by Gram-Schmidt QR steps, and the two-site update that applies a
// 4x4 matrix to neighbouring sites and truncates their bond through the eigen-decomposition of
// the block's Gram matrix on its smaller side. Every step adds its arithmetic to `work`, which
// saturates. Everything runs on the calling thread.
#pragma once

#include "core/saturating.hpp"

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace vop::mps {

using Cd = std::complex<double>;

struct Mps {
    // Site q: left x 2 x right entries, entry (l, p, r) at (l * 2 + p) * right + r.
    std::vector<std::vector<Cd>> tensors;
    std::vector<std::uint64_t> left_dims;
    std::vector<std::uint64_t> right_dims;
    std::uint64_t qubits = 0;
    std::uint64_t centre = 0;
    std::uint64_t max_bond = 1;
    double cutoff = 0.0;
    std::uint64_t max_bond_used = 1;
    double discarded_weight = 0.0;
    double fidelity_estimate = 1.0;
    std::uint64_t truncations = 0;
    std::uint64_t splits = 0;
    std::uint64_t work = 0;
};

// |0...0>: max_bond 0 reads as 1; a cutoff that is not above 0 (NaN included) reads as 0.
Mps mps_new(std::uint64_t qubits, std::uint64_t max_bond, double cutoff);

struct QrFactors {
    std::vector<std::vector<Cd>> q;  // k orthonormal vectors of length m
    std::vector<std::vector<Cd>> r;  // k rows of one entry per column
};

// Modified Gram-Schmidt with one re-orthogonalisation pass; residuals at or below 1e-28 of the
// columns' total squared norm are dropped. No column left gives the first unit vector and a
// zero row.
QrFactors gram_schmidt_qr(const std::vector<std::vector<Cd>>& columns, std::size_t length);

// Moves the centre to `target` (< qubits), keeping the state.
void mps_move_centre(Mps& mps, std::uint64_t target);

// Applies g (4x4 row-major, index 2 p(i) + p(i+1)) to sites i and i+1, truncates their bond and
// leaves the centre at i + 1. Needs i + 1 < qubits.
void mps_apply_two_site(Mps& mps, std::uint64_t i, std::span<const Cd> g);

// Saturating work arithmetic, the engine's own.
using vop::sat_add;
using vop::sat_mul;

}  // namespace vop::mps
