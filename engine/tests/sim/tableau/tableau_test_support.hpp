// Random Clifford circuits for the tableau and frame tests.
#pragma once

#include <cstdint>
#include <vector>

#include "forms/clifford_ops.hpp"
#include "forms/gate_matrices.hpp"
#include "sim/tableau/tableau.hpp"
#include "core/splitmix.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/apply.hpp"

namespace vop_test {

// `count` gates of every kind on n >= 2 qubits, two-qubit kinds on distinct qubits.
inline std::vector<vop::CliffordGate> random_clifford_gates(std::uint32_t n, int count, std::uint64_t seed) {
    std::vector<vop::CliffordGate> gates;
    std::uint64_t s = seed;
    for (int i = 0; i < count; ++i) {
        const auto op = static_cast<vop::CliffordOp>(vop::splitmix64_next(s) % 12);
        const auto a = static_cast<std::uint32_t>(vop::splitmix64_next(s) % n);
        const auto b = (a + 1 + static_cast<std::uint32_t>(vop::splitmix64_next(s) % (n - 1))) % n;
        gates.push_back({op, a, b});
    }
    return gates;
}

// The dense state of the same gates, for checks of the tableau against it.
inline vop::StateVector dense_state_of(std::uint32_t n, const std::vector<vop::CliffordGate>& gates) {
    vop::StateVector state = vop::state_vector_new(n).value();
    for (const vop::CliffordGate& g : gates) {
        (void)vop::sv_apply_op(state, vop::qasm::gate_dense_matrix(vop::qasm::clifford_gate_op(g)).value());
    }
    return state;
}

}  // namespace vop_test
