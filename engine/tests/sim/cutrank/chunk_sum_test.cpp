/*
 * Checks a four-part sum over an index range that is split into chunks and may run on several
 * processors. The tests cover how a range is split, that the result does not depend on the
 * processor count, and that an exception in a chunk comes back as an error value.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "sim/cutrank/chunk_sum.hpp"

namespace vop {
namespace {

// Adding 1/(i + 1) rounds at nearly every step, so a different grouping of the additions would
// change the last bits.
ChunkSums harmonic(std::uint64_t start, std::uint64_t end) {
    ChunkSums s{0, 0, 0, 0};
    for (std::uint64_t i = start; i < end; ++i) {
        s[0] += 1.0 / static_cast<double>(i + 1);
        s[1] += static_cast<double>(i);
    }
    return s;
}

TEST(ChunkSum, Chunking) {
    EXPECT_EQ(cut_chunks(0).count, 1u);
    EXPECT_EQ(cut_chunks(0).size, 0u);
    // 256 chunks of one item would leave one over, so the size rounds up to 2.
    EXPECT_EQ(cut_chunks(257).count, 256u);
    EXPECT_EQ(cut_chunks(257).size, 2u);
    std::atomic<int> calls{0};
    auto none = cut_chunk_sum(0, [&](std::uint64_t, std::uint64_t) {
        ++calls;
        return ChunkSums{1, 1, 1, 1};
    });
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, (ChunkSums{0, 0, 0, 0}));
    EXPECT_EQ(calls, 0);
    // Chunks 129 .. 255 of 257 items are empty and never called.
    auto odd = cut_chunk_sum(257, [&](std::uint64_t start, std::uint64_t end) {
        ++calls;
        return ChunkSums{static_cast<double>(end - start), 0, 0, 0};
    });
    // 128 chunks of two items and one of a single item make 257 items in 129 calls.
    EXPECT_EQ((*odd)[0], 257.0);
    EXPECT_EQ(calls, 129);
}

TEST(ChunkSum, SameBitsOnAnyProcessorCount) {
    for (const std::uint64_t items : {32767u, 32768u, 1000003u}) {
        const ChunkSums serial = cut_chunk_sum(items, harmonic, 1).value();
        for (const std::uint64_t cpus : {2u, 3u, 8u}) EXPECT_EQ(cut_chunk_sum(items, harmonic, cpus).value(), serial);
    }
}

// Only the chunk that starts at 0 throws. One processor and four must give the same error.
TEST(ChunkSum, AFailingChunkEndsTheOperation) {
    const CutChunkFn throws = [](std::uint64_t start, std::uint64_t) -> ChunkSums {
        if (start == 0) throw std::runtime_error("injected");
        return ChunkSums{0, 0, 0, 0};
    };
    for (const std::uint64_t cpus : {1u, 4u}) {
        auto r = cut_chunk_sum(100000, throws, cpus);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "a scoped thread panicked");
    }
}

}  // namespace
}  // namespace vop
