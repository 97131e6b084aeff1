/*
 * Builds the two sets of six-qubit supports of a code from shifts on a torus and counts its
 * logical qubits by rank. Both sets are generated cell by cell in the same order, then handed to
 * code_from_supports under a name that carries n and k. Because shifts commute, the two sets are
 * orthogonal over GF(2).
 */
#include "qec/codes/bicycle.hpp"

#include <string>

namespace vop::qec {

namespace {

struct Torus {
    std::uint64_t l, m;
    // Coordinates wrap here, so callers may pass sums past the side: with l = m = 6, (7, 1)
    // becomes 1 * 6 + 1 = 7.
    std::uint64_t left(std::uint64_t x, std::uint64_t y) const { return (x % l) * m + (y % m); }
    std::uint64_t right(std::uint64_t x, std::uint64_t y) const { return l * m + left(x, y); }
};

}  // namespace

Supports bicycle_stabs(const BicycleParams& p) {
    const Torus t{p.l, p.m};
    Supports out;
    for (std::uint64_t i = 0; i < t.l * t.m; ++i) {
        const std::uint64_t x = i / t.m;
        const std::uint64_t y = i % t.m;
        out.push_back({t.left(x + p.a1, y), t.left(x, y + p.a2), t.left(x, y + p.a3), t.right(x, y + p.b1),
                       t.right(x + p.b2, y), t.right(x + p.b3, y)});
    }
    return out;
}

Supports bicycle_checks(const BicycleParams& p) {
    const Torus t{p.l, p.m};
    // Subtraction modulo the side, kept non-negative.
    const auto back = [](std::uint64_t v, std::uint64_t by, std::uint64_t side) { return (v + side - by % side) % side; };
    Supports out;
    for (std::uint64_t i = 0; i < t.l * t.m; ++i) {
        const std::uint64_t x = i / t.m;
        const std::uint64_t y = i % t.m;
        // The shifts run backwards and A and B trade blocks, which gives the transpose: with m =
        // 6, y = 1 and b1 = 3 the first qubit sits at y = (1 + 6 - 3) % 6 = 4.
        out.push_back({t.left(x, back(y, p.b1, t.m)), t.left(back(x, p.b2, t.l), y), t.left(back(x, p.b3, t.l), y),
                       t.right(back(x, p.a1, t.l), y), t.right(x, back(y, p.a2, t.m)),
                       t.right(x, back(y, p.a3, t.m))});
    }
    return out;
}

std::uint64_t gf2_rank(std::uint32_t l, std::uint32_t m, Supports supports) {
    const std::uint64_t n = 2 * std::uint64_t{l} * m;
    const Supports owned = std::move(supports);
    return echelon_of(owned, n).rows.size();
}

std::uint64_t bicycle_logicals(const BicycleParams& p) {
    const std::uint64_t n = 2 * std::uint64_t{p.l} * p.m;
    const std::uint64_t ranks = gf2_rank(p.l, p.m, bicycle_stabs(p)) + gf2_rank(p.l, p.m, bicycle_checks(p));
    return n >= ranks ? n - ranks : 0;
}

Code bicycle_code(const BicycleParams& p) {
    const std::uint64_t n = 2 * std::uint64_t{p.l} * p.m;
    const std::uint64_t k = bicycle_logicals(p);
    return code_from_supports("bb:[[" + std::to_string(n) + "," + std::to_string(k) + "]]", n, bicycle_checks(p),
                              bicycle_stabs(p));
}

}  // namespace vop::qec
