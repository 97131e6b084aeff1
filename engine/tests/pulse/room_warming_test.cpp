// Warming the reader's room ahead of its writes: every byte stays as the writer left it while
// the helper runs beside it, regions of any size or alignment are taken or skipped safely, and
// the helper is joined however the warmer ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/page_warmer.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vop {
namespace {

std::uint8_t pattern(std::size_t i) { return static_cast<std::uint8_t>(i * 131 + (i >> 12)); }

TEST(PulseRoomWarming, KeepsEveryByteTheWriterWrites) {
    // Written from the front while the helper warms the whole region, as the reader does.
    constexpr std::size_t bytes = std::size_t{24} << 20;
    auto room = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
    constexpr std::size_t before = 4096 + 17;  // written before warming starts
    for (std::size_t i = 0; i < before; ++i) room[i] = pattern(i);
    {
        PageWarmer warmer;
        warmer.add(room.get(), bytes);
        for (std::size_t i = before; i < bytes; ++i) room[i] = pattern(i);
        warmer.finish();
    }
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < bytes; ++i) wrong += room[i] != pattern(i);
    EXPECT_EQ(wrong, 0u);
}

TEST(PulseRoomWarming, TakesOrSkipsRegionsOfEverySizeAndAlignment) {
    std::vector<std::uint8_t> room((std::size_t{3} << 20) + 5, 7);
    struct Case {
        std::size_t offset;
        std::size_t bytes;
    };
    const std::vector<Case> cases = {
        {0, 0},           // empty
        {1, 100},         // too small to be worth a thread
        {3, 1 << 18},     // just worth it, start unaligned
        {4095, 4097},     // less than a whole page after aligning
        {5, (std::size_t{3} << 20)},  // several steps, both ends unaligned
    };
    for (const Case& c : cases) {
        PageWarmer warmer;
        warmer.add(room.data() + c.offset, c.bytes);
        warmer.add(room.data() + c.offset, c.bytes);  // the same region twice
    }
    PageWarmer warmer;
    warmer.add(nullptr, 0);
    warmer.finish();
    warmer.finish();                           // twice
    warmer.add(room.data(), room.size());      // after finishing: not warmed, no thread
    for (std::uint8_t b : room) ASSERT_EQ(b, 7);
}

#if defined(__linux__)
TEST(PulseRoomWarming, ARegionUnmappedMeanwhileEndsTheWarmingQuietly) {
    constexpr std::size_t bytes = std::size_t{16} << 20;
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    PageWarmer warmer;
    warmer.add(mapped, bytes);
    ASSERT_EQ(munmap(mapped, bytes), 0);
    warmer.finish();
}
#endif

}  // namespace
}  // namespace vop
