// Declared capacity in JSON, the CPU reference member, and the host's checks of chain answers
// and of declared capacity.
#include <gtest/gtest.h>

#include "landscape/host/capacity_check.hpp"
#include "landscape/host/chain_check.hpp"
#include "landscape/member/member.hpp"
#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

using testing::state_of;

TEST(LandscapeCapacity, Json) {
    EXPECT_TRUE(capacity_json(DeclaredCapacity{}).is_null());
    DeclaredCapacity c;
    c.cells = 1024;
    c.at_zero.field = 64;
    c.at_zero.cost = 3;
    EXPECT_EQ(capacity_json(c).dump(), R"({"cells":1024,"at_zero":{"field":64,"cost":3}})");
    DeclaredCapacity chains;
    chains.chains_per_call = 7;
    EXPECT_EQ(capacity_json(chains).dump(), R"({"chains_per_call":7})");
    DeclaredCapacity wide;
    wide.sweeps = 18446744073709551615ull;
    wide.above_zero.field = -5;
    EXPECT_EQ(capacity_json(wide).dump(), R"({"above_zero":{"field":-5},"sweeps":18446744073709551615})");
}

LandscapeProblem chain3() {
    auto m = LandscapeModel::make(3);
    m.set_coupling(0, 1, 1);
    m.set_coupling(1, 2, -1);
    m.fields = {2, 0, -1};
    m.cost = 1;
    return LandscapeProblem::from_model(m);
}

TEST(LandscapeMember, CpuReference) {
    CpuReferenceMember member;
    EXPECT_EQ(member.key(), "cpu:reference");
    EXPECT_EQ(member.member_class(), "cpu");
    EXPECT_TRUE(member.description().starts_with("A classical emulator of the settling model"));
    EXPECT_FALSE(member.meter_reading());
    EXPECT_TRUE(member.capacity().declares_nothing());
    EXPECT_EQ(member.notes(), "");
    const auto problem = chain3();
    const auto settled = member.settle(problem, State(3, 0), 10);
    ASSERT_TRUE(settled.ok());
    EXPECT_EQ(*settled, settle_reference(problem, State(3, 0), 10));
    const std::vector<double> schedule{2.0, 1.0, 0.0};
    std::vector<ChainStart> chains{{state_of("+-0"), 5}, {state_of("000"), 6}};
    const auto answers = member.sample(problem, chains, schedule);
    ASSERT_TRUE(answers.ok());
    ASSERT_EQ(answers->size(), 2u);
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_EQ((*answers)[k], sample_reference(problem, chains[k].state, schedule, chains[k].seed));
    EXPECT_TRUE(member.sample(problem, {}, schedule)->empty());
}

TEST(LandscapeChainCheck, Refusals) {
    const auto problem = chain3();
    const std::vector<double> schedule{2.0, 0.0};
    const auto good = sample_reference(problem, state_of("0+0"), schedule, 3);
    EXPECT_FALSE(check_chain_answer(good, problem, schedule));
    struct Case {
        KernelAnswer answer;
        const char* message;
    };
    auto short_state = good;
    short_state.state.pop_back();
    auto bad_cell = good;
    bad_cell.state[1] = 2;
    auto sweeps = good;
    sweeps.sweeps = 5;
    auto draws = good;
    draws.draws = 0;
    auto two_cycle = good;
    two_cycle.ending = 1;
    auto ran_out = good;  // the state rests, yet the member says it ran out
    ran_out.ending = 2;
    ASSERT_EQ(good.ending, 0);
    for (const Case& c : std::vector<Case>{
             {short_state, "the member returned 2 cells for 3 variables"},
             {bad_cell, "the member returned a cell that is not −1, 0 or +1"},
             {sweeps, "the member ran 5 sweeps of a chain, and the job asks for 2"},
             {draws, "the member reported 8 accumulates and 0 draws, and that schedule is 8 and 3"},
             {two_cycle, "the member reported an ending its state does not have"},
             {ran_out, "the member reported an ending its state does not have"}})
        EXPECT_EQ(check_chain_answer(c.answer, problem, schedule).value_or("passed"), c.message);
    const std::vector<double> quench(3, 0.0);
    auto q = sample_reference(problem, state_of("000"), quench, 1);
    EXPECT_EQ(q.draws, 0u);
    EXPECT_FALSE(check_chain_answer(q, problem, quench));
}

