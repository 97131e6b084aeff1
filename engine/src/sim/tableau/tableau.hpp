// The stabiliser tableau: a stabiliser state of up to 32768 qubits held by its n destabilisers
// and n stabilisers, changed gate by gate under twelve Clifford gate kinds; its readouts
// (Pauli expectation values, certain outcomes, the outcome space of a final measurement) and
// the measurement, collapse and flip of one qubit.
//
// The tableau is stored qubit-major: qubit q owns one row of 2n bits (one bit per generator) in
// the X bits and one in the Z bits, so a gate touches only the rows of its qubits and the signs,
// and updates all 2n generators 64 to a word. Everything here is plain computation on values the
// caller owns: no I/O, no threads, no global state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/pauli_term.hpp"
#include "forms/clifford_gate.hpp"
#include "core/result.hpp"

namespace vop {

inline constexpr std::uint32_t tableau_max_qubits = 32768;

// Generator g (0 .. 2n-1) is (-1)^r(g) times the tensor product of its factors, the factor on
// qubit q chosen by the bits (x, z): I (0,0), X (1,0), Z (0,1), Y (1,1), Y being the Hermitian Y.
// Generators 0 .. n-1 are the destabilisers, n .. 2n-1 the stabilisers.
struct Tableau {
    std::vector<std::uint64_t> x_bits;  // n * words: row q holds x(q, g) at bit g
    std::vector<std::uint64_t> z_bits;  // same layout
    std::vector<std::uint64_t> signs;   // words: r(g) at bit g
    std::size_t qubits = 0;
    std::size_t words = 0;  // ceil(2n / 64)

    friend bool operator==(const Tableau&, const Tableau&) = default;
};

// The gates: qasm::CliffordOp codes 0 to 11 (h, s, sdg, x, y, z, sx, sxdg, cx, cy, cz, swap);
// t and tdg belong to the stabiliser-rank gate lists and never reach a tableau.
using qasm::CliffordGate;
using qasm::CliffordOp;

// The one error of the tableau operations; fmt_tableau_error gives its message.
struct TableauError {
    enum class Kind : std::uint8_t {
        QubitLimit,       // qubit: the count asked for
        QubitOutOfRange,  // qubit, count: the tableau's qubits
        NamedTwice,       // qubit
        NotPauliFactor,   // letter
        NotAProbability,  // text: the offending number as written
        UnknownGate,      // qubit: the operation code, outside 0 .. 11
        Internal,         // text: a fault of the machinery (a worker thread failed), not the input
    };
    Kind kind = Kind::QubitLimit;
    std::uint32_t qubit = 0;
    std::uint32_t count = 0;
    char32_t letter = 0;
    std::string text;

    friend bool operator==(const TableauError&, const TableauError&) = default;
};

TableauError tableau_qubit_limit(std::uint32_t asked);
TableauError tableau_qubit_out_of_range(std::uint32_t qubit, std::uint32_t qubits);
TableauError tableau_named_twice(std::uint32_t qubit);
TableauError tableau_not_pauli_factor(char32_t letter);
TableauError tableau_not_a_probability(std::string text);
TableauError tableau_unknown_gate(std::uint32_t op);
TableauError tableau_internal(std::string text);

// "32769 qubits; a tableau holds at most 32768", "qubit 5 of a 3-qubit tableau",
// "qubit 2 named twice", "'Q' is not a Pauli factor", "2 is not a probability",
// "operation 12 is not one of the tableau's Clifford gates", "internal: {text}".
std::string fmt_tableau_error(const TableauError& error);

// A value of a tableau operation, or its error.
template <class T>
using TableauResult = ValueOr<T, TableauError>;

// Nothing, or the error of a refused operation.
using TableauStatus = std::optional<TableauError>;

// ---- the tableau and its gates ----

// |0...0> on n qubits: destabiliser i is +X_i, stabiliser i is +Z_i. More than 32768 qubits is
// refused; zero qubits gives empty vectors.
TableauResult<Tableau> new_tableau(std::uint32_t n);

// Applies one gate; validates first and changes nothing when it refuses: an unknown kind, then
// the qubit (and for two-qubit kinds the second qubit) not below n, then a qubit named twice.
TableauStatus tableau_apply(Tableau& tableau, const CliffordGate& gate);

// new_tableau (n) with every gate applied in order; the first refusal, and no tableau.
TableauResult<Tableau> tableau_of_gates(std::uint32_t n, std::span<const CliffordGate> gates);

// ---- Pauli strings, generator-major ----

// r Pauli strings over n qubits: row i is the d = ceil(n / 64) words at i*d of each bit vector,
// qubit q at bit q mod 64 of word q / 64, with its sign byte (0 +, 1 -).
struct PauliRows {
    std::vector<std::uint64_t> x_bits;
    std::vector<std::uint64_t> z_bits;
    std::vector<std::uint8_t> signs;
    std::size_t words = 0;

