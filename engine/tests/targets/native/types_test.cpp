/*
 * Pins the exact values and texts of two small types: angles held as {m, k}, meaning m/2^k of a
 * turn, and the errors of the native toolchain. Angles are compared member by member, so a right
 * angle left unreduced fails. Messages are compared whole, so a change of wording has to be made
 * here too.
 */
#include "targets/native/types.hpp"

#include <gtest/gtest.h>

namespace vop::targets {
namespace {

TEST(Dyadic, SumsAndNegationsStayInNormalForm) {
    // A quarter and three quarters make a full turn, which wraps to zero, and zero has the single
    // form {0, 0}.
    EXPECT_EQ(dyadic_add({1, 2}, {3, 2}), (Dyadic{0, 0}));
    EXPECT_EQ(dyadic_add({1, 3}, {1, 3}), (Dyadic{1, 2}));
    EXPECT_EQ(dyadic_add({3, 2}, {1, 1}), (Dyadic{1, 2}));  // three quarters and a half wrap
    EXPECT_EQ(dyadic_add({0, 0}, {5, 4}), (Dyadic{5, 4}));
    EXPECT_EQ(dyadic_neg({0, 0}), (Dyadic{0, 0}));
    EXPECT_EQ(dyadic_neg({1, 2}), (Dyadic{3, 2}));
    // Half a turn is its own negation, as zero is.
    EXPECT_EQ(dyadic_neg({1, 1}), (Dyadic{1, 1}));
    EXPECT_EQ(dyadic(6, 3), (Dyadic{3, 2}));
    EXPECT_EQ(dyadic(9, 3), (Dyadic{1, 3}));  // a turn and an eighth
    // The denominator 2^32 does not fit in 32 bits, so this is the edge where a narrow shift or
    // mask would go wrong.
    EXPECT_EQ(dyadic(1, 32), (Dyadic{1, 32}));
}

TEST(Dyadic, AngleTexts) {
    // A turn is 2*pi, so {5, 4} prints as 5*pi/8. Angles above half a turn print as negative: {3,
    // 2} is a quarter turn short of a full one, hence -pi/2. Exactly half stays positive.
    const std::pair<Dyadic, const char*> cases[] = {
        {{0, 0}, "0"},       {{1, 1}, "pi"},          {{1, 2}, "pi/2"},       {{3, 2}, "-pi/2"},
        {{5, 4}, "5*pi/8"},  {{1, 3}, "pi/4"},        {{3, 3}, "3*pi/4"},     {{7, 3}, "-pi/4"},
        {{1, 32}, "pi/2147483648"},                  {{4294967295u, 32}, "-pi/2147483648"},
    };
    for (const auto& [angle, text] : cases) EXPECT_EQ(dyadic_angle_text(angle.m, angle.k), text) << angle.m << "/" << +angle.k;
}

TEST(NativeCheckError, Displays) {
    CircuitError invalid;
    invalid.kind = CircuitError::Kind::Invalid;
    // Invalid shows the text of this inner error, while TooManyQubits, further down, shows its
    // number.
    invalid.invalid = {CompactCircuitError::Kind::Invalid, "control 1 repeated", 0};
    CircuitError many;
    many.kind = CircuitError::Kind::TooManyControls;
    many.op = 4;
    many.controls = 9;
    CircuitError fine;
    fine.kind = CircuitError::Kind::TooFine;
    fine.op = 2;
    CircuitError outcome;
    outcome.kind = CircuitError::Kind::Outcome;
    outcome.text = "x";
    CircuitError wide;
    wide.kind = CircuitError::Kind::Invalid;
    wide.invalid = {CompactCircuitError::Kind::TooManyQubits, "", 27};
    const std::pair<NativeCheckError, std::string> cases[] = {
        {NativeCheckError::of_device(invalid), "invalid circuit: Invalid(\"control 1 repeated\")"},
        {NativeCheckError::of_device(wide), "invalid circuit: TooManyQubits(27)"},
        {NativeCheckError::of_device(many), "op 4 has 9 controls; at most 8 are lowered"},
        {NativeCheckError::of_device(fine), "op 2 would need a turn finer than 2\u03c0/2^32 to lower exactly"},
        {NativeCheckError::of_device(outcome), "outcome x"},
        {NativeCheckError::coupling("pair (2, 2) on 3 qubits"), "coupling map: pair (2, 2) on 3 qubits"},
        {NativeCheckError::too_few_qubits(5, 3), "the circuit needs 5 connected qubits; the largest connected part has 3"},
        {NativeCheckError::too_fine(), "a controlled phase would need a turn finer than 2\u03c0/2^32"},
        {NativeCheckError::not_native(7), "gate 7 is not native to the program's processor"},
        {NativeCheckError::too_wide(27), "the program touches 27 qubits; at most 26 are simulated"},
        {NativeCheckError::mismatch(5), "the program's state differs from the circuit's (fidelity 5 of 1073741824)"},
        {NativeCheckError::resonator(3, "why"), "gate 3: why"},
        {NativeCheckError::angle(1),
         "gate 1 has an angle its basis does not take (in prx rz xx, xx takes 0 to \u00bc turn and prx 0 to \u00bd turn)"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.display(), text);
}

}  // namespace
}  // namespace vop::targets
