// The sliced contraction: each slice fixes the plan's sliced indices to the digits of its
// number (the last sliced index the least significant), cuts the network and contracts it
// along the plan. Workers fill only their own slots; the caller sums the slots in slice order.
#pragma once

#include "core/saturating.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "core/result.hpp"
#include "sim/tn/network.hpp"
#include "sim/tn/plan.hpp"

namespace vop::tn {

// Not run (monostate), the slice's value (legs: the network's open list), or its error.
using SliceSlot = std::variant<std::monostate, Tensor, TnError>;

struct SliceContext {
    const TensorNetwork* network = nullptr;
    const ContractionPlan* plan = nullptr;
    std::span<const std::uint64_t> sliced_dims;  // one per sliced index, in plan order
};

// Slices first .. first + slots.size() - 1. `serial` sets this thread's serial_contraction. A
// contraction whose threads fail fails the call.
Status tn_run_slices(std::span<SliceSlot> slots, const SliceContext& context, std::uint64_t first, bool serial);

// Float-to-integer conversions saturate, as the engine's own.
using vop::saturating_u64;

}  // namespace vop::tn
