// Packed Pauli strings of the sparse Pauli propagation: W words of the x plane, then W of the z
// plane (qubit q at bit q mod 64 of word q / 64; X sets x, Z sets z, Y both, with no phase of
// its own), W one of 1, 2, 4, 8, 16. The string layer: hash, equality, weight, anticommutation,
// the product with its phase, and conjugation through a batch of deferred Clifford gates.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vop::spd {

using String = std::span<const std::uint64_t>;  // 2W words
using MutableString = std::span<std::uint64_t>;

// One deferred Clifford gate: a fixed gate (kinds 0 H, 1 S, 2 Sdg, 3 Sx, 4 Sxdg, 5 X, 6 Y, 7 Z on
// `a`; 8 CX a->b, 9 CZ, 10 SWAP), or (quarter_turns 1 to 3) exp(-i t pi/4 P) about `pauli`.
struct CliffordEntry {
    std::uint8_t kind = 0;
    std::uint8_t quarter_turns = 0;  // non-zero: a quarter-turn gate about `pauli`
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::vector<std::uint64_t> pauli;
};

std::uint64_t spd_string_hash(String s);
bool spd_strings_equal(String a, String b);
std::uint64_t spd_string_weight(String s);
bool spd_anticommutes(String q, String p);
// R = Q P up to i^k: R into `r` (2W words), k answered (only k mod 4 matters).
std::uint64_t spd_product(String q, String p, MutableString r);

// U† Q U for each entry in order, negating the coefficient where the image's sign is minus.
void spd_conjugate_string(std::span<const CliffordEntry> batch, MutableString q, double& coefficient);

// Packs factors (qubit, letter 0 X, 1 Y, 2 Z) into a string of 2W words.
std::vector<std::uint64_t> spd_pack(std::uint32_t words, const std::vector<std::pair<std::uint32_t, std::uint8_t>>& factors);

}  // namespace vop::spd
