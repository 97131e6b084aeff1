// Paulis on one or two qubits by index: codes 0 I, 1 X, 2 Y, 3 Z, on a pair 4·code(first qubit)
// + code(second qubit).
#pragma once

#include <cstdint>

namespace vop::mitigate {

// Two Paulis anticommute when the qubits on which both act and differ are odd in number.
inline bool pauli_indices_anticommute(std::uint32_t qubits, unsigned i, unsigned j) {
    unsigned odd = 0;
    for (std::uint32_t q = 0; q < qubits; ++q) {
        const unsigned a = (i >> (2 * q)) & 3;
        const unsigned b = (j >> (2 * q)) & 3;
        if (a != 0 && b != 0 && a != b) odd ^= 1;
    }
    return odd != 0;
}

}  // namespace vop::mitigate
