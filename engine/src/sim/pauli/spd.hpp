// The term list of the sparse Pauli propagation. One type serves every term width: a term is
// a fixed number of 64-bit words (x-plane words, then z-plane words) in one flat buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/result.hpp"

namespace vop {

struct PauliSum {
    // 64-bit words per term: 2, 4, 8, 16 or 32 (16 to 256 bytes).
    std::uint32_t term_words = 2;
    // The terms' bit-packed Pauli strings, term p at words [p * term_words, (p + 1) * term_words).
    std::vector<std::uint64_t> strings;
    // The coefficient of the term at the same position.
    std::vector<double> coefficients;
    // How many stored coefficients are exactly zero; non-zero marks terms waiting to be dropped.
    std::uint64_t dead = 0;
    // The term index: each slot the position of a stored term, or empty_slot; a power of two
    // slots, at least 16. While `stale` is set the strings moved and the index must be rebuilt.
    std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(16, 0xFFFFFFFFu);
    bool stale = false;

    std::uint64_t term_count() const { return strings.size() / term_words; }
    std::size_t term_bytes() const { return std::size_t{term_words} * 8; }
    std::span<std::uint64_t> term(std::uint64_t p) {
        return {strings.data() + p * term_words, term_words};
    }
    std::span<const std::uint64_t> term(std::uint64_t p) const {
        return {strings.data() + p * term_words, term_words};
    }
};

// An empty term list whose terms are `term_bytes` wide (16, 32, 64, 128 or 256).
Result<PauliSum> pauli_sum_new(std::size_t term_bytes);

inline constexpr std::uint32_t empty_slot = 0xFFFFFFFFu;

// Keeps, in order, every term whose coefficient is not exactly zero (NaN is kept), shortens both
// lists to the kept count, clears the mark and marks the index stale.
void spd_drop_zero_terms(PauliSum& sum);

}  // namespace vop
