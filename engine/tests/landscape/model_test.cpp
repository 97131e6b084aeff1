// The landscape model and the exact energy of a state, against the energy written plainly as
// its sum over pairs.
#include <gtest/gtest.h>

#include <random>

#include "landscape/program/model.hpp"
#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

using testing::state_of;

// E(s) = -sum_{i<j} J s_i s_j - sum h_i s_i + c sum |s_i|, as the textbook writes it.
std::int64_t plain_energy(const LandscapeModel& m, const State& s) {
    std::int64_t e = 0;
    for (std::uint64_t i = 0; i < m.variables; ++i) {
        for (std::uint64_t j = i + 1; j < m.variables; ++j) e -= m.coupling(i, j) * s[i] * s[j];
        e -= m.fields[i] * s[i];
        e += m.cost * (s[i] != 0);
    }
    return e;
}

TEST(LandscapeModel, EnergiesOfSmallModels) {
    auto pair = LandscapeModel::make(2);
    pair.set_coupling(0, 1, 1);
    struct Case {
        std::int64_t cost;
        const char* state;
        std::int64_t energy;
    };
    for (const Case& c : std::vector<Case>{{0, "++", -1}, {0, "--", -1}, {0, "+-", 1}, {0, "-+", 1},
                                           {0, "+0", 0}, {0, "0-", 0}, {0, "00", 0},
                                           {1, "++", 1}, {1, "+0", 1}, {1, "00", 0}}) {
        pair.cost = c.cost;
        EXPECT_EQ(energy_of_state(pair, state_of(c.state)), c.energy) << c.state << " cost " << c.cost;
    }
    auto single = LandscapeModel::make(1);
    single.fields[0] = 3;
    single.cost = 1;
    EXPECT_EQ(energy_of_state(single, state_of("+")), -2);
    EXPECT_EQ(energy_of_state(single, state_of("-")), 4);
    EXPECT_EQ(energy_of_state(single, state_of("0")), 0);
}

TEST(LandscapeModel, LargestModelGivesExactEnergies) {
    const std::int64_t big = std::int64_t{1} << 40;
    auto m = LandscapeModel::make(4096);
    for (auto& h : m.fields) h = big;
    m.cost = big;
    EXPECT_EQ(energy_of_state(m, State(4096, 1)), 0);
    EXPECT_EQ(energy_of_state(m, State(4096, -1)), 2 * 4096 * big);
    EXPECT_EQ(energy_of_state(m, State(4096, 0)), 0);
}

TEST(LandscapeModel, RandomModelsAgreeWithThePlainSum) {
    std::mt19937_64 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        const std::uint64_t n = 1 + rng() % 12;
        auto m = LandscapeModel::make(n);
        for (std::uint64_t i = 0; i < n; ++i)
            for (std::uint64_t j = i + 1; j < n; ++j) m.set_coupling(i, j, static_cast<std::int8_t>(rng() % 3) - 1);
        for (auto& h : m.fields) h = static_cast<std::int64_t>(rng() % 11) - 5;
        m.cost = static_cast<std::int64_t>(rng() % 4);
        State s(n);
        for (auto& cell : s) cell = static_cast<std::int8_t>(rng() % 3) - 1;
        ASSERT_EQ(energy_of_state(m, s), plain_energy(m, s));
        EXPECT_EQ(energy_of_state(m, State(n, 0)), 0);
    }
}

TEST(LandscapeModel, MaxDegree) {
    EXPECT_EQ(LandscapeModel::make(3).max_degree(), 1u);
    EXPECT_EQ(LandscapeModel::make(0).max_degree(), 1u);
    auto chain = LandscapeModel::make(3);
    chain.set_coupling(0, 1, 1);
    chain.set_coupling(1, 2, -1);
    EXPECT_EQ(chain.max_degree(), 2u);
    EXPECT_EQ(chain.coupling(2, 1), -1);
}

TEST(LandscapeModel, ErrorTextNamesTheLine) {
    EXPECT_EQ(program_error_text({4, "A statement comes after the run line, which must be last."}),
              "Line 4: A statement comes after the run line, which must be last.");
    EXPECT_EQ(program_error_text({std::nullopt, "x"}), "x");
}

}  // namespace
}  // namespace vop::landscape
