// Programs that measure in the middle, reset qubits or act on measured bits, run exactly on
// the state vector or the stabilizer tableau by branching at each measurement and reset: counts by a walk whose shots
// split where their draws fall, expectation values by the exact mixture over every branch of
// non-zero probability.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/pauli_term.hpp"
#include "forms/clifford_ops.hpp"
#include "qasm/elab/program.hpp"
#include "sim/tableau/tableau.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/apply.hpp"

namespace vop::dynamic {

// One entry of a gate list that keeps gates under many controls whole.
using SvGate = std::variant<SvOp, SvControlledGate>;

// One flag per step, true for a measurement after which no step touches its qubit and no jump
// reads its bit (in list order, whatever the jumps do).
std::vector<bool> later_use_flags(std::span<const qasm::Step> steps, std::span<const qasm::Op> ops);

// The larger of the declared bit count and one past the highest bit a step names.
std::uint64_t bit_register_length(std::span<const qasm::Step> steps, std::uint32_t declared_bits);

// The most states a statevector walk or mixture may hold within the plan's memory.
std::uint64_t sv_branch_limit(std::uint64_t memory_bytes, std::uint64_t shots, std::uint32_t n);

struct WalkContext {
    std::span<const qasm::Step> steps;
    std::uint64_t key_length = 0;
    std::uint64_t random_state = 0;  // SplitMix64, advanced in place by every draw
    std::uint64_t branch_limit = 1;
    std::uint64_t live = 1;
    std::uint64_t peak = 1;
};

struct BranchCounts {
    std::map<std::string, std::uint64_t> counts;
    std::uint64_t leaves = 0;
    std::uint64_t peak = 0;
};

struct MixtureResult {
    std::vector<double> values;
    std::uint64_t leaves = 0;
};

using BitRegister = std::vector<std::uint8_t>;

// The walk of `shots` shots from step `start`; counts gather in `counts`.
Status dynamic_walk_sv(WalkContext& context, std::uint64_t start, StateVector branch, BitRegister bits,
                       std::uint64_t shots, BranchCounts& counts, std::span<const SvOp> gates);
Status dynamic_walk_sv_alt(WalkContext& context, std::uint64_t start, StateVector branch, BitRegister bits,
                           std::uint64_t shots, BranchCounts& counts, std::span<const SvGate> gates);

// The exact mixture: one value per observable (its coefficient left to the caller).
Result<MixtureResult> dynamic_run_sv(std::span<const qasm::Step> steps, std::span<const qasm::Op> ops,
                                     std::uint32_t declared_bits, StateVector initial,
                                     std::span<const std::vector<PauliTerm>> observables,
                                     std::uint64_t branch_limit, std::span<const SvOp> gates);
Result<MixtureResult> dynamic_run_sv_alt(std::span<const qasm::Step> steps, std::span<const qasm::Op> ops,
                                         std::uint32_t declared_bits, StateVector initial,
                                         std::span<const std::vector<PauliTerm>> observables,
                                         std::uint64_t branch_limit, std::span<const SvGate> gates);

// The exact distribution of the program's bits at its end (the highest bit first in each
// outcome, as counts write it): every branch of non-zero probability followed, the final
// measurements too, each leaf's weight added to its outcome.
Result<std::map<std::string, double>> dynamic_distribution_sv(std::span<const qasm::Step> steps,
                                                              std::span<const qasm::Op> ops, std::uint32_t declared_bits,
                                                              StateVector initial, std::uint64_t branch_limit,
                                                              std::span<const SvOp> gates);

// The same walk and mixture on the stabilizer tableau, one entry of Clifford operations per
// program op; a tableau is small, so the states held at once are a fixed number.
inline constexpr std::uint64_t tableau_branch_limit = 64;
Status dynamic_walk_tableau(WalkContext& context, std::uint64_t start, Tableau branch, BitRegister bits,
                            std::uint64_t shots, BranchCounts& counts, std::span<const qasm::CliffordGateOps> gates);
Result<MixtureResult> dynamic_run_tableau(std::span<const qasm::Step> steps, std::span<const qasm::Op> ops,
                                          std::uint32_t declared_bits, Tableau initial,
                                          std::span<const std::vector<PauliTerm>> observables,
                                          std::span<const qasm::CliffordGateOps> gates);
// Op `index`'s Clifford operations in order; the first refusal as the tableau's text.
Status apply_tableau_gate_at(Tableau& tableau, std::span<const qasm::CliffordGateOps> gates, std::uint64_t index);

// The state operations of a branch.
Result<double> prob_one(const StateVector& state, std::uint32_t qubit);
Status collapse_sv_qubit(StateVector& state, std::uint32_t qubit, int outcome);
Status flip_sv_qubit(StateVector& state, std::uint32_t qubit);

// "this program's measurements branch into more states at once than the job's memory holds ..."
std::string states_at_once_message(std::uint64_t limit);

}  // namespace vop::dynamic
