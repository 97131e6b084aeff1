/*
 * Checks the names and printed forms of native gates: reading a basis name, choosing a basis from
 * a list of gate names, reducing a turn to its normal form, and the debug text of gates and check
 * errors. The tests share no state and compare exact values, so a change in spelling or spacing
 * shows up here.
 */
#include "lib/native_names.hpp"

#include <gtest/gtest.h>

namespace vop::qpu {
namespace {

using targets::NativeGateKind;

TEST(NativeNames, ParseBasisTakesExactNamesOnly) {
    EXPECT_EQ(parse_basis("prxcz"), NativeBasis::prxcz);
    EXPECT_EQ(parse_basis("gpizz"), NativeBasis::gpizz);
    // Near misses: a capital, nothing, a trailing newline and a trailing space. Nothing is trimmed
    // or folded to lower case.
    for (const char* text : {"Prxcz", "", "rzsxxcz\n", "prxcz "}) EXPECT_FALSE(parse_basis(text)) << text;
    // Name and parser must agree for each listed basis, so one added to the list without a
    // matching name fails here.
    for (NativeBasis b : targets::kNativeBases) EXPECT_EQ(parse_basis(basis_name(b)), b);
}

TEST(NativeNames, BasisFromGatesFirstTestWins) {
    struct Case { std::vector<std::string> names; std::optional<NativeBasis> want; };
    // Order and repeats in the list do not matter, but a missing gate or a capital does: gpi and
    // zz without gpi2 match nothing. The third list satisfies both rzsxxcz and prxcz, and rzsxxcz
    // wins because it is tested first.
    const Case cases[] = {
        {{"cz", "prx"}, NativeBasis::prxcz},
        {{"gpi", "zz"}, std::nullopt},
        {{"rz", "sx", "x", "cz", "prx", "xx"}, NativeBasis::rzsxxcz},
        {{"zz", "gpi2", "gpi", "gpi"}, NativeBasis::gpizz},
        {{"xx", "rz", "prx"}, NativeBasis::prxrzxx},
        {{"RZ", "sx", "x", "cz"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(basis_from_gates(c.names), c.want);
}

TEST(NativeNames, NormalTurns) {
    // The first number is halved and the second lowered by one until the first is odd: 6, 3
    // becomes 3, 2. Zero never becomes odd, so it has a fixed form of 0, 0.
    EXPECT_EQ(normal_turn(6, 3), (Dyadic{3, 2}));
    EXPECT_EQ(normal_turn(0, 7), (Dyadic{0, 0}));
    EXPECT_EQ(normal_turn(1, 1), (Dyadic{1, 1}));
}

TEST(NativeNames, DebugForms) {
    EXPECT_EQ(debug_form(Dyadic{1, 2}), "Dyadic { m: 1, k: 2 }");
    EXPECT_EQ(debug_form(NativeGate{NativeGateKind::Rz, 3, 0, {1, 2}, {}}), "Rz(3, Dyadic { m: 1, k: 2 })");
    // Only the fields this kind uses are printed: the second number and both angles are left out.
    EXPECT_EQ(debug_form(NativeGate{NativeGateKind::Sx, 0, 0, {}, {}}), "Sx(0)");
    EXPECT_EQ(debug_form(NativeGate{NativeGateKind::Cz, 0, 1, {}, {}}), "Cz(0, 1)");
    EXPECT_EQ(debug_form(NativeGate{NativeGateKind::Move, 4, 7, {}, {}}), "Move(4, 7)");
    EXPECT_EQ(debug_form(NativeGate{NativeGateKind::Prx, 2, 0, {1, 1}, {3, 2}}),
              "Prx(2, Dyadic { m: 1, k: 1 }, Dyadic { m: 3, k: 2 })");
    EXPECT_EQ(debug_form(NativeGate{NativeGateKind::Xx, 1, 2, {1, 3}, {}}), "Xx(1, 2, Dyadic { m: 1, k: 3 })");

    EXPECT_EQ(debug_form(targets::NativeCheckError::too_fine()), "TooFine");
    EXPECT_EQ(debug_form(targets::NativeCheckError::too_few_qubits(5, 3)), "TooFewQubits { need: 5, largest: 3 }");
    // Text inside an error is quoted and escaped, so the newline prints as a backslash and an n.
    EXPECT_EQ(debug_form(targets::NativeCheckError::coupling("pair \"a\\b\"\n")),
              "Coupling(\"pair \\\"a\\\\b\\\"\\n\")");
    targets::CircuitError device;
    device.kind = targets::CircuitError::Kind::Invalid;
    device.invalid.kind = CompactCircuitError::Kind::TooManyQubits;
    device.invalid.qubits = 200;
    // Each nested error wraps the next one's text, and the innermost kind decides that the count
    // of 200 is printed.
    EXPECT_EQ(debug_form(targets::NativeCheckError::of_device(device)), "Device(Invalid(TooManyQubits(200)))");
    EXPECT_EQ(debug_form(targets::NativeCheckError::resonator(4, "no")), "Resonator { gate: 4, why: \"no\" }");
    EXPECT_EQ(debug_form(targets::NativeCheckError::mismatch(-3)), "Mismatch { fidelity: -3 }");
}

}  // namespace
}  // namespace vop::qpu
