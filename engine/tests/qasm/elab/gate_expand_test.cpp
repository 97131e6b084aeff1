/*
 * Checks how a call is replaced by the contents of a definition: binding of parameters and qubits,
 * the depth limit, and definitions that reuse a library gate's name. For such a name the
 * definition is compared with the built-in gate as a matrix, and the outcome decides which gate
 * comes out and whether there is a warning. Most tests go through whole programs; the last one
 * also calls `qasm_inline_gate_definition` to see the steps before they are written as gates.
 */
#include "qasm/elab/gate_expand.hpp"

#include <gtest/gtest.h>

#include <string>

#include "qasm/elab/gate_test_support.hpp"

namespace vop::qasm {
namespace {

using gate_test::expect_outcomes;
using gate_test::read;
using gate_test::warnings;

// Expected in full by the tests of warnings, where an empty string stands for no warning.
constexpr const char* rz_warning =
    "[Q213] `rz` is the program's own gate: its definition is not the gate the reader has built in under that name, "
    "global phase included, so the definition is what runs";

// g0 applies x; g(k) calls g(k-1). A call of g(k) puts the x at definition depth k + 1.
std::string chain(int last) {
    std::string text = "gate g0 a { x a; } ";
    for (int i = 1; i <= last; ++i) text += "gate g" + std::to_string(i) + " a { g" + std::to_string(i - 1) + " a; } ";
    return text + "qubit q; g" + std::to_string(last) + " q;";
}

// A definition that calls itself has no end, and the depth limit is what stops it. Arguments bind
// by position: in `g(0.5) q[2], q[0]` a is qubit 2 and b is 0, so `cx b, a` gives Cx[0,2].
TEST(GateExpansion, DefinitionsAndTheirDepth) {
    expect_outcomes({
        {"gate g a { x a; } qubit q; g q;", "X[0]"},
        {"gate g(t) a, b { rz(t) b; cx b, a; } qubit[3] q; g(0.5) q[2], q[0];", "Rz[0](0.5) Cx[0,2]"},
        {"gate r a { r a; } qubit q; r q;", "[Q209] gate definitions nest deeper than 32"},
        {"gate h a { h a; } qubit q; h q;", "[Q209] gate definitions nest deeper than 32"},
        {"gate g(a) q { rx(a) q; } qubit q; g(0.1, 0.2) q;", "[Q104] g takes 1 parameters and 1 qubits"},
        {"gate g a, b { cx a, b; } qubit q; g q;", "[Q104] g takes 0 parameters and 2 qubits"},
        {"gate g a { } qubit q; g q;", ""},
    });
    // The two sides of the limit: with 31 the x sits at depth 32 and is reached, with 32 it would
    // sit at 33.
    EXPECT_EQ(gate_test::outcome(chain(31)), "X[0]");
    EXPECT_EQ(gate_test::outcome(chain(32)), "[Q209] gate definitions nest deeper than 32");
}

TEST(GateExpansion, ParametersAreConstantsOfTheBody) {
    expect_outcomes({
        {"gate g(t) a { t = 1.0; } qubit q; g(0.5) q;",
         "[Q212] a gate's body holds gate calls, `gphase`, `barrier`, loops and conditions known on reading"},
        // The body sees its own names and the global ones, not the caller's.
        {"const float k = 0.25; gate g a { rx(k) a; } qubit q; g q;", "Rx[0](0.25)"},
    });
}

// A definition equal to the built-in gate comes out as that gate: s then z multiplies the |1> part
// by i and by -1, giving -i, which is Sdg. For `rz` written as u1 the two differ by a global
// phase, so under OpenQASM 3 the body runs and P comes out.
TEST(GateExpansion, DefinitionsUnderLibraryNames) {
    expect_outcomes({
        {"gate sdg a { s a; z a; } qubit q; sdg q; sdg q;", "Sdg[0] Sdg[0]"},
        {"OPENQASM 3; gate rz(t) a { u1(t) a; } qubit q; rz(0.1) q; rz(0.2) q; rz(0.1) q;",
         "P[0](0.10000000000000001) P[0](0.20000000000000001) P[0](0.10000000000000001)"},
        {"OPENQASM 2.0; qreg q[1]; gate rz(t) a { u1(t) a; } rz(0.1) q[0];", "Rz[0](0.10000000000000001)"},
        {"gate rx a { x a; } qubit q; rx q;", "X[0]"},
        {"gate u q { x q; } qubit q; u q;", "X[0]"},
        {"gate cx a, b { CX a, b; } qubit[2] q; cx q[0], q[1];", "Cx[0,1]"},
        {"gate CX a, b { cx a, b; ctrl @ gphase(1.5707963267948966) a; } qubit[2] q; CX q[0], q[1];", "Cx[0,1]"},
    });
    EXPECT_EQ(warnings("gate sdg a { s a; z a; } qubit q; sdg q;"), "");
    // The two calls have different parameters and both differ from the built-in `rz`, yet one
    // warning is expected for the name.
    EXPECT_EQ(warnings("OPENQASM 3; gate rz(t) a { u1(t) a; } qubit q; rz(0.1) q; rz(0.2) q;"), rz_warning);
    EXPECT_EQ(warnings("OPENQASM 2.0; qreg q[1]; gate rz(t) a { u1(t) a; } rz(0.1) q[0];"), "");
    EXPECT_EQ(warnings("gate CX a, b { cx a, b; ctrl @ gphase(1.5707963267948966) a; } qubit[2] q; CX q[0], q[1];"),
              "");
}

// u1(t) is rz(t) times the phase t/2. At t = 4π that phase is a full turn and the matrices agree,
// so the built-in Rz comes out; at 0.1 it is 0.05 and the body runs. A decision kept by name alone
// would carry the first answer over to the second call.
TEST(GateExpansion, TheDecisionIsKeptPerNameAndParameters) {
    auto program = read("OPENQASM 3; gate rz(t) a { u1(t) a; } qubit q;\nrz(0.1) q;\nrz(4 * 3.141592653589793) q;");
    ASSERT_TRUE(program.ok()) << program.diagnostic().message;
    // A turn of 4 pi makes the two the same matrix; 0.1 does not.
    EXPECT_EQ(gate_test::ops_text(*program), "P[0](0.10000000000000001) Rz[0](12.566370614359172)");
    ASSERT_EQ(program->warnings.size(), 1u);
    ASSERT_TRUE(program->warnings[0].position.has_value());
    EXPECT_EQ(program->warnings[0].position->line, 2u);
}

TEST(GateExpansion, GphaseAndFurtherLibraryNames) {
    ElabContext context;
    context.scopes.emplace_back();
    const Span span{1, 1, 0, 0};
    // `gphase` has no definition to open; it becomes one step that carries the phase and no
    // qubits.
    auto phase = qasm_inline_gate_definition(context, "gphase", std::vector<double>{0.5}, {}, span, 0);
    ASSERT_TRUE(phase.ok());
    ASSERT_EQ(phase->size(), 1u);
    EXPECT_EQ((*phase)[0], (BodyStep{{}, std::nullopt, GlobalPhase{0.5}}));
    auto none = qasm_inline_gate_definition(context, "gphase", {}, {}, span, 0);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.diagnostic().message, "gphase takes 1 parameter");
    // The depth is checked for library gates too, so even a plain `x` is refused at 33, while 32
    // is still allowed.
    auto deep = qasm_inline_gate_definition(context, "x", {}, std::vector<std::uint32_t>{0}, span, 33);
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.diagnostic().code, "Q209");
    auto at_limit = qasm_inline_gate_definition(context, "x", {}, std::vector<std::uint32_t>{0}, span, 32);
    EXPECT_TRUE(at_limit.ok());
    auto csx = qasm_inline_gate_definition(context, "csx", {}, std::vector<std::uint32_t>{4, 2}, span, 0);
    ASSERT_TRUE(csx.ok());
    ASSERT_EQ(csx->size(), 1u);
    // Here `csx` is still one Sx on qubit 2 with qubit 4 held apart as its control; splitting it
    // into standard gates comes later.
    EXPECT_EQ((*csx)[0].controls, (std::vector<ControlPair>{{4, true}}));
    EXPECT_EQ(std::get<Op>((*csx)[0].action), (Op{GateKind::Sx, {2}, {}}));

    expect_outcomes({
        {"qubit[2] q; rccx q[0], q[1];", "[Q104] rccx takes 0 parameters and 3 qubits"},
        {"qubit[3] q; rccx q[0], q[1], q[2];",
         "H[2] P[2](0.78539816339744828) Cx[1,2] P[2](-0.78539816339744828) Cx[0,2] P[2](0.78539816339744828) "
         "Cx[1,2] P[2](-0.78539816339744828) H[2]"},
        {"qubit q; u0(0.5) q;", ""},
        {"qubit q; u0 q;", "[Q104] u0 takes 1 parameters and 1 qubits"},
    });
}

}  // namespace
}  // namespace vop::qasm
