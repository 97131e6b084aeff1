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

// Qubits cross from the right part to the left one at a time; the left rows restricted to the
// right part are kept in reduced row-echelon form (each pivot column set in its member alone),
// so a crossing costs O(rank) row operations. Any rank method giving these ranks would do.
class CutRankSweep {
public:
    CutRankSweep(const CutRows& rows, std::size_t n);
    // Back to every qubit on the right; keeps the buffers.
    void reset();
    void cross(std::size_t q);
    std::size_t rank() const { return pivots_.size(); }

private:
    static constexpr std::size_t none = ~std::size_t{0};
    std::uint64_t* member(std::size_t i) { return members_.data() + i * words_; }
    void eliminate(std::size_t holder, std::size_t column);
    void remove(std::size_t holder);
    void add_row(std::size_t q);

    const CutRows& rows_;
    std::size_t n_;
    std::size_t words_;
    std::vector<std::uint64_t> right_;
    std::vector<std::uint64_t> row_;
    std::vector<std::uint64_t> members_;
    std::vector<std::size_t> pivots_;
    std::vector<std::size_t> member_of_;
};

// The ranks of the cuts after positions first .. end - 1 of `order` into ranks[0 .. end - first),
// swept in from the nearer end of the order: what the annealing needs after one move.
void order_cut_ranks_between(CutRankSweep& sweep, std::span<const std::size_t> order, std::size_t first,
                             std::size_t end, std::span<std::size_t> ranks);

// One record per position; an empty list when a cut of the order is wider than 64 bits, where
// the masks cannot describe it.
std::vector<CutStep> order_cut_bases(const CutRows& rows, std::size_t n, std::span<const std::size_t> order);

}  // namespace vop
