/*
 * Works out what a pairwise contraction does to lists of index ids, without touching tensor data.
 * tn_join_slots applies the pair rule to a slot table and adds one step and one slot per join, so
 * the two stay in step. The random draws advance a state that the caller owns.
 */
#include "sim/tn/index_lists.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/splitmix.hpp"

namespace vop::tn {

namespace {

bool index_lists_holds(std::span<const std::uint32_t> list, std::uint32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

IndexList tn_pair_indices(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                          std::span<const std::uint32_t> open) {
    IndexList out;
    // An open index shared by both lists survives once, through a's copy: a = {1, 2}, b = {2, 3}
    // gives {1, 3}, but {1, 2, 3} when 2 is open.
    for (std::uint32_t i : a)
        if (!index_lists_holds(b, i) || index_lists_holds(open, i)) out.push_back(i);
    for (std::uint32_t i : b)
        if (!index_lists_holds(a, i)) out.push_back(i);
    return out;
}

IndexList tn_index_union(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
    IndexList out(a.begin(), a.end());
    for (std::uint32_t i : b)
        if (!index_lists_holds(a, i)) out.push_back(i);
    return out;
}

double tn_index_size(std::span<const std::uint32_t> list, std::span<const std::uint64_t> dims) {
    double size = 1.0;
    for (std::uint32_t i : list) size *= static_cast<double>(dims[i]);
    return size;
}

std::uint64_t tn_join_slots(TnSlots& slots, std::vector<Step>& steps, std::uint64_t x, std::uint64_t y,
                            std::span<const std::uint32_t> open) {
    // Slot x is emptied before y is checked, so x == y throws too.
    if (x >= slots.size() || !slots[x]) throw std::logic_error("a live slot");
    IndexList a = std::move(*slots[x]);
    slots[x].reset();
    if (y >= slots.size() || !slots[y]) throw std::logic_error("a live slot");
    IndexList b = std::move(*slots[y]);
    slots[y].reset();
    steps.emplace_back(x, y);
    slots.emplace_back(tn_pair_indices(a, b, open));
    return slots.size() - 1;
}

double tn_rng_uniform(std::uint64_t& state) {
    return (static_cast<double>(splitmix64_next(state) >> 11) + 0.5) * 0x1.0p-53;
}

std::uint64_t tn_rng_below(std::uint64_t& state, std::uint64_t m) { return splitmix64_next(state) % m; }

}  // namespace vop::tn
