// Rotation synthesis: rz(θ) as a Clifford+T word within a distance ε (from 1e-15 to 0.5) up to a
// global phase, and the proved distance of any word to rz(θ). A multiple of π/4 (θ reduced
// exactly modulo 4π) gets its exact word when that lies within ε; any other angle is searched by
// the grid method: for growing denominator exponents k,
// the ring elements u with u/√2^k in a thin region around e^(−iθ/2) (and u• in the unit disk)
// are completed through a norm equation to exact unitaries, written as words by exact
// synthesis and kept when their distance, computed in fixed point and rounded up, is within ε.
// The geometry is exact, so θ and ε give the same word on every build.
#pragma once

#include <cstdint>

#include "core/result.hpp"
#include "synth/ring/matrices.hpp"

namespace vop::synth {

inline constexpr double EPSILON_MIN = 1e-15;
inline constexpr double EPSILON_MAX = 0.5;
inline constexpr double QUARTER_PI = 0.7853981633974483;
inline constexpr double EXACT_TOLERANCE = 1e-12;
inline constexpr double RADIAL_FACTOR = 0.375;
inline constexpr double TANGENTIAL_FACTOR = 1.5;
inline constexpr std::uint64_t GRID_LIMIT = 4194304;
inline constexpr std::uint64_t TRIES_PER_PHASE = 64;
inline constexpr std::uint64_t NORM_BUDGET = 16384;
inline constexpr std::uint32_t EXPONENT_SLACK = 42;

struct RzWord {
    GateWord word;
    std::uint64_t t_count = 0;
    // rz_word_distance(word, θ); at most `epsilon` for a searched word.
    double distance = 0.0;
    double epsilon = 0.0;
    // Grid points that passed the region tests, over both phases and every exponent searched.
    std::uint64_t candidates = 0;
    // Candidates whose norm equation was attempted.
    std::uint64_t tried = 0;
    // The denominator exponent that produced the word (0 on the exact path).
    std::uint32_t k = 0;
    // θ was answered as a multiple of π/4, its exact word within ε.
    bool exact = false;
};

Result<RzWord> synthesize_rz(double theta, double epsilon);
// An upper bound, never below it and never 0, of min over φ of ‖rz(θ) − e^(iφ)·W‖.
double rz_word_distance(const GateWord& word, double theta);
// 2·(1023 − e) + EXPONENT_SLACK, e the biased exponent of ε.
std::uint32_t exponent_limit(double epsilon);

}  // namespace vop::synth
