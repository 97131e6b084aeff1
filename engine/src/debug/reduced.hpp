// Views of part of a debugged state: reduced density matrices of chosen qubits, Bloch vectors,
// entropies, and the entanglement across a cut (the entropy of a pure state's smaller side, the
// logarithmic negativity of a mixed one). In every index qubit q is bit n-1-q; a reduced
// matrix carries its first listed qubit as the most significant bit.
#pragma once

#include <complex>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "debug/session.hpp"

namespace vop::debug {

using Matrix = std::vector<std::complex<double>>;  // d x d, row-major

// A pure state as two arrays of 2^n doubles.
struct PureView {
    std::span<const double> re;
    std::span<const double> im;
};

// For each reduced index r, the 2^(n-k) full indices that share it, the other qubits ascending.
std::vector<std::vector<std::uint64_t>> trace_index_groups(std::uint32_t n, std::span<const std::uint32_t> kept);

Matrix reduce_pure(PureView state, std::uint32_t n, std::span<const std::uint32_t> kept);
Matrix reduce_density(const DensityState& rho, std::span<const std::uint32_t> kept);

// {"qubit", "x", "y", "z", "length", "purity", "p1"} of a 2 x 2 reduced matrix.
Json bloch_entry(std::uint32_t qubit, const Matrix& m);
// {"qubits", "matrix", "purity", "entropy_bits", "note"}.
Json reduced_entry(std::span<const std::uint32_t> kept, const Matrix& m);

double von_neumann_bits(std::span<const double> eigenvalues);

// No cut (fewer than two qubits and none asked), a checked cut, or the note's message.
using CutCheck = std::variant<std::monostate, std::vector<std::uint32_t>, std::string>;
CutCheck check_cut(const std::optional<std::vector<std::uint32_t>>& cut, std::uint32_t n);

Json pure_entanglement(PureView state, std::uint32_t n, const std::vector<std::uint32_t>& cut);
Json mixed_entanglement(const DensityState& rho, const std::vector<std::uint32_t>& cut);

}  // namespace vop::debug
