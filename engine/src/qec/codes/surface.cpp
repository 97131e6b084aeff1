/*
 * Builds the supports of the rotated surface code and the toric code from row-by-row index
 * arithmetic and hands them to make_code for the ranks. make_code does not sort, so each support
 * has to be put in ascending order here.
 */
#include "qec/codes/surface.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vop::qec {

Code rotated_surface_code(std::uint64_t d) {
    if (d < 3 || d % 2 == 0) throw std::logic_error("rotated surface code needs an odd distance >= 3");
    Supports checks;
    Supports stabs;
    for (std::uint64_t r = 0; r + 1 < d; ++r) {
        for (std::uint64_t c = 0; c + 1 < d; ++c) {
            // Faces alternate like a chessboard. For d = 3 the checks are {0, 1, 3, 4} and {4, 5,
            // 7, 8}, the stabs {1, 2, 4, 5} and {3, 4, 6, 7}.
            Support face{r * d + c, r * d + c + 1, (r + 1) * d + c, (r + 1) * d + c + 1};
            ((r + c) % 2 == 0 ? checks : stabs).push_back(std::move(face));
        }
    }
    // Pairs on opposite edges are staggered so that each borders a face of the other kind and
    // shares both qubits with it. For d = 3 they are stabs {0, 1} and {7, 8}, then checks {3, 6}
    // and {2, 5}.
    const std::uint64_t pairs = (d - 1) / 2;
    for (std::uint64_t j = 0; j < pairs; ++j) stabs.push_back({2 * j, 2 * j + 1});
    for (std::uint64_t j = 0; j < pairs; ++j) stabs.push_back({d * (d - 1) + 2 * j + 1, d * (d - 1) + 2 * j + 2});
    for (std::uint64_t j = 0; j < pairs; ++j) checks.push_back({(2 * j + 1) * d, (2 * j + 2) * d});
    for (std::uint64_t j = 0; j < pairs; ++j) checks.push_back({(2 * j + 1) * d - 1, (2 * j + 2) * d - 1});
    return make_code("surface:d" + std::to_string(d), d * d, std::move(checks), std::move(stabs));
}

Code toric_code(std::uint64_t L) {
    const auto h = [L](std::uint64_t r, std::uint64_t c) { return (r % L) * L + (c % L); };
    const auto v = [L](std::uint64_t r, std::uint64_t c) { return L * L + (r % L) * L + (c % L); };
    // Wrapping breaks the ascending order: for L = 3 the face at (2, 2) lists 8, 2, 17, 15.
    const auto sorted = [](Support s) {
        std::sort(s.begin(), s.end());
        s.erase(std::unique(s.begin(), s.end()), s.end());
        return s;
    };
    Supports checks;
    Supports stabs;
    for (std::uint64_t r = 0; r < L; ++r) {
        for (std::uint64_t c = 0; c < L; ++c) {
            checks.push_back(sorted({h(r, c), h(r + 1, c), v(r, c), v(r, c + 1)}));
            // Adding L - 1 steps back by one without going below zero; an unsigned 0 - 1 would
            // give remainder 0 for L = 3, not 2.
            stabs.push_back(sorted({h(r, c), h(r, c + L - 1), v(r, c), v(r + L - 1, c)}));
        }
    }
    return make_code("toric:L" + std::to_string(L), 2 * L * L, std::move(checks), std::move(stabs));
}

}  // namespace vop::qec
