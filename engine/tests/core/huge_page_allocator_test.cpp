#include "core/huge_page_allocator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace vop {
namespace {

// Grown one item at a time across the 1 MiB line and back through a copy, a list keeps every
// item as a plain vector does; a block past the line starts on a 2 MiB boundary.
TEST(HugePageAllocator, KeepsItemsAcrossGrowthAndStartsLargeBlocksOnTheGrid) {
    std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>> list;
    std::vector<std::uint64_t> plain;
    const std::size_t items = 3 * kHugeBlockBytes / sizeof(std::uint64_t) + 17;
    for (std::size_t i = 0; i < items; ++i) {
        const std::uint64_t v = i * 0x9e3779b97f4a7c15ull;
        list.push_back(v);
        plain.push_back(v);
        if (list.capacity() * sizeof(std::uint64_t) >= kHugeBlockBytes) {
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(list.data()) % (std::uintptr_t{2} << 20), 0u) << i;
        }
    }
    ASSERT_TRUE(std::equal(list.begin(), list.end(), plain.begin(), plain.end()));
    const auto copy = list;
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), plain.begin(), plain.end()));
    list.resize(10);
    list.shrink_to_fit();  // back on the general heap
    EXPECT_TRUE(std::equal(list.begin(), list.end(), plain.begin()));
}

TEST(HugePageAllocator, RefusesWhatNoMappingHolds) {
    HugePageAllocator<std::uint64_t> allocator;
    EXPECT_THROW((void)allocator.allocate(std::size_t(-1) / 4), std::bad_alloc);
    EXPECT_EQ(map_huge_block(std::size_t(-1) - 1), nullptr);
}

}  // namespace
}  // namespace vop
