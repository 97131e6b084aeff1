// Random Clifford circuits for the tableau and frame tests.
#pragma once

#include <cstdint>
#include <vector>

#include "rodavar_tableau.hpp"
#include "splitmix.hpp"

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

}  // namespace vop_test
