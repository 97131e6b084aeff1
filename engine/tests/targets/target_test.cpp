/*
 * Pins down how a target is built and which ones are refused. Gates, pairs and qubits go through
 * make_target, mostly by way of a five-qubit helper, and the tests look either at the sorted
 * result or at the exact text of the error. Refused values are matched by accepted ones at the
 * same limits, so a bound that moves by one step shows up on one side or the other. One test hands
 * check_target an unsorted target directly, because make_target would have put it in order first.
 * The number check and the coupling lookup are also tested on their own.
 */
#include "targets/target.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vop::targets {
namespace {

// The duration stays empty; only the error can be chosen here.
TargetGate target_gate(std::string name, std::vector<std::uint16_t> qubits, std::optional<double> error = std::nullopt) {
    return TargetGate{std::move(name), std::move(qubits), error, std::nullopt};
}

std::vector<TargetQubit> plain_qubits(std::size_t n) { return std::vector<TargetQubit>(n); }

// By default qubits 0, 1 and 2 form a chain and 3 and 4 are coupled to nothing, so a two-qubit
// gate on (0, 2) is uncoupled. Passing other qubits also changes their number: the resonator cases
// use six.
Result<Target> five(std::vector<TargetGate> gates, std::vector<TargetPair> pairs = {{0, 1}, {1, 2}},
                    std::vector<TargetQubit> qubits = plain_qubits(5)) {
    return make_target("t", TargetSource{"test", std::nullopt}, {}, std::move(qubits), std::move(gates),
                       std::move(pairs));
}

TEST(MakeTarget, PairsAreTurnedSortedAndKeptOnce) {
    // (3, 1) is turned to (1, 3) and then equals the second pair, so three entries become two, and
    // (0, 1) moves to the front.
    auto t = five({}, {{3, 1}, {1, 3}, {0, 1}});
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->coupling, (std::vector<TargetPair>{{0, 1}, {1, 3}}));
}

TEST(MakeTarget, GatesAreSortedByNameThenQubits) {
    // Unlike coupled pairs, a gate's qubits are not turned: cz on [1, 0] stays a gate of its own,
    // sorted between [0, 1] and [1, 2].
    auto t = five({target_gate("cz", {1, 2}), target_gate("cz", {0, 1}), target_gate("cx", {0, 1}), target_gate("cz", {1, 0})});
    ASSERT_TRUE(t) << t.error();
    std::vector<std::pair<std::string, std::vector<std::uint16_t>>> order;
    for (const auto& g : t->gates) order.emplace_back(g.name, g.qubits);
    EXPECT_EQ(order, (std::vector<std::pair<std::string, std::vector<std::uint16_t>>>{
                         {"cx", {0, 1}}, {"cz", {0, 1}}, {"cz", {1, 0}}, {"cz", {1, 2}}}));
}

TEST(MakeTarget, PrefixesComeFirst) {
    // Listed in reverse of the expected order, so the sort has to move both rz gates ahead of rzz,
    // the longer name that starts with theirs.
    auto t = five({target_gate("rzz", {0, 1}), target_gate("rz", {1}), target_gate("rz", {0})});
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->gates[0].name, "rz");
    EXPECT_EQ(t->gates[0].qubits, std::vector<std::uint16_t>{0});
    EXPECT_EQ(t->gates[2].name, "rzz");
}

