// Runs dense one- and two-qubit operations on a fresh chain: distant pairs are routed with
// SWAP updates, and the work meter is checked against the budget after every site update.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "sim/mps/chain_error.hpp"
#include "sim/mps/mps.hpp"
#include "sim/statevector/state.hpp"

namespace vop::mps {

// Where the budget was passed: `gate` from 1, `gates` the list's length.
struct MpsBudgetStop {
    std::uint64_t gate = 0;
    std::uint64_t gates = 0;
    std::uint64_t work = 0;
    std::uint64_t bond = 0;
};

using MpsRunError = std::variant<ChainError, MpsBudgetStop>;

struct MpsBondSummary {
    std::vector<std::uint64_t> bonds;  // right bond of sites 0 .. n-2
    std::uint64_t max_bond_used = 1;
    double discarded_weight = 0.0;
    double fidelity_estimate = 1.0;
    std::uint64_t truncations = 0;
    std::uint64_t splits = 0;
};

// 1 to 4096 qubits; a budget equal to the work passes.
ValueOr<Mps, MpsRunError> mps_simulate(std::uint32_t qubits, std::span<const SvOp> operations, std::uint64_t max_bond,
                                       double cutoff, std::uint64_t budget);

MpsBondSummary mps_bond_summary(const Mps& mps);

}  // namespace vop::mps
