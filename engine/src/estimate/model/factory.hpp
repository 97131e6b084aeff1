// Magic-state factories: 15-to-1 distillation rounds found by exhaustive search over up to
// three rounds, each of space-efficient or Reed-Muller units at a code distance (bare physical
// qubits allowed in the first round), the cheapest in qubits x duration that reaches the T
// target; the copies of each round cover its rejections to a tail probability.
#pragma once

#include <cstdint>
#include <optional>

#include "estimate/model/schemes.hpp"
#include "receipt/resource_receipt.hpp"

namespace vop::estimate {

using TFactory = FactoryPlan;
using FactoryRound = DistillationRound;

// The logical error of one tile per step at distance d: a (p / p*)^((d + 1) / 2).
double logical_error_rate(const CodeScheme& scheme, double p, std::uint32_t distance);
// One logical step at distance d, in nanoseconds.
double step_duration(const CodeScheme& scheme, const QubitModel& qubit, std::uint32_t distance);
// Physical qubits of one tile at distance d, or none when the polynomial leaves 0 to 2^64 - 1.
std::optional<std::uint64_t> tile_qubits(const CodeScheme& scheme, std::uint32_t distance);
// A double as a count rounded up: the saturating conversion, plus one when short.
std::uint64_t ceil_count(double value);

// The count of successes of n trials (success probability s) below which the tail q lies,
// summed over the weights of at least 1e-40 around the mode.
std::uint64_t binomial_quantile(std::uint64_t trials, double success, double tail);

// The cheapest factory whose output reaches the T target, or none.
std::optional<TFactory> find_factory(const QubitModel& qubit, const CodeScheme& scheme, double t_target,
                                     std::uint64_t max_rounds, std::uint32_t max_distance);

}  // namespace vop::estimate
