// The contraction-order search: tensors placed in the plane and swept along each axis for two
// seed plans, then independent restarts of randomised greedy trials spread over scoped threads.
// The restarts are compared in restart order, so the plan never depends on the thread count.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "sim/tn/network.hpp"
#include "sim/tn/plan.hpp"

namespace vop::tn {

using Position = std::pair<double, double>;

// The mean of each tensor's legs' coordinates; a tensor without legs takes the centre.
std::vector<Position> tn_tensor_positions(std::span<const Tensor> tensors, std::span<const Position> coords);
// Sorted by (round(p[primary]), p[secondary], p[primary], id), floats in IEEE total order.
std::vector<std::uint64_t> tn_sweep_order(std::span<const Position> positions, int primary, int secondary);
std::pair<std::vector<std::uint64_t>, std::vector<std::uint64_t>> tn_sweep_orders(std::span<const Position> positions);
// Each step joins the previous result with the next tensor of the order.
std::vector<Step> tn_plan_from_order(std::span<const std::uint64_t> order);
// The two seed plans the search is given for a network: its tensors swept along each axis.
std::vector<std::vector<Step>> tn_sweep_seed_plans(const TensorNetwork& network);

// max(restarts, 1) restarts; a search thread that fails or cannot start fails the call. Every
// restart's pool starts from the seed plans of n - 1 steps and keeps its cheapest, so the plan
// found never costs more (by total) than the cheapest of them.
Result<ContractionPlan> tn_search_order(std::span<const IndexList> tensors, std::span<const std::uint64_t> dims,
                                        std::span<const std::uint32_t> open, const SearchSettings& settings,
                                        std::uint64_t restarts, std::span<const std::vector<Step>> seed_plans);

// The index lists of a network's tensors, in tensor order.
std::vector<IndexList> tn_index_lists(const TensorNetwork& network);

}  // namespace vop::tn
