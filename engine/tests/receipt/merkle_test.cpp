/*
 * Checks the Merkle tree over 32-byte digests: leaf and node hashes, roots, depth, and paths that
 * are built and then verified. leaf and node rebuild the hashes from raw bytes, and small roots
 * and paths are composed from them by hand. Larger trees are checked by having each path lead back
 * to the root and fail once an item or a sibling changes.
 */
#include "receipt/merkle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vop::Digest32;

Digest32 item(std::uint8_t n) {
    Digest32 d{};
    d.fill(n);
    return d;
}

// The hashes written out byte by byte: a 19-character tag, the byte 0x01, the parts.
Digest32 tagged(const std::string& tag, const Digest32& a, const Digest32* b = nullptr) {
    // A leaf hashes 19 + 1 + 32 = 52 bytes and a node 84. The differing tags keep a leaf hash from
    // equalling a node hash over chosen bytes.
    std::string bytes = tag;
    bytes += '\x01';
    bytes.append(a.begin(), a.end());
    if (b) bytes.append(b->begin(), b->end());
    return vop::blake3(bytes);
}

Digest32 leaf(const Digest32& x) { return tagged("vel-qor:merkle-leaf", x); }
Digest32 node(const Digest32& l, const Digest32& r) { return tagged("vel-qor:merkle-node", l, &r); }

TEST(Merkle, HashesAndSmallRoots) {
    const Digest32 a = item(1), b = item(2), c = item(3);
    EXPECT_EQ(vop::merkle_leaf_hash(a), leaf(a));
    EXPECT_EQ(vop::merkle_node_hash(a, b), node(a, b));
    // No items give the all-zero digest, not the hash of an empty input.
    EXPECT_EQ(vop::merkle_root({}), Digest32{});
    EXPECT_EQ(vop::merkle_root(std::vector<Digest32>{a}), leaf(a));
    EXPECT_EQ(vop::merkle_root(std::vector<Digest32>{a, b}), node(leaf(a), leaf(b)));
    // With an odd count the last hash is paired with itself, so c's leaf appears twice.
    EXPECT_EQ(vop::merkle_root(std::vector<Digest32>{a, b, c}), node(node(leaf(a), leaf(b)), node(leaf(c), leaf(c))));
}

TEST(Merkle, Depth) {
    // Depth is the number of halvings, rounding up, until one node is left: 5, 3, 2, 1 takes three
    // steps.
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2},
                                                         {5, 3}, {8, 3}, {9, 4}, {1024, 10}, {1025, 11}};
    for (auto [n, depth] : cases) EXPECT_EQ(vop::merkle_depth(n), depth) << n;
}

TEST(Merkle, PathOfTheRepeatedLastItem) {
    const std::vector<Digest32> items = {item(1), item(2), item(3)};
    const Digest32 root = vop::merkle_root(items);
    // Siblings run from the leaf level upwards. Index 2 has no right neighbour, so its own leaf
    // hash stands in; one level up it is index 1, and its sibling is the left node.
    const std::vector<Digest32> path = {leaf(item(3)), node(leaf(item(1)), leaf(item(2)))};
    EXPECT_EQ(vop::merkle_path(items, 2), path);
    EXPECT_TRUE(vop::merkle_verify_path(item(3), 2, 3, path, root));
    EXPECT_FALSE(vop::merkle_verify_path(item(3), 2, 5, path, root));  // depth 3: too short
    EXPECT_FALSE(vop::merkle_verify_path(item(3), 3, 3, path, root));  // index not below n
    EXPECT_FALSE(vop::merkle_verify_path(item(4), 2, 3, path, root));
    EXPECT_FALSE(vop::merkle_path(items, 3));
}

TEST(Merkle, EveryPathOfEveryTreeSizeVerifies) {
    for (std::size_t n = 1; n <= 17; ++n) {
        std::vector<Digest32> items;
        // Each item gets its own fill byte, so no two are equal and a wrong item cannot verify by
        // chance.
        for (std::size_t i = 0; i < n; ++i) items.push_back(item(static_cast<std::uint8_t>(i + 10)));
        const Digest32 root = vop::merkle_root(items);
        for (std::size_t i = 0; i < n; ++i) {
            auto path = vop::merkle_path(items, i);
            ASSERT_TRUE(path);
            EXPECT_TRUE(vop::merkle_verify_path(items[i], i, n, *path, root)) << n << " " << i;
            // With n = 1 the next item is the same item and does verify, which the n > 1 term
            // allows for.
            EXPECT_FALSE(vop::merkle_verify_path(items[(i + 1) % n], i, n, *path, root) && n > 1);
            // The path is empty only for a single item; otherwise one bit of a middle sibling is
            // flipped.
            if (!path->empty()) {
                (*path)[path->size() / 2][0] ^= 1;
                EXPECT_FALSE(vop::merkle_verify_path(items[i], i, n, *path, root)) << n << " " << i;
            }
        }
    }
}

TEST(Merkle, NoItemsNoPath) {
    const Digest32 zero{};
    // The root given equals merkle_root of no items, yet index 0 is not below a count of 0, so
    // nothing can be proved.
    EXPECT_FALSE(vop::merkle_verify_path(item(1), 0, 0, {}, zero));
    EXPECT_FALSE(vop::merkle_path({}, 0));
}

}  // namespace
