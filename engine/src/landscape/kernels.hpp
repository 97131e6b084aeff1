// The CPU reference kernels every member is held to bit for bit: the synchronous settle at
// temperature 0 and the heat-bath sampler above it, whose cut points are 53-bit integers
// from portable_exp and whose draws are counter-indexed SplitMix64.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "landscape/problem.hpp"

namespace vop::landscape {

struct ChainStart {
    State state;
    std::uint64_t seed = 0;
};

// Endings: a settle came to rest (0), fell into a two-cycle (1) or ran out of sweeps (2); a
// chain's final state rests (0) or does not (2).
struct KernelAnswer {
    State state;
    std::uint64_t accumulates = 0;
    std::uint64_t draws = 0;
    std::uint32_t sweeps = 0;
    std::uint8_t ending = 0;

    bool operator==(const KernelAnswer&) const = default;
};

inline std::int8_t settle_rule(std::int64_t field, std::int64_t cost) { return resting_value(field, cost); }
bool rests(const LandscapeProblem& problem, const State& state);
State settle_sweep(const LandscapeProblem& problem, const State& state);
// The largest |h_i| + row length, saturating, capped at 2^63 - 1; 0 when n = 0.
std::int64_t field_bound(const LandscapeProblem& problem);

struct CutPoints {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
};
// The heat-bath cut points of a cell with local field f at temperature 1 / inverse_t.
CutPoints cut_points(std::int64_t f, std::int64_t cost, double inverse_t);
// Draw k (1-based) of a chain's seed: a number below 2^53.
std::uint64_t chain_draw(std::uint64_t seed, std::uint64_t k);

KernelAnswer settle_reference(const LandscapeProblem& problem, const State& start, std::uint32_t sweeps);
KernelAnswer sample_reference(const LandscapeProblem& problem, const State& start, const std::vector<double>& schedule,
                              std::uint64_t seed);
// The first pick whose answer differs from the reference's re-run, or nothing.
std::optional<std::size_t> first_differing_chain(const LandscapeProblem& problem, const std::vector<ChainStart>& chains,
                                                 const std::vector<double>& schedule,
                                                 const std::vector<KernelAnswer>& answers,
                                                 const std::vector<std::size_t>& picks);

}  // namespace vop::landscape
