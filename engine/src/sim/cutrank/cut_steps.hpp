// Cut ranks and cut steps along a qubit order. Cutting the order after position i splits the
// qubits into a left part (positions 0 .. i) and a right part; the cut rank is the GF(2) rank of
// the adjacency between them. The step records tell the amplitude pass how a basis of the cut's
// row space changes as each qubit crosses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/cutrank/cut_order.hpp"

namespace vop {

using CutRows = std::vector<std::vector<std::uint64_t>>;

// The rank after each position of `order` (a permutation the caller checked).
std::vector<std::size_t> order_cut_ranks(const CutOrder& cut, std::span<const std::size_t> order);

// ranks[j] for j in [first, end) of `order`, the others left as they are; sweeps in from the
// nearer end of the order. The ranks the annealing needs after one move.
void order_cut_ranks_between(const CutRows& rows, std::size_t n, std::span<const std::size_t> order,
                             std::size_t first, std::size_t end, std::vector<std::size_t>& ranks);

// One record per position; an empty list when a cut of the order is wider than 64 bits, where
// the masks cannot describe it.
std::vector<CutStep> order_cut_bases(const CutRows& rows, std::size_t n, std::span<const std::size_t> order);

}  // namespace vop
