// Merkle trees over 32-byte digests: one root binds many items, and a path of sibling hashes
// proves that one item is among them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "receipt/digest.hpp"

namespace vop {

Digest32 merkle_leaf_hash(const Digest32& item);
Digest32 merkle_node_hash(const Digest32& left, const Digest32& right);

// The root of the items; 32 zero bytes when there are none.
Digest32 merkle_root(std::span<const Digest32> items);
// How many halvings (rounding up) take count to 1: 0 for one item, 3 for five to eight.
std::size_t merkle_depth(std::size_t count);
// The sibling hashes from the leaves upwards for the item at index, or nothing when the index
// is out of range.
std::optional<std::vector<Digest32>> merkle_path(std::span<const Digest32> items, std::size_t index);
// Whether the path leads from the item at index, among count items, to the root.
bool merkle_verify_path(const Digest32& item, std::size_t index, std::size_t count,
                        std::span<const Digest32> path, const Digest32& root);

}  // namespace vop
