// The unit translations of a bivariate-bicycle code on its a x b torus: qubit h*ab + x*b + y
// moves to (x + 1, y), respectively (x, y + 1), in the same block. Entry q of a permutation is
// the image of qubit q.
#pragma once

#include <cstdint>
#include <vector>

namespace vop::qec {

using Permutation = std::vector<std::uint64_t>;

Permutation shift_permutation(std::uint64_t a, std::uint64_t b, std::uint64_t dx, std::uint64_t dy);
// a and b at least 1.
std::vector<Permutation> translation_symmetries(std::uint64_t a, std::uint64_t b);

}  // namespace vop::qec
