/*
 * Runs short OpenQASM programs through the front end and compares the gates that come out, or the
 * refusal, with expected text, to pin down how `inv` and `pow` rewrite a gate. A whole power is
 * reduced by the gate's period or by scaling its angle where that works, and is otherwise written
 * out as repeated gates up to a limit. A fractional power needs a body that comes down to one
 * standard gate. Two tests skip the program text and call the step functions on hand-built values.
 */
#include "qasm/elab/gate_powers.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "qasm/elab/gate_test_support.hpp"

namespace vop::qasm {
namespace {

using gate_test::expect_outcomes;

TEST(GateInverses, EachStepInvertedInReverseOrder) {
    // An inverse reverses the steps and inverts each one, so `s` then `h` becomes `H` then `Sdg`.
    // For `u(1, 2, 3)` the last two angles also change places, giving (-1,-3,-2); negating them in
    // place would be a different gate. `iswap` has no named inverse here, so it comes out as an
    // Rxx and Ryy pair.
    expect_outcomes({
        {"qubit q; inv @ s q;", "Sdg[0]"},
        {"qubit q; inv @ sxdg q;", "Sx[0]"},
        {"qubit q; inv @ u(1, 2, 3) q;", "U[0](-1,-3,-2)"},
        {"qubit[2] q; inv @ cu(1, 2, 3, 4) q[0], q[1];", "Cu[0,1](-1,-3,-2,-4)"},
        {"qubit[2] q; inv @ iswap q[0], q[1];", "Rxx[0,1](1.5707963267948966) Ryy[0,1](1.5707963267948966)"},
        {"qubit[2] q; inv @ rzz(0.5) q[0], q[1];", "Rzz[0,1](-0.5)"},
        {"qubit[3] q; inv @ cswap q[0], q[1], q[2];", "Cswap[0,1,2]"},
        {"gate g a { s a; h a; } qubit q; inv @ g q;", "H[0] Sdg[0]"},
        {"qubit q; inv @ inv @ t q;", "T[0]"},
        // The inverse of a phase under a control is the opposite phase there.
        {"qubit q; ctrl @ inv @ gphase(0.5) q;", "P[0](-0.5)"},
    });
}

TEST(GateInverses, PhaseAndBarrierSteps) {
    std::vector<BodyStep> steps;
    steps.push_back(BodyStep{{}, std::nullopt, GlobalPhase{0.0}});
    steps.push_back(BodyStep{{}, std::nullopt, BarrierStep{{1, 2}}});
    // The rows follow the order of the gate's parameters, one row for each of the three angles.
    // When the inverse swaps the last two angles, their rows must swap too, or derivatives would
    // be credited to the wrong angle.
    steps.push_back(BodyStep{{{4, false}}, DerivativeRows{{1.0, 2.0}, {0.0, 1.0}, {3.0, 0.0}},
                             Op{GateKind::U, {0}, {1, 2, 3}}});
    const auto inverse = qasm_gate_inverse(steps);
    // The size check stops the test on failure, because the lines below index into the result.
    ASSERT_EQ(inverse.size(), 3u);
    const Op& u = std::get<Op>(inverse[0].action);
    EXPECT_EQ(u.params, (std::vector<double>{-1, -3, -2}));
    EXPECT_EQ(inverse[0].controls, (std::vector<ControlPair>{{4, false}}));
    ASSERT_TRUE(inverse[0].rows.has_value());
    // Rows 0, 1, 2 become rows 0, 2, 1 with the signs turned: {3, 0} moves up to the middle as
    // {-3, -0}. The equality does not see the sign of a zero, since -0.0 == 0.0.
    EXPECT_EQ(*inverse[0].rows, (DerivativeRows{{-1.0, -2.0}, {-3.0, -0.0}, {-0.0, -1.0}}));
    EXPECT_EQ(std::get<BarrierStep>(inverse[1].action).qubits, (std::vector<std::uint32_t>{1, 2}));
    // The sign bit is read directly because comparing with 0.0 would pass for either zero. It
    // shows that the phase really was negated.
    EXPECT_TRUE(std::signbit(std::get<GlobalPhase>(inverse[2].action).angle));
}

TEST(GatePowers, WholePowers) {
    // Self-repeating gates take the power modulo their period: `s` has period 4 and `t` period 8,
    // so `pow(5) @ t` is 5π/4, written as -3π/4. `iswap` also has period 4, so its cube equals its
    // inverse. Gates without such a shortcut are repeated, and the limit applies to gates times
    // repetitions: 3 gates 1000000 times is 3000000, above 2000000.
    expect_outcomes({
        {"qubit q; pow(0) @ h q;", ""},
        {"qubit q; pow(4) @ s q;", ""},
        {"qubit q; pow(8) @ t q;", ""},
        {"qubit q; pow(2) @ x q;", ""},
        {"qubit[2] q; pow(4) @ iswap q[0], q[1];", ""},
        {"qubit q; pow(3) @ t q;", "P[0](2.3561944901923448)"},
        {"qubit q; pow(5) @ t q;", "P[0](-2.3561944901923448)"},
        {"qubit q; pow(-1) @ t q;", "Tdg[0]"},
        {"qubit q; pow(-3) @ sdg q;", "Sdg[0]"},
        {"qubit q; pow(2) @ sx q;", "X[0]"},
        {"qubit q; pow(3) @ sxdg q;", "Sx[0]"},
        {"qubit[2] q; pow(2) @ iswap q[0], q[1];", "Z[0] Z[1]"},
        {"qubit[2] q; pow(3) @ iswap q[0], q[1];", "Rxx[0,1](1.5707963267948966) Ryy[0,1](1.5707963267948966)"},
        {"qubit q; pow(3) @ rz(0.1) q;", "Rz[0](0.30000000000000004)"},
        {"qubit q; pow(2) @ u(1, 2, 3) q;", "U[0](1,2,3) U[0](1,2,3)"},
        {"qubit q; pow(3) @ y q;", "Y[0]"},
        {"qubit q; pow(2.0) @ s q;", "Z[0]"},
        {"gate g a { h a; s a; x a; } qubit q; pow(2) @ g q;", "H[0] S[0] X[0] H[0] S[0] X[0]"},
        {"gate g a { h a; s a; } qubit q; pow(-2) @ g q;", "Sdg[0] H[0] Sdg[0] H[0]"},
        // `inv` applies after `pow` when written outside it, and before it when written inside.
        {"qubit q; inv @ pow(3) @ t q;", "P[0](-2.3561944901923448)"},
        {"qubit q; pow(3) @ inv @ t q;", "P[0](-2.3561944901923448)"},
        {"gate g a { h a; s a; x a; } qubit q; pow(1000000) @ g q;",
         "[Q210] `pow(1000000)` repeats 3 gates 1000000 times, more than 2000000"},
        {"qubit q; pow(3000000) @ u(1, 2, 3) q;",
         "[Q210] `pow(3000000)` repeats 1 gates 3000000 times, more than 2000000"},
    });
}

// A whole power is exact however large: past 2^53 an integer keeps its own value, and an angle
// is reduced from the exact product (the angles by mpmath, to 4000 bits).
TEST(GatePowers, LargeWholePowers) {
    // 1152921504606846976 is 2^60, and 2^60 + 1 has no double of its own: it would round to the
    // even 2^60 and `pow` of `x` would vanish instead of leaving one `X`. Likewise 2^62 + 3 leaves
    // 3 modulo 4, so `s` becomes `Sdg`. A user gate with a one-gate body, such as `myx`, gets the
    // same reduction, while the two-gate `g` is refused. The refusal shows the power without its
    // sign, so `pow(-3000000000)` is reported as `pow(3000000000)`.
    expect_outcomes({
        {"qubit q; pow(1152921504606846976) @ x q;", ""},
        {"qubit q; pow(1152921504606846977) @ x q;", "X[0]"},
        {"qubit q; pow(-1152921504606846975) @ x q;", "X[0]"},
        {"qubit q; pow(1152921504606846976.0) @ x q;", ""},
        {"qubit q; pow(1e300) @ h q;", ""},
        {"qubit q; pow(2 ** 62 + 3) @ s q;", "Sdg[0]"},
        {"qubit q; pow(-(2 ** 62 + 1)) @ sdg q;", "S[0]"},
        {"qubit q; pow(2 ** 62 + 5) @ t q;", "P[0](-2.3561944901923448)"},
        {"qubit q; pow(2 ** 62 + 1) @ sx q;", "Sx[0]"},
        {"qubit[2] q; pow(1152921504606846977) @ cx q[0], q[1];", "Cx[0,1]"},
        {"qubit[2] q; pow(1152921504606846978) @ iswap q[0], q[1];", "Z[0] Z[1]"},
        {"gate myx a { x a; } qubit q; pow(1152921504606846977) @ myx q;", "X[0]"},
        {"gate myx a { x a; } qubit q; pow(-1152921504606846976) @ myx q;", ""},
        {"qubit q; pow(1152921504606846977) @ rz(0.1) q;", "Rz[0](4.3989124085321514)"},
        {"qubit q; pow(-1152921504606846977) @ rz(0.1) q;", "Rz[0](-4.3989124085321514)"},
        {"qubit q; pow(1152921504606846977) @ rz(1e-9) q;", "Rz[0](2.859635267379844)"},
        {"qubit q; pow(300000000000000000000) @ p(0.7) q;", "P[0](-5.6812394045112553)"},
        {"qubit q; ctrl @ pow(2 ** 62 + 1) @ gphase(0.3) q;", "P[0](-0.71482741145914608)"},
        {"gate g a { h a; x a; } qubit q; pow(1152921504606846976) @ g q;",
         "[Q210] `pow(1152921504606846976)` repeats 2 gates 1152921504606846976 times, more than 2000000"},
        {"gate g a { h a; x a; } qubit q; pow(-3000000000) @ g q;",
         "[Q210] `pow(3000000000)` repeats 2 gates 3000000000 times, more than 2000000"},
    });
    // The message must spell the power as 1 and 300 zeros. The double nearest to 1e300 is not
    // exactly that power of ten, so printing its full binary value would give other digits.
    const std::string googol_cubed = "1" + std::string(300, '0');
    EXPECT_EQ(gate_test::outcome("gate g a { h a; x a; } qubit q; pow(1e300) @ g q;"),
              "[Q210] `pow(" + googol_cubed + ")` repeats 2 gates " + googol_cubed + " times, more than 2000000");
}

TEST(GatePowers, FractionalPowers) {
    // The root is taken of the principal angle: `p(3 * pi / 2)` is first -π/2, and half of that is
    // -π/4. In the same way `gphase(3 * pi)` counts as π, which gives π/2 under the control. For
    // `cx` the root is a controlled phase between two `H` on the target. The root of `ccz` has no
    // gate of its own and is spread over seven phases of ±π/8 joined by `Cx`.
    expect_outcomes({
        {"qubit q; pow(0.5) @ x q;", "Sx[0]"},
        {"qubit q; pow(0.25) @ x q;", "H[0] P[0](0.78539816339744828) H[0]"},
        {"qubit q; pow(-0.5) @ x q;", "Sxdg[0]"},
        {"qubit[2] q; pow(0.5) @ cx q[0], q[1];", "H[1] Cp[0,1](1.5707963267948966) H[1]"},
        {"qubit q; pow(0.25) @ z q;", "P[0](0.78539816339744828)"},
        {"qubit q; pow(0.5) @ s q;", "P[0](0.78539816339744828)"},
        {"qubit q; pow(0.5) @ tdg q;", "P[0](-0.39269908169872414)"},
        {"qubit q; pow(0.5) @ rz(1.0) q;", "Rz[0](0.5)"},
        {"qubit q; pow(0.5) @ p(3 * pi / 2) q;", "P[0](-0.78539816339744828)"},
        {"qubit[2] q; pow(0.5) @ cz q[0], q[1];", "Cp[0,1](1.5707963267948966)"},
        {"qubit q; pow(0.5) @ u(pi, 0, pi) q;", "Sx[0]"},
        {"qubit q; pow(0.5) @ u(0, 0.25, 0.5) q;", "P[0](0.375)"},
        // 214748364.8 reduced modulo 4π (by mpmath).
        {"qubit q; pow(2147483648) @ rz(0.1) q;", "Rz[0](-1.3897049900982534)"},
        {"qubit[3] q; pow(0.5) @ ccz q[0], q[1], q[2];",
         "P[0](0.39269908169872414) P[1](0.39269908169872414) Cx[0,1] P[1](-0.39269908169872414) Cx[0,1] "
         "P[2](0.39269908169872414) Cx[0,2] P[2](-0.39269908169872414) Cx[1,2] P[2](0.39269908169872414) Cx[0,2] "
         "P[2](-0.39269908169872414) Cx[1,2]"},
        {"qubit q; pow(0.5) @ gphase(3 * pi); ctrl @ pow(0.5) @ gphase(3 * pi) q;", "P[0](1.5707963267948966)"},
        {"qubit q; pow(0.5) @ id q;", ""},
    });
}

TEST(GatePowers, FractionalPowersWithoutAnExactGate) {
    // `pow(-0.5)` is reported as `pow(0.5)`, as the sign is handled apart from the size of the
    // power. `u3(pi, 0, pi)` counts as 2 gates because its phase convention adds a phase step of
    // -π/2 beside the `U`. An empty body is refused too, since there is no gate to take the root
    // of.
    expect_outcomes({
        {"qubit q; pow(0.5) @ rz(7.0) q;", "[Q205] `pow(0.5)`: `rz` has no exact gate for that power here"},
        {"qubit q; pow(0.5) @ u(1, 2, 3) q;", "[Q205] `pow(0.5)`: `u` has no exact gate for that power here"},
        {"qubit q; pow(-0.5) @ u(1, 2, 3) q;", "[Q205] `pow(0.5)`: `u` has no exact gate for that power here"},
        {"qubit q; pow(1.5) @ u3(pi, 0, pi) q;",
         "[Q205] `pow(1.5)`: it is 2 gates, and the reader takes a fractional power of one standard gate"},
        {"gate g a { h a; s a; } qubit q; pow(0.5) @ g q;",
         "[Q205] `pow(0.5)`: it is 2 gates, and the reader takes a fractional power of one standard gate"},
        {"gate g a { } qubit q; pow(0.5) @ g q;",
         "[Q205] `pow(0.5)`: it is 0 gates, and the reader takes a fractional power of one standard gate"},
        {"qubit q; pow(1.0 / 0.0) @ x q;", "[Q117] a power that is not finite"},
    });
    // The refusal should point at the start of the modified gate call, not at the line's first
    // statement: `x q;` and two spaces fill columns 1 to 6, so `pow` starts at column 7.
    auto refused = gate_test::read("qubit q;\nx q;  pow(0.5) @ rz(7.0) q;");
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.diagnostic().position.has_value());
    EXPECT_EQ(refused.diagnostic().position->line, 2u);
    EXPECT_EQ(refused.diagnostic().position->column, 7u);
}

TEST(GatePowers, AGateWithItsPhaseTakesThePowerOfTheGate) {
    // `U` in OpenQASM 3 carries a global phase; a fractional power needs the phases to cancel.
    expect_outcomes({
        {"gate g a { gphase(0.5); x a; gphase(-0.5); } qubit q; pow(0.5) @ g q;", "Sx[0]"},
        {"gate g a { gphase(0.5); barrier a; x a; } qubit q; pow(0.5) @ g q;",
         "[Q205] `pow(0.5)`: it is 2 gates, and the reader takes a fractional power of one standard gate"},
    });
}

TEST(GatePowers, ControlPairs) {
    const std::uint32_t qubits[] = {3, 5};
    const std::uint8_t active[] = {1, 0};
    // The two arrays are read in parallel: entry i of `active` says whether qubit i of the list
    // controls on 1 or on 0, so qubit 5 with 0 becomes a control that is met when the qubit is 0.
    EXPECT_EQ(control_pairs(qubits, active), (std::vector<ControlPair>{{3, true}, {5, false}}));
}

}  // namespace
}  // namespace vop::qasm
