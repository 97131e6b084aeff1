/*
 * Checks how a device's listed gates are turned into a costing for the compiler. `with_gates`
 * builds a small target, `target_gate_set` picks a native basis for it and says which listed gate
 * stands for each compiler gate, and `target_gate_lookup` then uses those costs to read error and
 * duration for given qubits. The expected texts are spelt out in full, so rewording a note or a
 * refusal in the library means changing it here too. No state is shared between the tests beyond
 * constant strings.
 */
#include "targets/costing.hpp"

#include <gtest/gtest.h>

namespace vop::targets {
namespace {

// A target on `n` qubits listing the named gates: a name of a two-qubit kind on every coupled
// pair, any other on every qubit that is not a resonator.
Target with_gates(std::vector<std::string> one, std::vector<std::string> two, bool coupled, std::size_t n = 3,
                  std::vector<std::size_t> resonators = {}) {
    // Each index in `resonators` must be below `n`, since it is used unchecked just below.
    std::vector<TargetQubit> qubits(n);
    for (std::size_t r : resonators) qubits[r].resonator = true;
    std::vector<TargetPair> pairs;
    if (coupled) {
        // Qubits are coupled in a line, lower index first, so three qubits give (0, 1) and (1, 2).
        // Writing `a + 1u < n` instead of `a < n - 1` keeps the loop empty for `n` = 0, where the
        // subtraction would wrap.
        for (std::uint16_t a = 0; a + 1u < n; ++a) {
            if (!(qubits[a].resonator && qubits[a + 1].resonator)) pairs.emplace_back(a, a + 1);
        }
    }
    std::vector<TargetGate> gates;
    for (const auto& name : one) {
        for (std::uint16_t q = 0; q < n; ++q) {
            if (!qubits[q].resonator) gates.push_back({name, {q}, 0.001, 30.0});
        }
    }
    for (const auto& name : two) {
        for (const auto& [a, b] : pairs) {
            // A move needs a resonator at one end. With three qubits and resonator 2, cz lands on
            // (0, 1) and (1, 2) but move on (1, 2) alone.
            if (name == "move" && !(qubits[a].resonator || qubits[b].resonator)) continue;
            gates.push_back({name, {a, b}, 0.01, 300.0});
        }
    }
    auto t = make_target("t", {}, {}, qubits, gates, pairs);
    // ADD_FAILURE is used because the ASSERT macros return without a value and so cannot stand in
    // a function that returns a Target. The test goes on with an empty target, already marked as
    // failed.
    if (!t) ADD_FAILURE() << t.error();
    return t ? *t : Target{};
}

// Flattens each cost to "gate as listed gate", with "-" for a gate that has no counterpart, so a
// mismatch prints readable text. The order of `costs` is kept and is therefore part of what the
// tests check.
std::vector<std::string> cost_text(const GateCosting& c) {
    std::vector<std::string> out;
    for (const GateCost& g : c.costs) out.push_back(g.gate + " as " + g.costed_as.value_or("-"));
    return out;
}

const std::string z_note = "Z rotations are taken as changes of frame: no error and no time, as the target lists no rz";
const std::string resonator_note =
    "a cz between a qubit that moves into a computational resonator and a qubit coupled to it is move, cz on the "
    "resonator, move: costed as two moves and that cz";
// `pairs` names the substitutions alone. A gate costed as itself, or as nothing, is left out: for
// "rx alone" it is "sx as rx, x as rx", without rz or cz.
std::string approximation_note(const std::string& set, const std::string& pairs) {
    return "the target's gates do not hold one of the compiler's sets, so the program is compiled to " + set +
           " and each gate costed as the target's (" + pairs +
           "): the same up to one-qubit gates, which are not counted; a simulation of the device, not a program it "
           "runs as it is";
}

// Each case fixes the chosen basis, whether the target holds that set exactly, the cost of each
// compiler gate and the notes in order, the note on Z rotations coming before the one on
// approximation.
TEST(TargetGateSet, Choices) {
    struct Case {
        const char* what;
        Target target;
        NativeBasis basis;
        bool exact;
        std::vector<std::string> costs;
        std::vector<std::string> notes;
    };
    // Exactness is not a matter of equal names: r with rxx counts as exact although prx is costed
    // as r and xx as rxx, and its free rz brings no note. By contrast p for rz, or ms for zz,
    // makes the costing approximate. Without coupled pairs a missing two-qubit gate is accepted,
    // and cz is then costed as nothing.
    const std::vector<Case> cases = {
        {"the set itself", with_gates({"rz", "sx", "x"}, {"cz"}, true), NativeBasis::rzsxxcz, true,
         {"rz as rz", "sx as sx", "x as x", "cz as cz"}, {}},
        {"a resonator", with_gates({"prx"}, {"cz", "move"}, true, 3, {2}), NativeBasis::prxcz, true,
         {"prx as prx", "cz as cz", "move as move"}, {resonator_note}},
        {"sx x cx", with_gates({"sx", "x"}, {"cx"}, true), NativeBasis::rzsxxcz, false,
         {"rz as -", "sx as sx", "x as x", "cz as cx"}, {z_note, approximation_note("rz sx x cz", "cz as cx")}},
        {"rz sx uncoupled", with_gates({"rz", "sx"}, {}, false), NativeBasis::rzsxxcz, false,
         {"rz as rz", "sx as sx", "x as sx", "cz as -"}, {approximation_note("rz sx x cz", "x as sx")}},
        {"rx alone", with_gates({"rx"}, {}, false), NativeBasis::rzsxxcz, false,
         {"rz as -", "sx as rx", "x as rx", "cz as -"}, {z_note, approximation_note("rz sx x cz", "sx as rx, x as rx")}},
        {"r rxx", with_gates({"r"}, {"rxx"}, true), NativeBasis::prxrzxx, true, {"prx as r", "rz as -", "xx as rxx"}, {}},
        {"gpi gpi2 zz", with_gates({"gpi", "gpi2"}, {"zz"}, true), NativeBasis::gpizz, true,
         {"gpi as gpi", "gpi2 as gpi2", "zz as zz"}, {}},
        {"gpi gpi2 ms", with_gates({"gpi", "gpi2"}, {"ms"}, true), NativeBasis::gpizz, false,
         {"gpi as gpi", "gpi2 as gpi2", "zz as ms"}, {approximation_note("gpi gpi2 zz", "zz as ms")}},
        {"prx ecr", with_gates({"prx"}, {"ecr"}, true), NativeBasis::prxcz, false, {"prx as prx", "cz as ecr"},
         {approximation_note("prx cz", "cz as ecr")}},
        {"u3 cx", with_gates({"u3"}, {"cx"}, true), NativeBasis::rzsxxcz, false,
         {"rz as -", "sx as u3", "x as u3", "cz as cx"}, {z_note, approximation_note("rz sx x cz", "sx as u3, x as u3, cz as cx")}},
        {"p sx x cz", with_gates({"p", "sx", "x"}, {"cz"}, true), NativeBasis::rzsxxcz, false,
         {"rz as p", "sx as sx", "x as x", "cz as cz"}, {approximation_note("rz sx x cz", "rz as p")}},
    };
    for (const Case& c : cases) {
        auto got = target_gate_set(c.target);
        // ASSERT leaves the test at the first refused target, because the lines below read through
        // `got`, which must hold a value.
        ASSERT_TRUE(got) << c.what << ": " << got.error();
        EXPECT_EQ(native_basis_name(got->basis), native_basis_name(c.basis)) << c.what;
        EXPECT_EQ(got->exact, c.exact) << c.what;
        EXPECT_EQ(cost_text(*got), c.costs) << c.what;
        EXPECT_EQ(got->notes, c.notes) << c.what;
    }
}

// Targets that cannot be costed must give an error whose whole text matches, including the gate
// names in byte order: h with cz is reported as "(cz h)".
TEST(TargetGateSet, Refusals) {
    // xx appears in this list, yet two cases below hold it and still get this message. It is
    // costed next to r, as "r rxx" above shows with rxx, but not next to gpi and gpi2 or next to
    // rx.
    const std::string two = " hold no two-qubit gate the compiler can cost: cz, xx, or one equal to cz up to one-qubit "
                            "gates (cx, ecr, ms, zz, rzz)";
    const std::string one = " hold no one-qubit rotation the compiler can cost (sx, x, rx, prx, r, u, gpi, gpi2)";
    // These two differ in coupling alone and get different refusals: with coupled pairs the
    // missing two-qubit gate is reported, without them the missing one-qubit rotation.
    Target bare_coupled = with_gates({}, {}, true);
    Target bare = with_gates({}, {}, false);
    struct Case {
        const char* what;
        Target target;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"gpi gpi2 xx", with_gates({"gpi", "gpi2"}, {"xx"}, true), "the target's gates (gpi gpi2 xx)" + two},
        {"rx xx", with_gates({"rx"}, {"xx"}, true), "the target's gates (rx xx)" + two},
        {"no gates, coupled", bare_coupled, "the target's gates ()" + two},
        {"no gates", bare, "the target's gates ()" + one},
        {"only h", with_gates({"h"}, {"cz"}, true), "the target's gates (cz h)" + one},
        {"u2 alone", with_gates({"u2"}, {}, false), "the target lists no gate to cost the compiler's x as"},
        {"resonator in gpizz", with_gates({"gpi", "gpi2"}, {"zz", "move"}, true, 3, {2}),
         "the target has a computational resonator, and its gates (gpi gpi2 move zz) are compiled to gpi gpi2 zz: only "
         "programs in rz sx x cz or prx cz go through a resonator, whose gates are move and cz"},
        {"resonator without move", with_gates({"prx"}, {"cz"}, true, 3, {2}),
         "the target has a computational resonator but lists no move into it"},
    };
    for (const Case& c : cases) {
        auto got = target_gate_set(c.target);
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error(), c.message) << c.what;
    }
}

