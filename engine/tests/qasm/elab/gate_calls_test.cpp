/*
 * Checks gate calls from the written statement down to the gate that is stored. Program texts
 * cover broadcasting, the order in which refusals are found, modifiers, angle reduction and
 * durations, and are compared with the resulting gate list or refusal. Some cases run two
 * spellings of one program and ask for equal outcomes, which holds the quick way of reading
 * operands and numbers to the evaluator's answers. The last two tests call `qasm_emit_gate` on a
 * hand-built context, since its flags and limits are easier to set there than through a program.
 */
#include "qasm/elab/gate_calls.hpp"

#include <gtest/gtest.h>

#include "qasm/elab/gate_test_support.hpp"

namespace vop::qasm {
namespace {

using gate_test::expect_outcomes;
using gate_test::outcome;
using gate_test::read;

// Qubits are numbered in order of declaration, so with `qubit a; qubit[3] b;` a is 0 and b is 1 to
// 3. A single qubit is repeated against a register, and two registers of equal length go pair by
// pair: `swap a, b` gives 0 with 2, then 1 with 3. `u0` leaves no gate, so the two Id come from
// `id` and `i`.
TEST(GateCallStatements, BroadcastOverRegisters) {
    expect_outcomes({
        {"qubit[2] q; bit[5] c; h q; cx q[0], q[1];", "H[0] H[1] Cx[0,1]"},
        {"qubit[3] q; h q;", "H[0] H[1] H[2]"},
        {"qubit a; qubit[3] b; cx a, b;", "Cx[0,1] Cx[0,2] Cx[0,3]"},
        {"qubit[3] a; qubit[2] b; cx a, b[0];", "Cx[0,3] Cx[1,3] Cx[2,3]"},
        {"qubit[2] a; qubit[2] b; swap a, b;", "Swap[0,2] Swap[1,3]"},
        {"qubit q; gphase(3.141592653589793);", ""},
        {"qubit[2] q; CX q[0], q[1]; cnot q[1], q[0];", "Cx[0,1] Cx[1,0]"},
        {"qubit q; u0(1) q; id q; i q;", "Id[0] Id[0]"},
        {"x $7;", "X[7]"},
    });
}

// The text has no measurement, yet the program comes back with each qubit paired with the bit of
// the same number. `num_bits` is therefore 2 here, not the 5 bits declared.
TEST(GateCallStatements, ProgramOfTheFrontEnd) {
    auto program = read("qubit[2] q; bit[5] c; h q; cx q[0], q[1];");
    ASSERT_TRUE(program.ok()) << program.diagnostic().message;
    EXPECT_EQ(program->num_qubits, 2u);
    EXPECT_EQ(program->num_bits, 2u);
    EXPECT_EQ(program->measurements, (std::vector<MeasurementPair>{{0, 0}, {1, 1}}));
    // `op_lines` runs parallel to `ops`, one source line for each gate, so the sizes must agree.
    EXPECT_EQ(program->op_lines.size(), program->ops.size());
    EXPECT_FALSE(program->steps.has_value());
}

// Several cases break two rules at once and fix which one is reported. A repeated qubit comes
// before a wrong count, as in `x q[0], q[0]`, and a wrong count comes before a parameter that is
// not finite, as in the `cx` given 1e308 * 10.0, which overflows to infinity. An `opaque` gate may
// be declared, even twice, and is refused when called. A subroutine can be called like a gate, but
// not under a modifier.
TEST(GateCallStatements, Refusals) {
    expect_outcomes({
        {"qubit[2] a; qubit[3] b; cx a, b;", "[Q108] registers of different lengths in one gate call"},
        {"qubit[2] q; x q[0], q[0];", "[Q109] qubit 0 named twice in one gate"},
        {"qubit[3] q; ccx q[1], q[2], q[1];", "[Q109] qubit 1 named twice in one gate"},
        {"qubit q; foo q;", "[Q103] unknown gate foo"},
        {"qubit[2] q; cx(0.5) q[0], q[1];", "[Q104] cx takes 0 parameters and 2 qubits"},
        {"qubit[2] q; h q[0], q[1];", "[Q104] h takes 0 parameters and 1 qubits"},
        {"qubit q; u2(1) q;", "[Q104] u2 takes 2 parameters and 1 qubits"},
        {"qubit q; rx(1e308 * 10.0) q;", "[Q117] rx has a parameter that is not finite"},
        {"qubit q; cx(1e308 * 10.0) q;", "[Q104] cx takes 0 parameters and 2 qubits"},
        {"qubit q; gphase(1, 2);", "[Q104] gphase takes 1 parameter"},
        {"qubit q; gphase(1e308 * 10.0);", "[Q117] gphase has a parameter that is not finite"},
        {"opaque foo q; opaque foo q; qubit q; foo q;",
         "[Q126] foo is declared `opaque`: its matrix is not known, so it cannot run"},
        {"def f(int a, qubit b) { } qubit[2] q; ctrl @ f(1) q[0], q[1];", "[Q211] f is a subroutine, not a gate"},
        {"def f(int a, qubit b) { x b; } qubit q; f(1) q;", "X[0]"},
    });
}

// A standard gate on qubits named one by one is read straight from the register's binding;
// every other operand form goes through the evaluator. Both give the same gates and refusals.
TEST(GateCallStatements, QubitsNamedOneByOneReadAsThroughTheEvaluator) {
    struct Pair {
        const char* direct;
        const char* evaluated;
    };
    // The range `q[2:2]` holds just qubit 2, so the right column names the same qubits in a form
    // that the direct reading does not take. Failing pairs matter as much as working ones: both
    // ways must find the same fault first.
    const Pair pairs[] = {
        {"qubit[3] q; cx q[0], q[2]; rz(0.5) q[1];", "qubit[3] q; cx q[0:0], q[2:2]; rz(0.5) q[1:1];"},
        {"qubit[2] q; cx q[1], q[1];", "qubit[2] q; cx q[1:1], q[1:1];"},
        {"qubit[2] q; h q[0], q[1];", "qubit[2] q; h q[0:0], q[1:1];"},
        {"qubit q; rx(1e308 * 10.0) q[0];", "qubit q; rx(1e308 * 10.0) q[0:0];"},
        {"qubit[2] q; rx(nope) q[0];", "qubit[2] q; rx(nope) q[0:0];"},
        {"qubit[2] q; u2(1) q[0];", "qubit[2] q; u2(1) q[0:0];"},
        {"qubit r; qubit[2] q; cx r, q[1];", "qubit r; qubit[2] q; cx r[0:0], q[1:1];"},
        {"qubit[2] q; let a = q; cy a[1], q[0];", "qubit[2] q; let a = q; cy a[1:1], q[0:0];"},
    };
    for (const Pair& pair : pairs) EXPECT_EQ(outcome(pair.direct), outcome(pair.evaluated)) << pair.direct;
    // A position past the register, or an operand that is no qubit, answers as before.
    expect_outcomes({
        {"qubit[2] q; x q[2];", outcome("qubit[2] q; x q[2:2];").c_str()},
        {"qubit[2] q; bit c; cx q[0], c;", "[Q110] `c` is a bit register, not qubits"},
        {"qubit[2] q; cx q[0], p[0];", "[Q102] no qubit register named p; declare it first, e.g. `qubit[2] p;`"},
    });
}

// A written real number is read as the evaluator reads it, in a body as at the top.
TEST(GateCallStatements, WrittenRealNumbersReadAsThroughTheEvaluator) {
    // Multiplying by 1.0 keeps the value but makes the parameter an expression, so it cannot be
    // read as a bare number. 1e-320 lies below the normal range of a double and 1e400 above its
    // largest value, the two ends where separate number readers could disagree.
    for (const char* literal : {"0.25", "1e-320", "1e400", "6.283185307179586", "0.1e1"}) {
        std::string direct = "qubit q; rz(";
        direct.append(literal).append(") q;");
        std::string evaluated = "qubit q; rz(";
        evaluated.append(literal).append(" * 1.0) q;");
        EXPECT_EQ(outcome(direct), outcome(evaluated)) << literal;
    }
    // Builds g0 to g29, each calling the one before, so the number is read 30 definitions deep,
    // still within the 32 that may nest.
    std::string deep = "gate g0 a { rz(0.5) a; }\n";
    for (int level = 1; level < 30; ++level) {
        deep.append("gate g").append(std::to_string(level)).append(" a { g").append(std::to_string(level - 1));
        deep.append(" a; }\n");
    }
    deep += "qubit q; g29 q;";
    // The 7 is the length of `rz(0.5)`; the edit is made on a copy, so the outcome of `deep`
    // itself is taken from the unchanged text.
    EXPECT_EQ(outcome(deep), outcome(std::string(deep).replace(deep.find("rz(0.5)"), 7, "rz(0.5 * 1.0)")));
}

// The number of added controls is checked before the operands: `ctrl(17) @ x` would need 18 qubits
// and is given 2, but the refusal is about the 17. Controls add up over modifiers, so 10 and 7 are
// refused in the same way. Below that bound the gate's own qubits are counted on top: `ctrl @ cx`
// takes 1 + 2 = 3.
TEST(GateCallStatements, ControlModifiers) {
    expect_outcomes({
        {"qubit q; ctrl(0) @ x q;", "[Q207] a control modifier adds at least one control"},
        {"qubit q; negctrl(-2) @ x q;", "[Q207] a control modifier adds at least one control"},
        {"qubit[2] q; ctrl(17) @ x q[0], q[1];",
         "[Q208] modifiers add at most 16 controls here, written in standard gates; a job on the state vector holds a "
         "gate under as many as 255 as one, and on the bit-exact method with \"options\": {\"controls\": \"whole\"}"},
        {"qubit[2] q; ctrl(10) @ ctrl(7) @ x q[0], q[1];",
         "[Q208] modifiers add at most 16 controls here, written in standard gates; a job on the state vector holds a "
         "gate under as many as 255 as one, and on the bit-exact method with \"options\": {\"controls\": \"whole\"}"},
        {"qubit[2] q; ctrl @ cx q[0], q[1];", "[Q104] cx under 1 added control(s) takes 3 qubits, given 2"},
        {"qubit q; ctrl @ foo q;", "[Q103] unknown gate foo"},
        {"qubit[2] q; ctrl @ x q[0], q[0];", "[Q109] qubit 0 named twice in one gate"},
        {"gate g a, b { cx a, b; } qubit[2] q; ctrl @ g q[0], q[1];", "[Q104] g under 1 added control(s) takes 3 qubits, given 2"},
    });
}

// A phase that means nothing on a lone gate matters under a control. Sx is Rx(π/2) times a global
// phase of π/4, so `csx` becomes a Crx and a P(π/4) on the control. The leftmost modifier takes
// the first operand, and a negative control is an ordinary one between two X. For `ctrl @ inv @
// pow(2) @ t`, π/4 is doubled to π/2, then negated, and the control is added last.
TEST(GateCallStatements, ModifiersAreWrittenInStandardGates) {
    expect_outcomes({
        {"qubit[2] q; ctrl @ x q[0], q[1];", "Cx[0,1]"},
        {"qubit[2] q; csx q[0], q[1];", "Crx[0,1](1.5707963267948966) P[0](0.78539816339744828)"},
        {"qubit q; inv @ s q;", "Sdg[0]"},
        {"qubit q; pow(2) @ s q;", "Z[0]"},
        {"qubit q; pow(1/2) @ s q;",
         "[Q118] integers divided with a remainder where a real number is wanted: OpenQASM 3 truncates the quotient, "
         "OpenQASM 2 does not; write a decimal point (`1.0/2`)"},
        // A control of gphase takes no qubit of the gate's own.
        {"qubit q; ctrl @ gphase(0.5) q;", "P[0](0.5)"},
        // Controls go on after every `inv` and `pow`, wherever they stand among them.
        {"qubit[2] q; inv @ ctrl @ s q[0], q[1];", "Cp[0,1](-1.5707963267948966)"},
        {"qubit[2] q; ctrl @ inv @ pow(2) @ t q[0], q[1];", "Cp[0,1](-1.5707963267948966)"},
        {"qubit[3] q; negctrl @ ctrl @ x q[0], q[1], q[2];", "X[0] Ccx[0,1,2] X[0]"},
    });
}

// The warning does not stop the reading: `2.0 ^ 3` is still worked out as 8 and the gate is kept.
TEST(GateCallStatements, PowerOfTwoWarningAndPosition) {
    auto program = read("qubit q;\nrx(2.0 ^ 3) q;");
    ASSERT_TRUE(program.ok()) << program.diagnostic().message;
    EXPECT_EQ(gate_test::ops_text(*program), "Rx[0](8)");
    ASSERT_EQ(program->warnings.size(), 1u);
    EXPECT_EQ(program->warnings[0].code, "Q120");
    EXPECT_EQ(program->warnings[0].message, "`^` read as a power, as OpenQASM 2 reads it; OpenQASM 3 writes `**`");

    auto refused = read("qubit[2] a;\nqubit[3] b;\n  cx a, b;");
    ASSERT_FALSE(refused.ok());
    ASSERT_TRUE(refused.diagnostic().position.has_value());
    EXPECT_EQ(refused.diagnostic().position->line, 3u);
    EXPECT_EQ(refused.diagnostic().position->column, 3u);
}

// From 2^20 on, a gate's final angle is reduced modulo 4π (values by mpmath): after the
// parameter arithmetic of a definition's body and after `pow`, never on a parameter that is
// then halved (6e6 is an odd number of 4π turns from its reduction, so halving a reduced 6e6
// would give rx(-1.0726925012572051), the gate times -1).
TEST(GateCallStatements, AnglesFromTwoToTheTwentyAreReducedModuloFourPi) {
    // 2^20 is 1048576, so 1048575.9999999999 stays as written. Reduced angles here lie between -2π
    // and 2π, and the sign may turn: 6e6 becomes about -2.145. For `pow(1e308) @ rx(2)` the
    // product 2e308 is larger than any double, so multiplying in doubles before reducing would
    // give infinity. A parameter that is already infinite is refused, not reduced.
    expect_outcomes({
        {"qubit q; rx(3e6) q;", "Rx[0](5.2104928059223816)"},
        {"qubit q; rx(-3e6) q;", "Rx[0](-5.2104928059223816)"},
        {"qubit q; rx(1048575.9999999999) q;", "Rx[0](1048575.9999999999)"},
        {"qubit q; U(3e6, 1e9, 1e20) q;", "U[0](5.2104928059223816,-5.7057898836782011,5.5818331494642415)"},
        {"qubit[2] q; ctrl @ rx(3e6) q[0], q[1];", "Crx[0,1](5.2104928059223816)"},
        {"qubit q; ctrl @ gphase(3e6) q;", "P[0](5.2104928059223816)"},
        {"gate g(t) a { rx(t / 2) a; } qubit q; g(6e6) q;", "Rx[0](5.2104928059223816)"},
        // A whole power multiplies the angle as written: 6e6 reduced (by mpmath), not twice 3e6's
        // rounded reduction.
        {"qubit q; pow(2) @ rx(3e6) q;", "Rx[0](-2.1453850025144101)"},
        {"qubit q; pow(170141183460469231731687303715884105727) @ rz(1.7976931348623157e308) q;",
         "Rz[0](3.5239816551551693)"},
        {"qubit q; pow(0.5) @ rx(3e6) q;", "Rx[0](2.6052464029611908)"},
        // A whole power's angle is reduced from the exact product, however large.
        {"qubit q; pow(1e308) @ rx(2) q;", "Rx[0](5.3420406291249307)"},
        {"qubit q; ctrl @ pow(1e308) @ gphase(2) q;", "P[0](5.3420406291249307)"},
        {"qubit q; rx(1e308 * 10) q;", "[Q117] rx has a parameter that is not finite"},
        {"qubit q; rx(-1e308 * 10) q;", "[Q117] rx has a parameter that is not finite"},
    });
}

// Broadcasting makes two X gates but one timing entry, which lists both qubits. Its place is 1
// because H alone comes before them.
TEST(GateCallStatements, DurationIsCarriedBeforeTheFirstApplication) {
    auto program = read("qubit q0; qubit[2] q; h q0; x[20ns] q;");
    ASSERT_TRUE(program.ok()) << program.diagnostic().message;
    EXPECT_EQ(gate_test::ops_text(*program), "H[0] X[1] X[2]");
    ASSERT_EQ(program->timing.size(), 1u);
    // The size was asserted just above, so entry 0 exists; the optional duration gets its own
    // ASSERT before it is read.
    EXPECT_EQ(program->timing[0].kind, TimingKind::GateDuration);
    EXPECT_EQ(program->timing[0].qubits, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(program->timing[0].place, 1u);
    ASSERT_TRUE(program->timing[0].duration.has_value());
    EXPECT_EQ(program->timing[0].duration->amount, 20.0);
}

// Follows one context through several emissions, so each check depends on the calls above it.
TEST(GateEmission, RepeatsMarksAndTheGateBound) {
    ElabContext context;
    context.scopes.emplace_back();
    context.qubit_count = 3;
    // One flag for each qubit: qubit 1 alone counts as measured, so H on 0 leaves `dynamic` false
    // and the Cx that touches 1 sets it.
    context.measured_qubits = {0, 1, 0};
    context.qubits_in_gates = {0, 0, 0};
    context.current_line = 7;
    const Span span{1, 1, 0, 0};
    EXPECT_TRUE(qasm_emit_gate(context, GateKind::H, {}, {0}, span).ok());
    EXPECT_FALSE(context.dynamic);
    EXPECT_TRUE(qasm_emit_gate(context, GateKind::Cx, {}, {2, 1}, span).ok());
    EXPECT_TRUE(context.dynamic);  // qubit 1 was measured before
    EXPECT_EQ(context.qubits_in_gates, (std::vector<std::uint8_t>{1, 1, 1}));
    // Each gate takes its line from `current_line`, not from the span, whose line is 1.
    EXPECT_EQ(context.op_lines, (std::vector<std::uint64_t>{7, 7}));
    ASSERT_EQ(context.steps.size(), 2u);
    // A gate step holds the index of its gate in `ops`, so the second step points at op 1.
    EXPECT_EQ(std::get<Step::Gate>(context.steps[1].payload).op, 1u);

    // The repeated qubits 0 and 0 are not neighbours in {0, 2, 0}, so comparing adjacent operands
    // would miss them.
    auto repeated = qasm_emit_gate(context, GateKind::Ccx, {}, {0, 2, 0}, span);
    ASSERT_FALSE(repeated.ok());
    EXPECT_EQ(repeated.diagnostic().code, "Q109");
    EXPECT_EQ(repeated.diagnostic().message, "qubit 0 named twice in one gate");

    // Padding the list to one below the bound avoids emitting two million gates: the next X fills
    // the last place and the one after it is refused.
    context.ops.resize(qasm_gate_limit - 1);
    EXPECT_TRUE(qasm_emit_gate(context, GateKind::X, {}, {0}, span).ok());
    auto full = qasm_emit_gate(context, GateKind::X, {}, {0}, span);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.diagnostic().code, "Q210");
    EXPECT_EQ(full.diagnostic().message, "more than 2000000 gates");
}

// An X on more qubits than its own one is a gate held whole with its controls, and its full qubit
// count is added to a running total. Starting 3 below the bound, X on three qubits lands exactly
// on it and passes; the Cx adds nothing; X on two more goes past and is refused.
TEST(GateEmission, QubitsOfGatesHeldWhole) {
    ElabContext context;
    context.scopes.emplace_back();
    context.whole_gate_qubits = qasm_gate_limit - 3;
    const Span span{1, 1, 0, 0};
    EXPECT_TRUE(qasm_emit_gate(context, GateKind::X, {}, {0, 1, 2}, span).ok());
    EXPECT_TRUE(qasm_emit_gate(context, GateKind::Cx, {}, {0, 1}, span).ok());  // its own arity: not counted
    auto over = qasm_emit_gate(context, GateKind::X, {}, {0, 1}, span);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.diagnostic().message, "gates held whole on more than 2000000 qubits in all");
}

}  // namespace
}  // namespace vop::qasm
