// Grid problems of the rotation search, exact on 320-bit fixed point: the ellipse record and its
// image under a grid operator, its upright bounding box, the one-dimensional problem over Z[√2]
// (every α with α in one interval and α• in another, within a limit on the work), and the
// choice of the best finished word.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "synth/ring/matrices.hpp"

namespace vop::synth {

// {v : (v − c)ᵀ·D·(v − c) ≤ 1}, D = [[a, b], [b, d]], every field fixed point.
struct FixedEllipse {
    BigInt cx, cy, a, b, d;
};

struct CompletedWord {
    GateWord word;
    std::uint64_t t_count = 0;
    double distance = 0.0;
};

// Centre M·c, matrix Nᵀ·D·N (N and M row-major, M the inverse of N).
FixedEllipse ellipse_image(const FixedEllipse& e, const std::array<BigInt, 4>& n, const std::array<BigInt, 4>& m);
// (x0, x1, y0, y1), each half-width widened by 2^-256.
std::array<BigInt, 4> ellipse_bounds(const FixedEllipse& e);
// The α = a + b√2 with x0 ≤ α ≤ x1 and y0 ≤ α• ≤ y1, at most one per b of the scaled problem, or
// "a one-dimensional grid problem with {n} candidates, more than {limit}" when the range of b
// is larger than `limit`.
Result<std::vector<ZRoot2>> grid_problem_1d(const BigInt& x0, const BigInt& x1, const BigInt& y0, const BigInt& y1,
                                            std::uint64_t limit);
// The fewest T gates, then the smallest distance, then the earliest; nothing for an empty list.
std::optional<CompletedWord> best_word(std::vector<CompletedWord> list);

}  // namespace vop::synth