TEST(TargetGateNames, DistinctInByteOrder) {
    // x and rz are listed on three qubits and cz and cx on two pairs, ten entries in all, which
    // must shrink to four names.
    EXPECT_EQ(target_gate_names(with_gates({"x", "rz"}, {"cz", "cx"}, true)),
              (std::vector<std::string>{"cx", "cz", "rz", "x"}));
}

// The target lists neither x nor cz, so lookups of cz go through its costing as cx. The figures
// differ from entry to entry, so each result shows which entry it came from.
TEST(TargetGateLookup, CalibratedValues) {
    auto t = make_target("t", {}, {}, std::vector<TargetQubit>(3),
                         {{"sx", {0}, 0.002, 35.0},
                          {"sx", {1}, std::nullopt, std::nullopt},
                          {"cx", {0, 1}, 0.02, 400.0},
                          {"cx", {1, 0}, 0.01, 300.0},
                          {"cx", {1, 2}, std::nullopt, 500.0},
                          {"cx", {2, 1}, 0.03, 450.0}},
                         {{0, 1}, {1, 2}});
    ASSERT_TRUE(t) << t.error();
    auto costing = target_gate_set(*t);
    ASSERT_TRUE(costing) << costing.error();
    const auto& costs = costing->costs;
    auto look = [&](std::string_view gate, std::vector<std::uint16_t> q) { return target_gate_lookup(costs, *t, gate, q); };

    auto sx0 = look("sx", {0});
    EXPECT_EQ(sx0.error, 0.002);
    EXPECT_EQ(sx0.duration_ns, 35.0);
    EXPECT_EQ(sx0.gate, "sx");
    auto sx1 = look("sx", {1});
    EXPECT_FALSE(sx1.error);
    EXPECT_FALSE(sx1.duration_ns);
    EXPECT_EQ(sx1.gate, "sx");
    // Qubit 2 has no sx entry at all, and the result looks like that of qubit 1, whose entry holds
    // no figures: the error is unset but the gate is named. Unset means unknown, unlike the 0.0
    // given to free gates below.
    auto sx2 = look("sx", {2});
    EXPECT_FALSE(sx2.error);
    EXPECT_EQ(sx2.gate, "sx");
    // rz is free, and move is not costed on this target.
    for (const char* free : {"rz", "move", "nothing"}) {
        auto f = look(free, {0});
        EXPECT_EQ(f.error, 0.0) << free;
        EXPECT_EQ(f.duration_ns, 0.0) << free;
        EXPECT_FALSE(f.gate) << free;
    }
    // Both orientations listed: the lower error wins; a missing error counts as infinite.
    EXPECT_EQ(look("cz", {0, 1}).error, 0.01);
    EXPECT_EQ(look("cz", {1, 0}).error, 0.01);
    // The duration must come from the entry that won on error: (1, 0) has 0.01 and 300 ns, while
    // (0, 1) has 0.02 and 400 ns.
    EXPECT_EQ(look("cz", {1, 0}).duration_ns, 300.0);
    EXPECT_EQ(look("cz", {1, 2}).error, 0.03);
    EXPECT_EQ(look("cz", {2, 1}).error, 0.03);
    // Qubits 0 and 2 share no pair, so there is no error to report, but the gate that cz is costed
    // as is still named.
    auto uncoupled = look("cz", {0, 2});
    EXPECT_FALSE(uncoupled.error);
    EXPECT_EQ(uncoupled.gate, "cx");
}

