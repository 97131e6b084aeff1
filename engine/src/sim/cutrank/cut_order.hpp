// The cut order of a Clifford circuit followed by one layer of one-qubit gates: the Clifford
// part's state as a graph state with one local Clifford per qubit (the graph form), the final
// layer folded into per-qubit factors, and a qubit order with the GF(2) rank of the graph's
// adjacency across each of its cuts. For every bit string y the program's amplitude is, up to one
// global factor of modulus 1 (found by cutrank_global_phase),
//   sum over b of prod_q factors[q][y_q][b_q] * (-1)^(edges with both ends 1 in b).
// Plain values; concurrent searches only read a CutOrder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "qasm/library.hpp"
#include "sim/tableau/tableau.hpp"

namespace vop {

using qasm::Complex;
using qasm::Matrix2;

// How the cut basis changes when the qubit at one position crosses the cut. The masks hold one
// bit per basis member, so records exist only for orders whose widest cut is at most 64.
struct CutStep {
    std::uint64_t swapped = 0;
    std::uint64_t swap_index = 0;
    std::uint64_t last_index = 0;
    std::uint64_t dropped = 0;
    std::uint64_t dropped_combination = 0;
    std::uint64_t row_dependent = 0;
    std::uint64_t row_combination = 0;
    std::uint64_t qubit = 0;
    std::uint64_t column_bits = 0;

    friend bool operator==(const CutStep&, const CutStep&) = default;
};

struct CutOrder {
    std::vector<std::vector<std::uint64_t>> rows;  // adjacency, ceil(n / 64) words a row
    std::vector<Matrix2> factors;                  // final gate * local Clifford / sqrt(2)
    std::vector<Matrix2> local;                    // the graph form's local Cliffords
    std::vector<std::size_t> order;                // a permutation of the qubits
    std::vector<std::size_t> ranks;                // ranks[i]: the cut after position i
    std::vector<CutStep> bases;                    // one per position; none past 64 bits
    std::size_t qubits = 0;

    friend bool operator==(const CutOrder&, const CutOrder&) = default;
};

struct CutrankError {
    enum class Kind : std::uint8_t { FinalGateCount, NotAPermutation, CutTooWide, BitStringLength };
    Kind kind = Kind::NotAPermutation;
    std::uint64_t qubits = 0;  // FinalGateCount
    std::uint64_t finals = 0;  // FinalGateCount
    std::uint64_t rank = 0;    // CutTooWide
    std::uint64_t limit = 0;   // CutTooWide

    friend bool operator==(const CutrankError&, const CutrankError&) = default;
};

CutrankError cutrank_final_gate_count(std::uint64_t qubits, std::uint64_t finals);
CutrankError cutrank_not_a_permutation();
CutrankError cutrank_cut_too_wide(std::uint64_t rank, std::uint64_t limit);
CutrankError cutrank_bit_string_length();

// "3 final gates for 4 qubits", "the order is not a permutation of the qubits",
// "a cut of 31 bits along the order; at most 30", "a bit string is not one bit per qubit".
std::string fmt_cutrank_error(const CutrankError& error);

template <class T>
using CutrankResult = ValueOr<T, CutrankError>;

// The graph form of the tableau's state with `finals` (one matrix per qubit, which the caller
// guarantees) and the identity order with its ranks and steps.
CutOrder cut_order_new(const Tableau& tableau, std::span<const Matrix2> finals);

// Installs `order` when it is a permutation of the qubits, recomputing ranks and steps.
CutrankResult<CutOrder> set_qubit_order(CutOrder cut, std::span<const std::size_t> order);

// finals[q] * local[q] / sqrt(2), as long as the shorter list.
std::vector<Matrix2> qubit_factors(std::span<const Matrix2> local, std::span<const Matrix2> finals);

// Multiplies the factor of the order's first qubit (qubit 0 for an empty order) by `phase`, so
// that every amplitude summed from the record carries it; nothing when that qubit has none.
void cut_order_apply_global_phase(CutOrder& cut, Complex phase);

// The largest entry of the ranks, 0 for none.
std::size_t widest_cut(const CutOrder& cut);

}  // namespace vop
