// A program as Clifford and T operations with the global phase the rewriting drops, for
// stabiliser-rank simulation of near-Clifford programs.
#pragma once

#include <cstdint>
#include <vector>

#include "forms/clifford_gate.hpp"
#include "qasm/elab/program.hpp"
#include "core/result.hpp"

namespace vop::qasm {

// The program's unitary is e^{i phase pi/8} times the product of `ops` (codes 0 to 13).
struct CliffordTCircuit {
    std::vector<CliffordGate> ops;
    std::uint32_t qubits = 0;
    std::uint8_t phase = 0;  // sixteenths of a turn, 0 to 15

    friend bool operator==(const CliffordTCircuit&, const CliffordTCircuit&) = default;
};

// Fails with "Rx(0.39269908169872414) is not a Clifford+T gate" for a gate that is neither
// Clifford nor a T-gate form, with a Clifford gate whose phase is not a whole number of
// sixteenths, or with the lowering's diagnostic text.
Result<CliffordTCircuit> clifford_t_ops(const Program& program);

}  // namespace vop::qasm
