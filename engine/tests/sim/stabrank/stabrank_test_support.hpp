// Dense references for the tracked tableau and the branch walk: basis strings as bytes, and
// Clifford+T gate lists run on the state vector.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/splitmix.hpp"
#include "sim/stabrank/tracked.hpp"
#include "sim/tableau/tableau_test_support.hpp"

namespace vop_test {

// Basis string `index` as bytes, qubit q being bit n - 1 - q of the dense index.
inline std::vector<std::uint8_t> basis_bytes(std::uint32_t n, std::uint64_t index) {
    std::vector<std::uint8_t> y;
    y.reserve(n);
    for (std::uint32_t q = 0; q < n; ++q) y.push_back(static_cast<std::uint8_t>((index >> (n - 1 - q)) & 1));
    return y;
}

// The dense state of gates with codes 0 to 13 (12 t, 13 tdg).
inline vop::StateVector dense_clifford_t_state(std::uint32_t n, const std::vector<vop::CliffordGate>& gates) {
    vop::StateVector state = vop::state_vector_new(n).value();
    const double c = std::sqrt(0.5);
    for (const vop::CliffordGate& g : gates) {
        if (g.op == vop::CliffordOp::T || g.op == vop::CliffordOp::Tdg) {
            const double im = g.op == vop::CliffordOp::T ? c : -c;
            (void)vop::sv_apply_op(state, vop::one_qubit_op(g.qubit, {1, 0}, {0, 0}, {0, 0}, {c, im}));
        } else {
            (void)vop::sv_apply_op(state, vop::qasm::gate_dense_matrix(vop::qasm::clifford_gate_op(g)).value());
        }
    }
    return state;
}

// Random gates of codes 0 to 13 with exactly `t` of them t or tdg, on n >= 2 qubits.
inline std::vector<vop::CliffordGate> random_clifford_t_gates(std::uint32_t n, int cliffords, int t, std::uint64_t seed) {
    std::vector<vop::CliffordGate> gates = random_clifford_gates(n, cliffords, seed);
    std::uint64_t s = seed ^ 0x5555;
    for (int i = 0; i < t; ++i) {
        const auto at = static_cast<std::ptrdiff_t>(vop::splitmix64_next(s) % (gates.size() + 1));
        const auto op = vop::splitmix64_next(s) % 2 == 0 ? vop::CliffordOp::T : vop::CliffordOp::Tdg;
        gates.insert(gates.begin() + at, {op, static_cast<std::uint32_t>(vop::splitmix64_next(s) % n), 0});
    }
    return gates;
}

}  // namespace vop_test
