/*
 * Checks how coupling pairs, resonators and moves become a device map. Adjacency keeps the
 * physical couplings, while reach lists which qubits can meet, directly or through a resonator.
 * Malformed input is refused with a message naming the offending pair, place or move.
 */
#include "targets/native/device_map.hpp"

#include <gtest/gtest.h>

namespace vop::targets {
namespace {

using Lists = std::vector<std::vector<std::uint16_t>>;

TEST(DeviceMap, CouplingMapSortsAndMergesPairs) {
    auto map = coupling_map(3, {{0, 1}, {1, 0}, {1, 2}});
    ASSERT_TRUE(map);
    EXPECT_EQ(map->adjacency, (Lists{{1}, {0, 2}, {1}}));
    // Without resonators, being coupled and being able to meet are the same thing.
    EXPECT_EQ(map->reach, map->adjacency);
    EXPECT_TRUE(map->resonators.empty());
}

TEST(DeviceMap, Refusals) {
    const std::pair<NativeResult<DeviceMap>, std::string> cases[] = {
        {coupling_map(3, {{2, 2}}), "coupling map: pair (2, 2) on 3 qubits"},
        {coupling_map(3, {{0, 1}, {3, 1}}), "coupling map: pair (3, 1) on 3 qubits"},
        {resonator_map(3, {{1, 5}}, {0}, {}), "coupling map: pair (1, 5) on 3 qubits"},
        {resonator_map(5, {{0, 1}}, {5}, {}), "coupling map: resonator 5 on 5 places"},
        {resonator_map(4, {{0, 3}, {2, 3}}, {2, 3}, {}), "coupling map: pair (2, 3) joins two resonators"},
        {resonator_map(4, {{0, 3}, {1, 3}, {2, 3}}, {3}, {{3, 3}}), "coupling map: move (3, 3): 3 is not a qubit of the map"},
        {resonator_map(4, {{0, 3}, {1, 3}, {2, 3}}, {3}, {{0, 1}}), "coupling map: move (0, 1): 1 is not a resonator"},
        {resonator_map(4, {{0, 3}}, {3}, {{7, 3}}), "coupling map: move (7, 3): 7 is not a qubit of the map"},
    };
    for (const auto& [map, text] : cases) {
        ASSERT_FALSE(map) << text;
        EXPECT_EQ(map.error().display(), text);
    }
}

TEST(DeviceMap, ResonatorReach) {
    auto map = resonator_map(4, {{0, 3}, {1, 3}, {2, 3}}, {3, 3}, {{0, 3}});
    ASSERT_TRUE(map);
    // Two qubits meet through a resonator if at least one can move into it. Only 0 moves, so 0
    // meets 1 and 2, but 1 and 2 do not meet. The resonator's own list is empty.
    EXPECT_EQ(map->reach, (Lists{{1, 2}, {0}, {0}, {}}));
    EXPECT_EQ(map->adjacency, (Lists{{3}, {3}, {3}, {0, 1, 2}}));
    ASSERT_EQ(map->resonators.size(), 1u);  // listed twice, counted once
    EXPECT_EQ(map->resonators[0], (ResonatorEntry{3, {0}}));
    EXPECT_TRUE(map->is_resonator(3));
    EXPECT_FALSE(map->is_resonator(0));
}

TEST(DeviceMap, MoversMeetEachOtherThroughTheirResonator) {
    // 0 and 1 move into 5; 2 is coupled to 5 and to 0 directly.
    auto map = resonator_map(6, {{0, 5}, {1, 5}, {2, 5}, {0, 2}, {3, 4}}, {5}, {{1, 5}, {0, 5}, {0, 5}});
    ASSERT_TRUE(map);
    // The moves were given as 1, 0, 0; movers come out sorted and without repeats.
    EXPECT_EQ(map->resonators[0].movers, (std::vector<std::uint16_t>{0, 1}));
    // Qubits 0 and 2 meet both directly and through 5, yet are listed once.
    EXPECT_EQ(map->reach, (Lists{{1, 2}, {0, 2}, {0, 1}, {4}, {3}, {}}));
}

}  // namespace
}  // namespace vop::targets