TEST(CheckTarget, Refusals) {
    // Six qubits, so that index 5 is a resonator next to five ordinary qubits.
    std::vector<TargetQubit> resonator5 = plain_qubits(6);
    resonator5[5].resonator = true;
    std::vector<TargetQubit> two_resonators = plain_qubits(5);
    two_resonators[3].resonator = two_resonators[4].resonator = true;
    std::vector<TargetQubit> bad_t1 = plain_qubits(5);
    bad_t1[3].t1_us = -2;
    std::vector<TargetQubit> nan_t1 = plain_qubits(5);
    nan_t1[0].t1_us = std::nan("");
    std::vector<TargetQubit> bad_readout = plain_qubits(5);
    // The first figure is within 0 to 1, so the message has to name the second, p10.
    bad_readout[3].readout = TargetReadout{0.1, 1.2};
    struct Case {
        const char* what;
        Result<Target> got;
        std::string message;
    };
    const std::string name201(201, 'n');
    std::vector<Case> cases;
    // A repeated pair is dropped silently, but a repeated gate is refused: two entries could carry
    // different calibrations.
    cases.push_back({"twice", five({target_gate("cz", {0, 1}), target_gate("cz", {0, 1})}),
                     "the gate cz on [0, 1] is listed twice, or out of order"});
    // 201 bytes is one past the limit; WhatPasses takes a name of 200.
    cases.push_back({"name 201", make_target(name201, {}, {}, plain_qubits(1), {}, {}), "a target's name is 1 to 200 bytes"});
    cases.push_back({"empty name", make_target("", {}, {}, plain_qubits(1), {}, {}), "a target's name is 1 to 200 bytes"});
    cases.push_back({"no qubits", make_target("t", {}, {}, {}, {}, {}), "a target has 1 to 2048 qubits, not 0"});
    cases.push_back({"2049 qubits", make_target("t", {}, {}, plain_qubits(2049), {}, {}),
                     "a target has 1 to 2048 qubits, not 2049"});
    // With five qubits the highest index is 4, so 5 is the first one out of range.
    cases.push_back({"pair out of range", five({}, {{0, 5}}),
                     "the coupled pair (0, 5) is not two of the target's 5 qubits, the lower first"});
    cases.push_back({"pair of one qubit", five({}, {{2, 2}}),
                     "the coupled pair (2, 2) is not two of the target's 5 qubits, the lower first"});
    // The pair is in range and in order, so only the resonator flags on 3 and 4 can refuse it.
    cases.push_back({"two resonators", five({}, {{3, 4}}, two_resonators), "the coupled pair (3, 4) is two resonators"});
    cases.push_back({"no qubits for a gate", five({target_gate("x", {})}),
                     "gate x on []: a gate acts on one qubit, or on two different ones, of the target's 5"});
    cases.push_back({"the same qubit twice", five({target_gate("x", {2, 2})}),
                     "gate x on [2, 2]: a gate acts on one qubit, or on two different ones, of the target's 5"});
    cases.push_back({"three qubits", five({target_gate("ccx", {0, 1, 2})}),
                     "gate ccx on [0, 1, 2]: a gate acts on one qubit, or on two different ones, of the target's 5"});
    cases.push_back({"qubit past the end", five({target_gate("x", {5})}),
                     "gate x on [5]: a gate acts on one qubit, or on two different ones, of the target's 5"});
    cases.push_back({"uncoupled", five({target_gate("cz", {0, 2})}), "gate cz on [0, 2]: the coupling does not connect that pair"});
    // Qubit 5 exists and is coupled to 0; what refuses the gate is that it acts on a resonator
    // alone.
    cases.push_back({"resonator one-qubit", five({target_gate("rz", {5})}, {{0, 5}}, resonator5),
                     "gate rz on [5]: a resonator takes no one-qubit gate"});
    // 0 and 1 are coupled, so the pair gets past the coupling rule and fails because neither end
    // is a resonator.
    cases.push_back({"move between qubits", five({target_gate("move", {0, 1})}),
                     "gate move on [0, 1]: a move is between a qubit and a resonator"});
    cases.push_back({"move on one qubit", five({target_gate("move", {0})}),
                     "gate move on [0]: a move is between a qubit and a resonator"});
    cases.push_back({"upper case", five({target_gate("CZ", {0, 1})}),
                     "gate CZ on [0, 1]: a gate's name is lower-case letters, digits and _"});
    cases.push_back({"hyphen", five({target_gate("c-z", {0, 1})}),
                     "gate c-z on [0, 1]: a gate's name is lower-case letters, digits and _"});
    cases.push_back({"41 bytes", five({target_gate(std::string(41, 'a'), {0})}),
                     "gate " + std::string(41, 'a') + " on [0]: a gate's name is lower-case letters, digits and _"});
    // One qubit is a valid count by itself. The entry fails because the other cz acts on two: a
    // gate name keeps one arity across the whole target.
    cases.push_back({"arity", five({target_gate("cz", {0, 1}), target_gate("cz", {3})}), "gate cz on [3]: cz acts on 2 qubits elsewhere"});
    cases.push_back({"gate error", five({target_gate("cz", {0, 1}, 1.5)}),
                     "gate cz on [0, 1] error is 1.5; it is a number from 0 to 1"});
    cases.push_back({"qubit t1", five({}, {}, bad_t1), "qubit 3 t1_us is -2; it is a positive time"});
    cases.push_back({"qubit NaN", five({}, {}, nan_t1), "qubit 0 t1_us is NaN; it is a positive time"});
    // A time of 0 would read as a qubit that never relaxes; T2 past 2·T1 as one no physics makes.
    const auto coherence = [](std::optional<double> t1, std::optional<double> t2) {
        std::vector<TargetQubit> qubits = plain_qubits(5);
        qubits[2].t1_us = t1;
        qubits[2].t2_us = t2;
        return five({}, {}, qubits);
    };
    cases.push_back({"t1 0", coherence(0.0, std::nullopt), "qubit 2 t1_us is 0; it is a positive time"});
    // -0.0 compares equal to 0 and is not below it, so a test for negative values alone would let
    // it through. The message keeps the sign.
    cases.push_back({"t1 -0", coherence(-0.0, 50.0), "qubit 2 t1_us is -0; it is a positive time"});
    cases.push_back({"t2 0", coherence(std::nullopt, 0.0), "qubit 2 t2_us is 0; it is a positive time"});
    // 0 is within 2·T1 = 200, so it is the rule of a positive time that refuses it.
    cases.push_back({"t2 0 with t1", coherence(100.0, 0.0), "qubit 2 t2_us is 0; it is a positive time"});
    cases.push_back({"t2 inf", coherence(100.0, std::numeric_limits<double>::infinity()),
                     "qubit 2 t2_us is inf; it is a positive time"});
    // 2 · 100 = 200, and 200.5 is just above; WhatPasses takes exactly 200.
    cases.push_back({"t2 past 2·t1", coherence(100.0, 200.5), "qubit 2: t2_us (200.5) is at most 2·t1_us (200)"});
    // The limit is 2 · 1e-300 = 2e-300, which must neither round to 0 nor print as a long row of
    // zeros.
    cases.push_back({"t2 far past a tiny t1", coherence(1e-300, 1.0),
                     "qubit 2: t2_us (1) is at most 2·t1_us (2e-300)"});
    cases.push_back({"a tiny t1 refused", coherence(1e-300, 62.62), "qubit 2: t2_us (62.62) is at most 2·t1_us (2e-300)"});
    // Doubling 1e300 still fits in a double, so the limit stays finite and the comparison holds.
    cases.push_back({"a huge t2", coherence(1e300, 4e300), "qubit 2: t2_us (4e300) is at most 2·t1_us (2e300)"});
    // Figures of this size are written out in full, while the 2e300 of the case above takes an
    // exponent.
    cases.push_back({"figures that stay plain", coherence(1e20, 4.5e20),
                     "qubit 2: t2_us (450000000000000000000) is at most 2·t1_us (200000000000000000000)"});
    cases.push_back({"readout", five({}, {}, bad_readout), "qubit 3 readout p10 is 1.2; it is a number from 0 to 1"});
    for (const Case& c : cases) {
        // Stops at the first target wrongly accepted, since there is no error to read from it. A
        // wrong message, in contrast, is reported and the loop goes on.
        ASSERT_FALSE(c.got) << c.what;
        EXPECT_EQ(c.got.error(), c.message) << c.what;
    }
}