// Both directions report 0.01, so error cannot decide and the direction asked for must win. The
// durations, 100 and 200 ns, tell the two entries apart.
TEST(TargetGateLookup, EqualErrorsKeepTheOrderAsked) {
    auto t = make_target("t", {}, {}, std::vector<TargetQubit>(2),
                         {{"x", {0}, {}, {}}, {"cz", {0, 1}, 0.01, 100.0}, {"cz", {1, 0}, 0.01, 200.0}}, {{0, 1}});
    ASSERT_TRUE(t);
    // The costs are written by hand, which keeps the lookup apart from the choice made by
    // `target_gate_set`.
    const std::vector<GateCost> costs = {{"cz", "cz"}};
    const std::uint16_t ab[] = {0, 1};
    const std::uint16_t ba[] = {1, 0};
    EXPECT_EQ(target_gate_lookup(costs, *t, "cz", ab).duration_ns, 100.0);
    EXPECT_EQ(target_gate_lookup(costs, *t, "cz", ba).duration_ns, 200.0);
}

// Pins the number behind each enumerator, its name and its place in `kNativeBases` to one order.
// Reordering the enumerators or the array alone fails here.
TEST(NativeBasis, TagsAndNames) {
    const std::pair<NativeBasis, const char*> cases[] = {
        {NativeBasis::rzsxxcz, "rzsxxcz"}, {NativeBasis::prxcz, "prxcz"}, {NativeBasis::gpizz, "gpizz"}, {NativeBasis::prxrzxx, "prxrzxx"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<int>(cases[i].first), static_cast<int>(i));
        EXPECT_EQ(native_basis_name(cases[i].first), cases[i].second);
        EXPECT_EQ(native_basis_name(kNativeBases[i]), cases[i].second);
    }
}

}  // namespace
}  // namespace vop::targets
