/*
 * Hashes each item into a leaf, then folds the leaves pairwise, level by level, until one hash
 * remains as the root. Root and path building share the same level helpers, so a path holds the
 * very hashes the root was folded from. Verification builds no levels: it climbs from one leaf
 * with the path alone, relying on the same pairing rule and on the depth that the item count
 * dictates.
 */
#include "receipt/merkle.hpp"

#include <string_view>

namespace vop {

namespace {

// Each tag is followed by the version byte 0x01.
constexpr std::string_view kLeafTag = "vel-qor:merkle-leaf";
// Differs from the leaf tag, so leaf and node inputs never coincide.
constexpr std::string_view kNodeTag = "vel-qor:merkle-node";

// The next level up; an odd level pairs its last hash with itself.
std::vector<Digest32> next_level(const std::vector<Digest32>& level) {
    std::vector<Digest32> up;
    up.reserve((level.size() + 1) / 2);
    for (std::size_t i = 0; i < level.size(); i += 2)
        up.push_back(merkle_node_hash(level[i], i + 1 < level.size() ? level[i + 1] : level[i]));
    return up;
}

std::vector<Digest32> leaf_level(std::span<const Digest32> items) {
    std::vector<Digest32> level;
    level.reserve(items.size());
    for (const Digest32& item : items) level.push_back(merkle_leaf_hash(item));
    return level;
}

}  // namespace

Digest32 merkle_leaf_hash(const Digest32& item) {
    Blake3 h;
    h.update(kLeafTag);
    h.update_byte(0x01);
    h.update(item);
    return h.finish();
}

Digest32 merkle_node_hash(const Digest32& left, const Digest32& right) {
    Blake3 h;
    h.update(kNodeTag);
    h.update_byte(0x01);
    h.update(left);
    h.update(right);
    return h.finish();
}

std::size_t merkle_depth(std::size_t count) {
    std::size_t depth = 0;
    // Rounds up without count + 1, which would wrap at the largest size_t. Five items go 5, 3, 2,
    // 1: depth 3.
    for (; count > 1; count = count / 2 + count % 2) ++depth;
    return depth;
}

Digest32 merkle_root(std::span<const Digest32> items) {
    if (items.empty()) return Digest32{};
    std::vector<Digest32> level = leaf_level(items);
    while (level.size() > 1) level = next_level(level);
    return level.front();
}

std::optional<std::vector<Digest32>> merkle_path(std::span<const Digest32> items, std::size_t index) {
    if (index >= items.size()) return std::nullopt;
    std::vector<Digest32> path;
    std::vector<Digest32> level = leaf_level(items);
    for (; level.size() > 1; index /= 2) {
        const std::size_t sibling = index % 2 ? index - 1 : index + 1;
        // A last hash without a neighbour is its own sibling, matching next_level. With three
        // items, index 2 looks for sibling 3 and records level[2] instead.
        path.push_back(sibling < level.size() ? level[sibling] : level[index]);
        level = next_level(level);
    }
    return path;
}

bool merkle_verify_path(const Digest32& item, std::size_t index, std::size_t count,
                        std::span<const Digest32> path, const Digest32& root) {
    if (index >= count) return false;
    // The count fixes the path length, so a shorter or longer path is refused before any hashing.
    if (path.size() != merkle_depth(count)) return false;
    Digest32 h = merkle_leaf_hash(item);
    for (const Digest32& sibling : path) {
        // An odd index is a right child, so its sibling goes on the left. Index 2 of 3 hashes (h,
        // sibling), then as index 1 hashes (sibling, h).
        h = index % 2 ? merkle_node_hash(sibling, h) : merkle_node_hash(h, sibling);
        index /= 2;
    }
    return h == root;
}

}  // namespace vop
