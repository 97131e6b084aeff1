// The cut-order search: a program that is a Clifford circuit followed by one layer of one-qubit
// gates becomes a CutOrder whose qubit order keeps the cut ranks small. One annealing run with
// seed 1 (the quick search), and in the thorough mode four more on four threads with seeds
// 1 to 4, all from the identity order; the step budgets follow the cost of evaluating one order,
// so the same program and flag always give the same order. Callers: the cut-rank plan (quick),
// the cut-rank run (thorough) and the route finder (its own flag), which reads the ranks.
#pragma once

#include "core/result.hpp"
#include "qasm/elab/program.hpp"
#include "sim/cutrank/cut_order.hpp"

namespace vop {

inline constexpr std::uint32_t cutrank_max_qubits = 4096;

// Fails with "cutrank holds at most 4096 qubits", the split's refusal, a tableau error's text,
// a final-layer count that is not one gate per qubit, or an annealing answer that is not a
// permutation; a thread fault of the thorough runs with "failed to spawn thread" or "a scoped
// thread panicked".
Result<CutOrder> search_cut_order(const qasm::Program& program, bool thorough);

// Whether a thorough candidate replaces the best so far: no wider a widest cut, and a strictly
// smaller sum over the cuts of 2^rank (ties keep the earlier).
bool cut_order_replaces(const CutOrder& candidate, const CutOrder& best);

// The evaluation cost of the record's order: the sum over positions i of W (i + 1) (r_i + 1),
// W = ceil(n / 64), saturating.
std::uint64_t cut_order_cost(const CutOrder& cut);

}  // namespace vop