TEST(CheckTarget, WhatPasses) {
    std::vector<TargetQubit> resonator5 = plain_qubits(6);
    resonator5[5].resonator = true;
    std::vector<TargetQubit> edges = plain_qubits(5);
    // A measuring time may be zero, of either sign, where T1 and T2 may not.
    edges[0].measure_ns = -0.0;
    edges[2].t1_us = 100;
    edges[2].t2_us = 200;  // exactly 2·T1: no pure dephasing
    // With only one of the two times known, the 2·T1 limit has nothing to compare, so a tiny T1
    // here and a huge T2 on qubit 4 both pass.
    edges[3].t1_us = 1e-300;
    edges[4].t2_us = 1e9;
    // Both ends of the range count as probabilities.
    edges[1].readout = TargetReadout{0, 1};
    EXPECT_TRUE(make_target(std::string(200, 'n'), {}, {}, plain_qubits(1), {}, {}));
    EXPECT_TRUE(make_target("t", {}, {}, plain_qubits(2048), {}, {}));
    EXPECT_TRUE(five({target_gate("cz", {0, 1}), target_gate("cz", {1, 0})}));
    // The move names the resonator first, [5, 1], and still matches the coupled pair (1, 5):
    // neither the coupling nor the move rule depends on the order of a gate's qubits.
    EXPECT_TRUE(five({target_gate("cz", {0, 5}), target_gate("move", {5, 1}), target_gate("x", {0})}, {{0, 5}, {1, 5}}, resonator5));
    EXPECT_TRUE(five({target_gate("cz", {0, 1}, 1.0), target_gate("x", {0}, 0.0)}, {{0, 1}}, edges));
    EXPECT_TRUE(five({target_gate(std::string(40, 'a'), {0})}));
}

