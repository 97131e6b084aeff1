/*
 * Checks how gates under `ctrl` and `negctrl` become operations, in two modes: lowered into
 * standard gates, or held whole as one operation that lists its controls before its targets. Most
 * tests read a short program and compare the operations as text. One reads the records that tie a
 * controlled gate to its range of operations, and the last hands a step straight to the lowering
 * to see a refusal come back. In both modes a negative control is turned into a positive one by an
 * X before and after.
 */
#include "qasm/elab/controlled_steps.hpp"

#include <gtest/gtest.h>

#include "qasm/elab/gate_calls.hpp"
#include "qasm/elab/gate_test_support.hpp"

namespace vop::qasm {
namespace {

using gate_test::expect_outcomes;
using gate_test::op_text;
using gate_test::read;

// The `true` asks for controlled gates to be held whole, where `read` gives them lowered. A
// refusal comes back as text too, so one comparison covers both results.
std::string whole_outcome(std::string_view text) {
    auto program = qasm_front_end(text, {}, true);
    if (!program) return "[" + std::string(program.diagnostic().code) + "] " + program.diagnostic().message;
    return gate_test::ops_text(*program);
}

// A global phase matters once it is controlled: sx is rx(pi/2) times a phase of pi/4, so its
// controlled form needs a P of pi/4 on the control. For h, the two Ry turns carry no control
// because they cancel when the Ccz between them does nothing.
TEST(ControlledSteps, WrittenInStandardGates) {
    expect_outcomes({
        {"qubit[2] q; ctrl @ s q[0], q[1];", "Cp[0,1](1.5707963267948966)"},
        {"qubit[2] q; negctrl @ x q[0], q[1];", "X[0] Cx[0,1] X[0]"},
        {"qubit[3] q; ctrl(2) @ x q[0], q[1], q[2];", "Ccx[0,1,2]"},
        {"qubit[2] q; ctrl @ z q[0], q[1];", "Cz[0,1]"},
        {"qubit[2] q; ctrl @ p(pi) q[0], q[1];", "Cz[0,1]"},
        {"qubit[2] q; ctrl @ id q[0], q[1];", ""},
        {"qubit q; ctrl @ gphase(pi) q;", "Z[0]"},
        {"qubit[3] q; ctrl @ swap q[0], q[1], q[2];", "Cswap[0,1,2]"},
        {"qubit[2] q; ctrl @ sx q[0], q[1];", "Crx[0,1](1.5707963267948966) P[0](0.78539816339744828)"},
        {"qubit[2] q; ctrl @ u(1, 2, 3) q[0], q[1];", "Cu[0,1](1,2,3,0)"},
        {"qubit[3] q; negctrl(2) @ h q[0], q[1], q[2];",
         "X[0] X[1] Ry[2](-0.78539816339744828) Ccz[0,1,2] Ry[2](0.78539816339744828) X[0] X[1]"},
        // A control of a gate's own body: the body's controls follow the call's.
        {"gate g a, b { ctrl @ x a, b; } qubit[3] q; ctrl @ g q[0], q[1], q[2];", "Ccx[0,1,2]"},
        // A barrier under controls stays a barrier on its own qubits.
        {"gate g a { barrier a; x a; } qubit[2] q; ctrl @ g q[0], q[1];", "Cx[0,1]"},
    });
    // With three controls on an X, the result is a long sequence. It opens with H on the target,
    // which turns the X into a phase flip there. The exact count means any change to the sequence
    // shows up here.
    auto x3 = read("qubit[4] q; ctrl(3) @ x q[0], q[1], q[2], q[3];");
    ASSERT_TRUE(x3) << x3.diagnostic().message;
    ASSERT_EQ(x3->ops.size(), 31u);
    EXPECT_EQ(op_text(x3->ops.front()), "H[3]");

    // The fourth parameter of cu is a phase on its own control, q[1]. Under one more control it
    // becomes a Cp between the two controls, emitted last.
    auto cu = read("qubit[3] q; ctrl @ cu(1, 2, 3, 0.5) q[0], q[1], q[2];");
    ASSERT_TRUE(cu) << cu.diagnostic().message;
    ASSERT_EQ(cu->ops.size(), 48u);
    EXPECT_EQ(op_text(cu->ops.back()), "Cp[0,1](0.5)");

    auto iswap = read("qubit[3] q; ctrl @ iswap q[0], q[1], q[2];");
    ASSERT_TRUE(iswap) << iswap.diagnostic().message;
    EXPECT_EQ(op_text(iswap->ops.front()), "H[1]");
    EXPECT_EQ(op_text(iswap->ops.back()), "S[2]");
}

// Held whole, S[0,1,2] is an S on qubit 2 with two controls, so the number of added controls
// follows from the qubit list and not from the kind alone. A cx under a control still becomes the
// named Ccx.
TEST(ControlledSteps, HeldWholeForMethodsThatApplyThem) {
    EXPECT_EQ(whole_outcome("qubit[4] q; ctrl(3) @ x q[0], q[1], q[2], q[3];"), "X[0,1,2,3]");
    EXPECT_EQ(whole_outcome("qubit[3] q; ctrl(2) @ s q[0], q[1], q[2];"), "S[0,1,2]");
    EXPECT_EQ(whole_outcome("qubit[3] q; ctrl @ cx q[0], q[1], q[2];"), "Ccx[0,1,2]");
    EXPECT_EQ(whole_outcome("qubit[4] q; negctrl @ ctrl(2) @ rz(0.5) q[0], q[1], q[2], q[3];"),
              "X[0] Rz[0,1,2,3](0.5) X[0]");

    // Held whole, a gate takes up to 255 controls.
    auto controlled_x = [](int controls) {
        // The target is the last qubit, q[controls], so 257 qubits are just enough for the refused
        // case of 256 controls.
        std::string text = "qubit[257] q; ctrl(" + std::to_string(controls) + ") @ x q[0]";
        for (int i = 1; i <= controls; ++i) text += ", q[" + std::to_string(i) + "]";
        return text + ";";
    };
    auto widest = qasm_front_end(controlled_x(255), {}, true);
    ASSERT_TRUE(widest) << widest.diagnostic().message;
    ASSERT_EQ(widest->ops.size(), 1u);
    EXPECT_EQ(widest->ops[0].kind, GateKind::X);
    EXPECT_EQ(widest->ops[0].qubits.size(), 256u);
    EXPECT_EQ(whole_outcome(controlled_x(256)), "[Q208] modifiers add at most 255 controls here");
}

// A record holds the controls, angle, target, kind and a half-open range of operations. The X
// gates around a negative control stay outside it: the first record covers only operation 1, the
// Cx between them. A controlled `gphase` on one qubit is recorded as a P on that qubit with no
// controls left.
TEST(ControlledSteps, RecordsNameTheGateAsWritten) {
    auto program = read("qubit[3] q; negctrl @ x q[0], q[1]; ctrl @ gphase(0.25) q[2]; ctrl @ cp(0.5) q[0], q[1], q[2];"
                        " ctrl @ rx(0.5) q[0], q[1]; ctrl @ tdg q[1], q[2];");
    ASSERT_TRUE(program) << program.diagnostic().message;
    const auto& records = program->controlled_gates;
    ASSERT_EQ(records.size(), 4u);  // rx is not recorded
    EXPECT_EQ(records[0], (ControlledGateEntry{{0}, 0.0, 1, ControlledGateKind::X, 1, 2}));
    EXPECT_EQ(records[1], (ControlledGateEntry{{}, 0.25, 2, ControlledGateKind::P, 3, 4}));
    EXPECT_EQ(records[2], (ControlledGateEntry{{0, 1}, 0.5, 2, ControlledGateKind::P, 4, 17}));
    EXPECT_EQ(records[3].kind, ControlledGateKind::Tdg);
    EXPECT_EQ(records[3].angle, -0.7853981633974483);
    EXPECT_EQ(records[3].controls, (std::vector<std::uint32_t>{1}));
    // Only the length is checked, because the start depends on how many operations the unrecorded
    // rx before it took.
    EXPECT_EQ(records[3].end - records[3].start, 1u);
}

TEST(ControlledSteps, TheProgramsRefusalStopsTheLowering) {
    ElabContext context;
    context.scopes.emplace_back();
    // Qubit 2 both control and target: a Cx of the Gray-code phase names it twice.
    BodyStep step{{{0, true}, {1, true}, {2, true}}, std::nullopt, Op{GateKind::X, {2}, {}}};
    auto done = emit_controlled_step(context, step, Span{1, 1, 0, 0});
    ASSERT_FALSE(done);
    EXPECT_EQ(done.diagnostic().code, "Q109");
    EXPECT_EQ(done.diagnostic().message, "qubit 2 named twice in one gate");
    // A lowering that stops partway must leave no record, since its range would point at an
    // incomplete gate.
    EXPECT_TRUE(context.controlled_gates.empty());
}

}  // namespace
}  // namespace vop::qasm
