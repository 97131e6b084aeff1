// The vocabulary of the contraction-order search, which sees tensors only as lists of index
// ids: the legs of a pair's result, the indices a pair touches, sizes as doubles, the slots a
// builder joins on paper, and the search's random draws.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vop::tn {

using IndexList = std::vector<std::uint32_t>;
using Step = std::pair<std::uint64_t, std::uint64_t>;

// a's entries not in b (or open), then b's entries not in a.
IndexList tn_pair_indices(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                          std::span<const std::uint32_t> open);
// a, then b's entries not in a.
IndexList tn_index_union(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b);
// The product of the dimensions, from 1.0 in list order.
double tn_index_size(std::span<const std::uint32_t> list, std::span<const std::uint64_t> dims);

// Slots of a build: tensors first, then one per join; a joined slot is emptied.
using TnSlots = std::vector<std::optional<IndexList>>;

// Empties slots x and y, records the step (x, y) and appends the pair's result as a new slot,
// whose id it answers. A missing or empty slot is a broken invariant.
std::uint64_t tn_join_slots(TnSlots& slots, std::vector<Step>& steps, std::uint64_t x, std::uint64_t y,
                            std::span<const std::uint32_t> open);

// A uniform strictly inside (0, 1), and a draw modulo m.
double tn_rng_uniform(std::uint64_t& state);
std::uint64_t tn_rng_below(std::uint64_t& state, std::uint64_t m);

}  // namespace vop::tn