TEST(CheckTarget, TheCouplingMustAlreadyBeSorted) {
    // Built as a plain aggregate, so the pairs keep the order written here.
    Target t{"t", {}, {}, plain_qubits(5), {}, {{1, 2}, {0, 1}}};
    auto checked = check_target(t);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), "the coupling is sorted, each pair once");
    // The same pairs pass through make_target, which sorts them before they are judged.
    EXPECT_TRUE(make_target("t", {}, {}, plain_qubits(5), {}, {{1, 2}, {0, 1}}));
}

TEST(CheckTargetNumber, PlainDecimalsAndBounds) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        // True limits the value to 0 to 1; false only asks for a finite number of 0 or more, so
        // 1e300 passes and infinity does not.
        bool probability;
        // Null means the value is accepted.
        const char* message;
    };
    // -1e-7 has to print as a plain decimal, not with an exponent. NaN compares false with any
    // bound, so a check written as "below 0 or above 1" would miss it.
    const Case cases[] = {
        {-1, false, "x is -1; it is a number 0 or more"},
        {1.5, true, "x is 1.5; it is a number from 0 to 1"},
        {1e-7, true, nullptr},
        {-1e-7, false, "x is -0.0000001; it is a number 0 or more"},
        {inf, false, "x is inf; it is a number 0 or more"},
        {-inf, true, "x is -inf; it is a number from 0 to 1"},
        {std::nan(""), true, "x is NaN; it is a number from 0 to 1"},
        {-0.0, true, nullptr},
        {1.0, true, nullptr},
        {1e300, false, nullptr},
    };
    for (const Case& c : cases) {
        auto got = check_target_number("x", c.value, c.probability);
        if (c.message == nullptr) {
            EXPECT_TRUE(got) << c.value;
        } else {
            ASSERT_FALSE(got) << c.value;
            EXPECT_EQ(got.error(), c.message);
        }
    }
}

TEST(CouplingContains, Bisection) {
    // The list has to be sorted, lower qubit first, for bisection to work.
    const std::vector<TargetPair> coupling = {{0, 1}, {0, 3}, {1, 2}, {2, 7}};
    EXPECT_TRUE(coupling_contains(coupling, 0, 3));
    EXPECT_TRUE(coupling_contains(coupling, 2, 7));
    // The pair is looked up as given and not turned, so callers put the lower qubit first.
    EXPECT_FALSE(coupling_contains(coupling, 3, 0));
    // (1, 3) would stand between (1, 2) and (2, 7), so the search ends on a neighbour and has to
    // compare it in full.
    EXPECT_FALSE(coupling_contains(coupling, 1, 3));
    EXPECT_FALSE(coupling_contains({}, 0, 1));
}

}  // namespace
}  // namespace vop::targets
