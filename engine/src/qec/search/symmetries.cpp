/*
 * Builds torus translations as index tables, moving both blocks alike.
 */
#include "qec/search/symmetries.hpp"

namespace vop::qec {

Permutation shift_permutation(std::uint64_t a, std::uint64_t b, std::uint64_t dx, std::uint64_t dy) {
    Permutation p(2 * a * b);
    for (std::uint64_t h = 0; h < 2; ++h) {
        for (std::uint64_t x = 0; x < a; ++x) {
            for (std::uint64_t y = 0; y < b; ++y) {
                // Each coordinate wraps separately: with a = 3, b = 2, dx = 1 and dy = 0, qubit 5
                // (x = 2, y = 1) goes to 1.
                p[h * a * b + x * b + y] = h * a * b + ((x + dx) % a) * b + (y + dy) % b;
            }
        }
    }
    return p;
}

std::vector<Permutation> translation_symmetries(std::uint64_t a, std::uint64_t b) {
    return {shift_permutation(a, b, 1, 0), shift_permutation(a, b, 0, 1)};
}

}  // namespace vop::qec
