// CSS codes over GF(2): the one `Code` record every family builds and every decoder reads, and
// the small linear algebra they share. Bit rows pack qubit q at bit q mod 64 of word q / 64; a
// support is a list of qubit indices, and where a support becomes a row an index listed twice
// cancels. Everything here is pure.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vop::qec {

using Support = std::vector<std::uint64_t>;
using Supports = std::vector<Support>;
using BitRow = std::vector<std::uint64_t>;
// One byte per qubit or check, 0 or 1.
using Bits = std::vector<std::uint8_t>;

// A fully reduced basis of a row space: each pivot is the lowest set bit of its row as it was
// inserted, set in that row and in no other. Rows stay in insertion order; their count is the
// rank.
struct Echelon {
    std::vector<BitRow> rows;
    std::vector<std::uint64_t> pivots;
    std::uint64_t words = 1;
};

// A CSS code: `checks` are Z-type and see X errors, `stabs` X-type and see Z errors.
struct Code {
    std::string name;
    Supports checks;
    Supports stabs;
    Echelon stab_echelon;
    std::uint64_t n = 0;
    std::uint64_t k = 0;
};

// ceil(bits / 64), at least 1.
std::uint64_t words_for(std::uint64_t bits);
// The bit row of `words` words with each listed index toggled. An index past the row is a
// defect of the caller (an internal failure).
BitRow row_of(std::span<const std::uint64_t> support, std::uint64_t words);
// The set bits of a row below `bits`, ascending.
Support support_of(const BitRow& row, std::uint64_t bits);

// Adds `row` to the span of `basis` (rows of one width); true when it was independent.
bool gf2_reduce(Echelon& basis, std::span<const std::uint64_t> row);
Echelon echelon_of(const Supports& supports, std::uint64_t n);
bool in_row_space(const Echelon& echelon, std::span<const std::uint64_t> qubits);
// Per support, the parity of the error bytes at its indices.
Bits syndrome_of(const Supports& supports, const Bits& error);

// The code with the echelon of its stabs and k = n - rank(checks) - rank(stabs), or 0.
Code make_code(std::string label, std::uint64_t n, Supports checks, Supports stabs);
// make_code after sorting every support and dropping repeated indices.
Code code_from_supports(std::string label, std::uint64_t n, Supports checks, Supports stabs);

}  // namespace vop::qec
