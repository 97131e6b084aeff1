/*
 * Places small circuits on made-up targets and checks which layout wins, the reason given for it
 * and the document written from it. What a target states decides the path: without errors the
 * compiler's own layout is taken outright, and with them candidates are compared by expected
 * success. place_on_target also checks the placed circuit against the program, unless asked to
 * leave that for later, when check_placement does it. The measured qubits are passed apart from
 * the circuit, because readout errors weigh on them.
 */
#include "targets/placement.hpp"

#include <gtest/gtest.h>

#include "native/native_support.hpp"
#include "target_support.hpp"
#include "targets/native/compile.hpp"

namespace vop::targets {
namespace {

using test::calibrated;
using test::circuit;
using test::op;
using TargetsPlacementG = CompactGate;

// Qubit 0 is put in superposition and controls an X on qubit 1, so a placement needs one coupled
// pair.
const CompactCircuit bell = circuit(2, {op(TargetsPlacementG::H, 0), op(TargetsPlacementG::X, 1, {0})});
const std::vector<std::uint32_t> both = {0, 1};

TEST(Placement, ATargetWithoutErrorsTakesTheCompilersOwnLayout) {
    // Errors of zero and a gate duration are given here, and neither counts as stating errors.
    test::Calibration none;
    none.one_error = 0.0;
    none.two_ns = 300.0;
    none.readout = TargetReadout{0.0, 0.0};
    const Target target = calibrated(5, test::line_pairs(5), none);
    EXPECT_FALSE(target_states_errors(target));
    auto placed = place_on_target(bell, both, target);
    ASSERT_TRUE(placed) << placed.error();
    // Nothing is compared, so the layout chosen and the one with the fewest swaps are the same,
    // and so are their success values.
    EXPECT_EQ(placed->layouts_compared, 1u);
    EXPECT_EQ(placed->chosen, "the target states no errors: the compiler's own layout, the fewest swaps");
    EXPECT_EQ(placed->circuit.layout, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(placed->fewest_swaps_layout, placed->circuit.layout);
    EXPECT_EQ(placed->log_success, placed->fewest_swaps_log_success);
    // One T1, of any value, states errors.
    Target timed = target;
    // Even a T1 of zero counts, because what matters is that a value is present and not how large
    // it is.
    timed.qubits[3].t1_us = 0.0;
    EXPECT_TRUE(target_states_errors(timed));
    auto compared = place_on_target(bell, both, timed);
    ASSERT_TRUE(compared) << compared.error();
    EXPECT_GT(compared->layouts_compared, 1u);
}

// With equal errors along the line no candidate is strictly better, and a tie goes to the
// compiler's own layout.
TEST(Placement, EqualCandidatesKeepTheCompilersOwn) {
    test::Calibration even;
    even.one_error = 0.001;
    even.two_error = 0.01;
    const Target target = calibrated(4, test::line_pairs(4), even);
    auto placed = place_on_target(bell, both, target);
    ASSERT_TRUE(placed) << placed.error();
    // Cuts off everything before " layouts", so the number of candidates is not fixed by this
    // test.
    EXPECT_EQ(placed->chosen.substr(placed->chosen.find(" layouts")),
              " layouts and their routes, none more likely to succeed than the compiler's own, the fewest swaps");
    const auto doc = write_placement(*placed);
    EXPECT_EQ(doc["expected_success"], doc["fewest_swaps"]["expected_success"]);
}

// A line 0-1-2 whose pair (1, 2) always fails, the readout of place `poor` poor.
Target cut_line(std::uint16_t poor) {
    // Only the place `poor` has a readout stated. Both variants share their name, gates and
    // couplings, so a difference in the result can come from nothing but the readout.
    std::vector<TargetQubit> qubits(3);
    qubits[poor].readout = TargetReadout{0.2, 0.2};
    // An error of 1.0 leaves the pair coupled, so regions may still grow across it, but a circuit
    // using it has no chance of success.
    std::vector<TargetGate> gates = {{"cz", {0, 1}, 0.01, std::nullopt}, {"cz", {1, 2}, 1.0, std::nullopt}};
    for (std::uint16_t q = 0; q < 3; ++q) {
        gates.push_back({"rz", {q}, 0.0, 0.0});
        gates.push_back({"sx", {q}, 0.001, std::nullopt});
        gates.push_back({"x", {q}, 0.001, std::nullopt});
    }
    auto target = make_target("cut", {"test", std::nullopt}, {}, qubits, gates, test::line_pairs(3));
    return target ? *target : Target{};
}

TEST(Placement, PicksTheLikeliestLayoutAndCountsEveryDistinctOne) {
    // A line 0-1-2 whose pair (1, 2) always fails: start 2's greedy region runs out and is
    // dropped, its breadth-first region [2, 1] is kept and then skipped as unusable.
    const Target target = cut_line(1);
    // cut_line returns an empty target when it cannot be made, and this stops the test before such
    // a target is placed on.
    ASSERT_EQ(target.qubits.size(), 3u);
    // Qubit 1 is the control and the only one measured, so the two ways round on places 0 and 1
    // use the same pair but differ in readout.
    const CompactCircuit one_measured = circuit(2, {op(TargetsPlacementG::H, 1), op(TargetsPlacementG::X, 0, {1})});
    const std::vector<std::uint32_t> second = {1};
    auto placed = place_on_target(one_measured, second, target);
    ASSERT_TRUE(placed) << placed.error();
    // Regions [0, 1], [1, 0] and [2, 1], each its own layout by interaction: 3 + 1.
    EXPECT_EQ(placed->layouts_compared, 4u);
    // The measured qubit 1 does better off place 1's poor readout.
    EXPECT_EQ(placed->circuit.layout, (std::vector<std::uint16_t>{1, 0}));
    // The compiler's own layout puts the measured qubit on place 1, the poor one. It is still
    // reported beside the winner, so that the gain can be seen.
    EXPECT_EQ(placed->fewest_swaps_layout, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_TRUE(placed->chosen.starts_with("noise-aware: of 4 layouts and their routes, the highest expected success ("))
        << placed->chosen;
    EXPECT_GT(placed->log_success, placed->fewest_swaps_log_success);
}

TEST(Placement, RefusalsInTheirOwnWords) {
    test::Calibration some;
    some.two_error = 0.01;
    // Two separate pairs of coupled places: four places in all, but no more than two that are
    // connected.
    auto parts = make_target("parts", {"test", std::nullopt}, {}, std::vector<TargetQubit>(4),
                             {{"cz", {0, 1}, 0.01, std::nullopt}, {"cz", {2, 3}, 0.01, std::nullopt},
                              {"sx", {0}, std::nullopt, std::nullopt}, {"x", {0}, std::nullopt, std::nullopt}},
                             {{0, 1}, {2, 3}});
    ASSERT_TRUE(parts);
    // The circuit has no gates, yet its three declared qubits still have to fit in one connected
    // part.
    auto few = place_on_target(circuit(3, {}), {}, *parts);
    ASSERT_FALSE(few);
    EXPECT_EQ(few.error(), "the program needs 3 connected qubits; the target's largest connected part has 2");
    // A target with cz and no one-qubit gate offers no usable gate set.
    auto cost = make_target("ions", {"test", std::nullopt}, {}, std::vector<TargetQubit>(2), {{"cz", {0, 1}, 0.0, 0.0}},
                            {{0, 1}});
    ASSERT_TRUE(cost);
    auto refused = place_on_target(bell, both, *cost);
    ASSERT_FALSE(refused);
    // The refusal has to be the one target_gate_set gives, passed on without a word added.
    EXPECT_EQ(refused.error(), target_gate_set(*cost).error());
}

TEST(Placement, AFailedCheckCarriesThePrefixOnlyWhenTheTargetStatesErrors) {
    // 27 qubits touch 27 places, one more than the check simulates.
    const CompactCircuit wide = circuit(27, {op(TargetsPlacementG::H, 0)});
    test::Calibration clean;
    clean.two_error = 0.0;
    const Target quiet = calibrated(27, test::line_pairs(27), clean);
    auto plain = place_on_target(wide, {}, quiet);
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error(), "the program touches 27 qubits; at most 26 are simulated");
    Target timed = quiet;
    // A single T1 makes this target state errors, which is the one difference between the two, and
    // that alone brings in the prefix.
    timed.qubits[0].t1_us = 100.0;
    auto prefixed = place_on_target(wide, {}, timed);
    ASSERT_FALSE(prefixed);
    EXPECT_EQ(prefixed.error(),
              "the program placed on the target failed its check against the circuit: the program touches 27 qubits; "
              "at most 26 are simulated");
    // The check left for later answers the same failure, and the placement is the one checked.
    for (const Target* target : {&quiet, static_cast<const Target*>(&timed)}) {
        // Left for later, placing succeeds even though the circuit is too wide to check. The
        // failure comes out in check_placement, which needs the same circuit and target again.
        auto later = place_on_target(wide, {}, *target, PlacementCheck::later);
        ASSERT_TRUE(later);
        auto checked = check_placement(*later, wide, *target);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), target == &quiet ? plain.error() : prefixed.error());
    }
}

TEST(Placement, ALargeDeviceGrowsFromAtMost256Starts) {
    test::Calibration c;
    c.one_error = 0.001;
    c.two_error = 0.01;
    Target line = calibrated(300, test::line_pairs(300), c);
    // The first places are the worst; none of them is a start.
    for (TargetGate& g : line.gates) {
        // Spoils places 0 to 43, which leaves 300 - 44 = 256 good ones, exactly as many as the
        // limit on starts.
        if (g.qubits.size() == 1 && g.qubits[0] < 44 && g.name == "sx") g.error = 0.2;
    }
    const std::vector<std::uint32_t> one = {0};
    auto placed = place_on_target(circuit(1, {op(TargetsPlacementG::H, 0)}), one, line);
    ASSERT_TRUE(placed) << placed.error();
    // The 256 starts and the compiler's own layout, which sits on place 0 and so is not among
    // them.
    EXPECT_EQ(placed->layouts_compared, 257u);
    EXPECT_EQ(placed->fewest_swaps_layout, (std::vector<std::uint16_t>{0}));
    // A spoiled place must not win, whichever of the good ones does.
    EXPECT_GE(placed->circuit.layout[0], 44);
}

TEST(Placement, ResonatorTargetsCountTheirMoves) {
    std::vector<TargetQubit> qubits(4);
    // Place 3 is the resonator. All three qubits have a cz with it, but only 0 and 1 have a move,
    // so place 2 can interact with it and not enter it.
    qubits[3].resonator = true;
    std::vector<TargetGate> gates = {{"cz", {0, 3}, 0.01, 40.0}, {"cz", {1, 3}, 0.01, 40.0}, {"cz", {2, 3}, 0.01, 40.0},
                                     {"move", {0, 3}, 0.005, 20.0}, {"move", {1, 3}, 0.005, 20.0}};
    for (std::uint16_t q = 0; q < 3; ++q) gates.push_back({"prx", {q}, 0.001, 30.0});
    auto target = make_target("star", {"test", std::nullopt}, {}, qubits, gates, {{0, 3}, {1, 3}, {2, 3}});
    ASSERT_TRUE(target) << target.error();
    auto map = target_device_map(*target);
    ASSERT_TRUE(map);
    // The entry is made from the target's gates: the resonator's place, then the places that have
    // a move into it.
    EXPECT_EQ(map->resonators, (std::vector<ResonatorEntry>{{3, {0, 1}}}));
    auto placed = place_on_target(bell, both, *target);
    ASSERT_TRUE(placed) << placed.error();
    const auto doc = write_placement(*placed);
    std::uint64_t moves = 0, pairs = 0;
    // Counts again from the gates themselves, so the numbers in the document are held against the
    // circuit and not against another summary.
    for (const NativeGate& g : placed->circuit.gates) {
        moves += g.kind == NativeGateKind::Move;
        pairs += native_gate_is_pair(g.kind);
    }
    EXPECT_EQ(doc["moves"], moves);
    // The circuit has one two-qubit gate, which takes one move into the resonator and one back.
    EXPECT_EQ(moves, 2u);
    EXPECT_EQ(doc["two_qubit_gates"], pairs);
    EXPECT_EQ(doc["basis"], "prxcz");
}

TEST(Placement, TheDocument) {
    test::Calibration c;
    c.one_error = 0.001;
    c.two_error = 0.02;
    const Target target = calibrated(3, test::line_pairs(3), c);
    auto placed = place_on_target(bell, both, target);
    ASSERT_TRUE(placed);
    const auto doc = write_placement(*placed);
    std::vector<std::string> members;
    for (const auto& [key, value] : doc.items()) members.push_back(key);
    // Compared as a list, so the order of the members is fixed as well as their names.
    EXPECT_EQ(members, (std::vector<std::string>{"basis", "exact", "layout", "final_layout", "swaps", "native_gates",
                                                 "two_qubit_gates", "expected_success", "fewest_swaps",
                                                 "layouts_compared", "chosen", "expected_success_is", "checked",
                                                 "notes"}));
    // The member for moves is absent on a target without a resonator, instead of being written as
    // zero.
    EXPECT_FALSE(doc.contains("moves"));
    EXPECT_EQ(doc["exact"], true);
    EXPECT_EQ(doc["native_gates"], placed->circuit.gates.size());
    std::vector<std::string> fewest;
    for (const auto& [key, value] : doc["fewest_swaps"].items()) fewest.push_back(key);
    EXPECT_EQ(fewest, (std::vector<std::string>{"layout", "swaps", "expected_success"}));
    Placement infinite = *placed;
    // JSON has no way to write a number that is not finite, so such a success has to come out as
    // null.
    infinite.log_success = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(write_placement(infinite)["expected_success"].is_null());
}

TEST(Placement, InteractionOrder) {
    // Qubit 2 meets 0 twice and 3 once; 1 is alone.
    const CompactCircuit c = circuit(4, {op(TargetsPlacementG::X, 0, {2}), op(TargetsPlacementG::Z, 2, {0}), op(TargetsPlacementG::X, 3, {2})});
    // Counting meetings, qubit 2 has three, 0 has two, 3 has one and 1 has none, and the order
    // runs downward. A qubit that meets no other is still listed, at the end.
    EXPECT_EQ(interaction_order(c), (std::vector<std::uint32_t>{2, 0, 3, 1}));
    EXPECT_EQ(interaction_order(circuit(1, {})), (std::vector<std::uint32_t>{0}));
    // A Toffoli counts every pair of its qubits.
    EXPECT_EQ(interaction_order(circuit(3, {op(TargetsPlacementG::X, 0, {1, 2})})), (std::vector<std::uint32_t>{0, 1, 2}));
}

// Placement keeps what it reads of the target last placed on: a different target, a different
// circuit size, and a return to the first must each answer as if placed afresh.
TEST(Placement, TargetsInTurnAnswerAsAlone) {
    // The two targets differ only in which place reads out poorly, so anything kept from one and
    // used for the other would show in the layout.
    const Target poor_1 = cut_line(1), poor_0 = cut_line(0);
    const CompactCircuit two = circuit(2, {op(TargetsPlacementG::H, 1), op(TargetsPlacementG::X, 0, {1})});
    const CompactCircuit one = circuit(1, {op(TargetsPlacementG::H, 0)});
    const std::vector<std::uint32_t> second = {1}, first = {0};
    // The cases hold pointers to the targets, circuits and lists above, which outlive them.
    struct Case {
        const Target* target;
        const CompactCircuit* circuit;
        const std::vector<std::uint32_t>* measured;
        std::vector<std::uint16_t> layout;
    };
    // The measured qubit keeps off the place with the poor readout; alone, on place 0 or 2.
    const std::vector<Case> cases = {
        {&poor_1, &two, &second, {1, 0}}, {&poor_0, &two, &second, {0, 1}}, {&poor_1, &one, &first, {0}},
        {&poor_0, &one, &first, {1}},     {&poor_1, &two, &second, {1, 0}}, {&poor_1, &one, &first, {0}},
        {&poor_0, &two, &second, {0, 1}}, {&poor_0, &one, &first, {1}},   {&poor_1, &one, &first, {0}},
        {&poor_1, &two, &second, {1, 0}},
    };
    // The order of the cases is the test: from one to the next the target changes, the circuit
    // size changes, or both do, and all four combinations come back after others have run.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto placed = place_on_target(*cases[i].circuit, *cases[i].measured, *cases[i].target);
        ASSERT_TRUE(placed) << i << ": " << placed.error();
        // Place 0 for the single qubit on `poor_1` is a tie with place 2, so that row also holds
        // the choice between equals steady.
        EXPECT_EQ(placed->circuit.layout, cases[i].layout) << i;
    }
}

}  // namespace
}  // namespace vop::targets