    friend bool operator==(const PauliRows&, const PauliRows&) = default;
};

// r identities over n qubits.
PauliRows pauli_rows_new(std::size_t r, std::size_t n);

// Generators first .. end - 1 (first <= end <= 2n) as rows.
PauliRows tableau_generator_rows(const Tableau& tableau, std::size_t first, std::size_t end);

void pauli_rows_swap(PauliRows& rows, std::size_t i, std::size_t j);

// Row h (h != i) becomes (row i)(row h) with its exact sign; an imaginary product gets sign 0.
void pauli_rows_multiply(PauliRows& rows, std::size_t h, std::size_t i);
// The same over words lo .. end - 1 alone, exact when row i has no bit outside them.
void pauli_rows_multiply_words(PauliRows& rows, std::size_t h, std::size_t i, std::size_t lo, std::size_t end);

// Brings the X parts to reduced row-echelon form by swaps and products, so the signs follow
// exactly; the rank and the pivot column (a qubit) of each of the first rank rows, increasing.
struct XReduction {
    std::size_t rank = 0;
    std::vector<std::uint32_t> pivots;
};
XReduction pauli_rows_reduce_x(PauliRows& rows);

// Whether row j anticommutes with the observable whose X and Z bits are the masks.
bool observable_anticommutes(const PauliRows& rows, std::size_t j, std::span<const std::uint64_t> x_mask,
                             std::span<const std::uint64_t> z_mask);

// ---- readouts ----

// +1 or -1 when the product of the terms is, up to that sign, in the state's stabiliser group,
// else 0. Terms are checked in order: qubit not below n, qubit named before, then a letter that
// is not I, X, Y or Z once a to z is upper-cased.
TableauResult<std::int8_t> tableau_expectation(const Tableau& tableau, std::span<const PauliTerm> terms);

// The outcome of measuring Z on qubit a, which the caller knows to be below n and certain.
std::uint8_t tableau_deterministic_outcome(const Tableau& tableau, std::uint32_t a);

// The outcomes of measuring every qubit: offset XOR any subset of the basis, all equally likely.
struct OutcomeZRow {
    std::vector<std::uint64_t> z;
    std::uint8_t sign = 0;

    friend bool operator==(const OutcomeZRow&, const OutcomeZRow&) = default;
};
struct OutcomeSpace {
    std::vector<std::uint64_t> offset;              // ceil(n / 64) words
    std::vector<std::vector<std::uint64_t>> basis;  // one per free qubit, increasing
    std::vector<OutcomeZRow> z_rows;                // the parities the outcomes obey
    std::size_t qubits = 0;

    friend bool operator==(const OutcomeSpace&, const OutcomeSpace&) = default;
};
OutcomeSpace tableau_canonicalize(const Tableau& tableau);
// The same, adding to *word_work the 64-bit words its reductions read and write: how its cost
// grows with the state, for tests of that growth.
OutcomeSpace tableau_canonicalize(const Tableau& tableau, std::uint64_t* word_work);

// Bit i is bit measured[i] of `bits`, or 0 when measured[i] is not below n.
std::vector<std::uint64_t> project_outcome_bits(std::span<const std::uint64_t> bits, std::size_t n,
                                                std::span<const std::uint32_t> measured);

// The law of the measured qubits: offset XOR fair coins over the (possibly dependent) basis.
struct OutcomeSampler {
    std::vector<std::uint64_t> offset;
    std::vector<std::vector<std::uint64_t>> basis;  // restrictions that are not all zero
    std::size_t measured = 0;

    friend bool operator==(const OutcomeSampler&, const OutcomeSampler&) = default;
};
OutcomeSampler tableau_sampler(const OutcomeSpace& space, std::span<const std::uint32_t> measured);

// ---- measurement ----

// The probability of reading 1 on qubit q: 0.5, 1.0 or 0.0; or the out-of-range message.
Result<double> tableau_prob_one(const Tableau& tableau, std::uint32_t q);

// Collapses the state to `outcome` of measuring Z on q; the message of a refusal (out of range,
// or "qubit {} cannot read {}" for a certain outcome that differs), the tableau unchanged.
Status tableau_measure(Tableau& tableau, std::uint32_t q, std::uint8_t outcome);

// `x` on q, or the message of its refusal.
Status tableau_flip_qubit(Tableau& tableau, std::uint32_t q);

// Outcomes as the debugger lists them: higher probability first (the doubles' total order), then
// the texts' bytes ascending, a prefix first.
struct OutcomeProbability {
    std::string outcome;
    double probability = 0.0;
};
bool outcome_before(const OutcomeProbability& a, const OutcomeProbability& b);
void outcome_order(std::vector<OutcomeProbability>& outcomes);

}  // namespace vop