TEST(LandscapeCapacityCheck, FirstLimitPassed) {
    // 3 cells, 4 entries, largest field 2, bound 2 + 1 = 3, cost 1; fields reach [-2, 3]: 6 entries
    const auto problem = chain3();
    const std::vector<double> hot{2.0, 1.0};
    const std::vector<double> mixed{2.0, 0.0};
    EXPECT_FALSE(check_capacity(DeclaredCapacity{}, problem, hot));
    struct Case {
        DeclaredCapacity capacity;
        std::vector<double> schedule;
        const char* sentence;  // nullptr: passes
    };
    DeclaredCapacity sweeps, cells, couplings, zero_field, zero_cost, hot_bound, both, table, span;
    sweeps.sweeps = 1;
    cells.cells = 2;
    couplings.couplings = 3;
    zero_field.at_zero.field = -1;
    zero_cost.at_zero.cost = 0;
    hot_bound.above_zero.field_bound = 2;
    both.above_zero.field = 1;
    both.above_zero.cost = 0;
    table.table_entries = 3;
    span.uncertain_span = 0;
    const std::string past = "past its declared capacity: ";
    const std::vector<Case> cases = {
        {sweeps, hot, "2 sweeps, and it holds 1"},
        {sweeps, {}, nullptr},
        {cells, {}, "3 cells, and it holds 2"},
        {couplings, hot, "4 couplings, and it holds 3"},
        {zero_field, {}, "a field of 2 at temperature 0, and it holds fields to ±1"},
        {zero_field, hot, nullptr},  // only positive temperatures: the at-zero group is skipped
        {zero_cost, mixed, "a cost of 1 at temperature 0, and it holds 0"},
        {hot_bound, mixed, "its field bound is 3 above temperature 0, and it holds 2"},
        {hot_bound, {}, nullptr},
        {both, hot, "a field of 2 above temperature 0, and it holds fields to ±1"},
        {table, hot, "a sweep's cut points are 6 entries, and it holds 3"},
        {span, {0.5}, "its uncertain fields at temperature 0.5 span 6, and it holds a span of 0"},
    };
    for (const Case& c : cases) {
        const auto sentence = check_capacity(c.capacity, problem, c.schedule);
        if (c.sentence) EXPECT_EQ(sentence.value_or("passed"), past + c.sentence);
        else EXPECT_FALSE(sentence) << *sentence;
    }
}

TEST(LandscapeCapacityCheck, FieldReachAndUncertainSpan) {
    // three cells reaching [-2, 2], [3, 5] and [10, 10]
    auto m = LandscapeModel::make(6);
    m.set_coupling(0, 1, 1);
    m.set_coupling(0, 2, 1);
    m.set_coupling(3, 4, 1);
    m.fields = {0, 20, 20, 4, 30, 10};
    const auto reach = field_reach(LandscapeProblem::from_model(m));
    ASSERT_GE(reach.ranges.size(), 2u);
    EXPECT_EQ(reach.ranges[0], (std::pair<std::int64_t, std::int64_t>{-2, 5}));
    EXPECT_EQ(reach.offsets[0], 2);  // field -2 of cell 0 is entry 0
    EXPECT_EQ(reach.offsets[3], 2);  // cell 3 shares the merged range
    auto small = LandscapeModel::make(3);
    small.set_coupling(0, 1, 1);
    small.set_coupling(1, 2, 1);
    small.fields = {0, 0, 0};
    small.cost = 1;
    const auto p = LandscapeProblem::from_model(small);  // reaches [-2, 2]
    EXPECT_EQ(uncertain_span(p, 0.000001), 3u);          // only +1 and -1 tie: 2·cost + 1
    small.cost = 0;
    EXPECT_EQ(uncertain_span(LandscapeProblem::from_model(small), 0.000001), 1u);
    small.cost = 5;
    EXPECT_EQ(uncertain_span(LandscapeProblem::from_model(small), 0.000001), 0u);
}

}  // namespace
}  // namespace vop::landscape
