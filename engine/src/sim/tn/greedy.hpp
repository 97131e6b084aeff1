// Randomised greedy contraction of a group of slots: repeatedly join the pair whose result is
// smallest against its operands, the score carrying Gumbel noise scaled by a temperature.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sim/tn/index_lists.hpp"

namespace vop::tn {

// Lower is better; draws once when the temperature is above 0.
double tn_greedy_score(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                       std::span<const std::uint32_t> open, std::span<const std::uint64_t> dims, double alpha,
                       double temperature, std::uint64_t& state);

// Appends the group's joins to `steps` and `slots`; answers the slot of the whole group.
std::uint64_t tn_greedy_group(std::span<const std::uint64_t> group, TnSlots& slots, std::vector<Step>& steps,
                              std::span<const std::uint64_t> dims, std::span<const std::uint32_t> open, double alpha,
                              double temperature, std::uint64_t& state);

}  // namespace vop::tn
