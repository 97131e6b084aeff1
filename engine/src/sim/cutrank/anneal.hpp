// Qubit-order annealing: simulated annealing over qubit orders of a cut order, moving one qubit
// at a time and scoring an order by the sum over its cuts of 2^rank. Deterministic in the start
// order, the step count and the seed; the cut order is only read, so runs may share one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/cutrank/cut_order.hpp"

namespace vop {

// The sum over the ranks of 2^r in position order; 2^r is +infinity from r = 1024 on.
double order_cost(std::span<const std::size_t> ranks);

// The cheapest order met in `steps` moves from the record's order, drawing from the SplitMix64
// stream seeded with `seed`. Fewer than two qubits return the order unchanged.
std::vector<std::size_t> anneal_qubit_order(const CutOrder& cut, std::uint64_t steps, std::uint64_t seed);

// The arguments of one run, for a caller that starts runs on threads.
struct AnnealRun {
    const CutOrder* cut = nullptr;
    std::uint64_t steps = 0;
    std::uint64_t seed = 0;
};
std::vector<std::size_t> anneal_qubit_order_run(const AnnealRun& run);

}  // namespace vop
