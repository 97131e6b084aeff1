/*
 * Checks what a gate body may hold and what calling the gate then gives. Small programs are read
 * in full and compared as text: the gates that come out, such as `Rx[0](2)`, or a refusal as
 * `[code] message`. Where a text cannot show enough, `read` gives the program itself, so that
 * barriers, warnings and positions can be looked at. Two tests build a context or a scope by hand
 * and call the body code directly, which lets them start at a limit or fix the order of insertion.
 */
#include "qasm/elab/gate_bodies.hpp"

#include <gtest/gtest.h>

#include "qasm/elab/gate_test_support.hpp"

namespace vop::qasm {
namespace {

using gate_test::expect_outcomes;
using gate_test::read;

// Kept in one place because the same refusal answers several kinds of statement; the text must
// match the reader's message to the letter.
constexpr const char* q212 =
    "[Q212] a gate's body holds gate calls, `gphase`, `barrier`, loops and conditions known on reading";

// Ranges include both ends and may carry a step in the middle: `[2:-1:1]` runs 2, then 1, while
// `[3:1]` is empty and runs no times. A number is a condition too, and -0.0 counts as false. A
// `gphase` leaves nothing in the gate text, so its cases expect an empty string or just the gates
// beside it.
TEST(GateBodies, StatementsABodyHolds) {
    expect_outcomes({
        {"gate g a, b { h a; cx a, b; } qubit[2] q; g q[0], q[1];", "H[0] Cx[0,1]"},
        {"gate g a { for int i in [0:2] { rx(i) a; } } qubit q; g q;", "Rx[0](0) Rx[0](1) Rx[0](2)"},
        {"gate g a { for i in {2, 0.5} { rx(i) a; } } qubit q; g q;", "Rx[0](2) Rx[0](0.5)"},
        {"gate g a { for int i in [2:-1:1] { rx(i) a; } } qubit q; g q;", "Rx[0](2) Rx[0](1)"},
        {"gate g a { for int i in [3:1] { x a; } } qubit q; g q;", ""},
        // A bit string runs element 0 (the last digit written) first.
        {"const bit[3] b = \"011\"; gate g a { for bool v in b { if (v) { x a; } else { y a; } } } qubit q; g q;",
         "X[0] X[0] Y[0]"},
        {"gate g a { if (1) { x a; } else { y a; } } qubit q; g q;", "X[0]"},
        {"gate g a { if (0.0) { x a; } else if (2 > 1) { z a; } else { y a; } } qubit q; g q;", "Z[0]"},
        {"gate g a { if (-0.0) { x a; } else { y a; } } qubit q; g q;", "Y[0]"},
        {"gate g a { if (false) { x a; } } qubit q; g q;", ""},
        {"gate g a { { h a; } const int n = 2; rx(n) a; } qubit q; g q;", "H[0] Rx[0](2)"},
        {"gate g a { gphase(0.5); } qubit q; g q;", ""},
        {"gate g(t) a { gphase(t); rz(t) a; } qubit q; g(0.5) q;", "Rz[0](0.5)"},
    });
}

// The kind of statement decides, not whether it would do anything: `while (false)` is refused
// although its body could not run, and `int k` is refused where `const int` is held. Both ends of
// a range count, so `[0:20000000]` is 20000001 turns, one past the bound.
TEST(GateBodies, StatementsABodyRefuses) {
    expect_outcomes({
        {"gate g a { measure a; } qubit q; g q;", q212},
        {"gate g a { reset a; } qubit q; g q;", q212},
        {"gate g a { int k = 1; } qubit q; g q;", q212},
        {"gate g a { while (false) { } } qubit q; g q;", q212},
        {"gate g a { gate h b { x b; } } qubit q; g q;", q212},
        {"gate g a { if (1im) { x a; } } qubit q; g q;", "[Q110] a condition is true or false"},
        {"gate g a { for int i in [0:0:2] { x a; } } qubit q; g q;", "[Q313] a range's step is not 0"},
        {"gate g a { for int i in 2.5 { x a; } } qubit q; g q;",
         "[Q313] a loop runs over a range `[a:b]`, a set `{a, b}` or an array"},
        {"gate g a { for int i in [0:20000000] { x a; } } qubit q; g q;",
         "[Q312] the loop runs 20000001 times, so the program unrolls past 20000000 statements"},
        {"bit[2] c; qubit q; c[0] = measure q; gate g a { for bool v in c { x a; } } g q;",
         "[Q116] `c` holds measured bits: a loop runs over values known on reading"},
        // Bits no measurement writes are a value known on reading.
        {"bit[2] c; gate g a { for bool v in c { x a; } } qubit q; g q;", "X[0] X[0]"},
    });
    // Nothing is refused until the gate is called.
    EXPECT_EQ(gate_test::outcome("gate g a { measure a; } qubit q; x q;"), "X[0]");
    // The refusal points at the statement of the body.
    auto program = read("gate g a {\n  x a;\n  reset a;\n}\nqubit q;\ng q;");
    // These two must be ASSERTs: the diagnostic exists on failure alone, and its position is
    // optional, so the lines after them would otherwise read a value that is not there.
    ASSERT_FALSE(program.ok());
    ASSERT_TRUE(program.diagnostic().position.has_value());
    EXPECT_EQ(program.diagnostic().position->line, 3u);
    // Lines and columns count from 1, so `reset` after two spaces stands in column 3.
    EXPECT_EQ(program.diagnostic().position->column, 3u);
}

// The loop itself is valid; the refusal comes from `rx(i)` after its closing brace, where `i` is
// an unknown name again.
TEST(GateBodies, LoopVariableIsSeenOnlyInsideTheLoop) {
    auto program = read("gate g a { for int i in [0:1] { x a; } rx(i) a; } qubit q; g q;");
    ASSERT_FALSE(program.ok());
    EXPECT_EQ(program.diagnostic().code, "Q102");
}

// The parameters are declared as b, a on purpose, so that declaration order and name order give
// different lists.
TEST(GateBodies, BarrierWithoutOperandsCoversTheArgumentsInNameOrder) {
    auto program = read("gate g b, a { barrier; x a; barrier b; } qubit[2] q; g q[0], q[1];");
    ASSERT_TRUE(program.ok()) << program.diagnostic().message;
    EXPECT_EQ(gate_test::ops_text(*program), "X[1]");
    ASSERT_EQ(program->timing.size(), 2u);
    // a is q[1] and b is q[0]: the names in byte order give (a, b).
    EXPECT_EQ(program->timing[0].qubits, (std::vector<std::uint32_t>{1, 0}));
    // A timing entry's place is the number of gates that come before it: 0 for the bare barrier, 1
    // for the one after `x a`.
    EXPECT_EQ(program->timing[0].place, 0u);
    EXPECT_EQ(program->timing[1].qubits, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(program->timing[1].place, 1u);
}

TEST(GateBodies, PragmaInABodyIsWarnedAbout) {
    auto program = read("gate g a {\npragma hello\n  x a;\n}\nqubit q;\ng q;");
    ASSERT_TRUE(program.ok()) << program.diagnostic().message;
    EXPECT_EQ(gate_test::ops_text(*program), "X[0]");
    ASSERT_EQ(program->warnings.size(), 1u);
    EXPECT_EQ(program->warnings[0].code, "Q013");
}

// Starts with the counter already at its limit, so a single plain statement is one level too many
// and no deep program has to be written.
TEST(GateBodies, SharedNestingCounterStopsAt256) {
    ElabContext context;
    context.scopes.emplace_back();
    context.nesting_depth = 256;
    context.text = "x a;";
    Statement statement(Statement::Barrier{}, Span{1, 1, 0, 4});
    std::vector<BodyStep> steps;
    auto refused = qasm_gate_body_statement(context, statement, steps, 0);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.diagnostic().code, "Q006");
    EXPECT_EQ(refused.diagnostic().message,
              "the program nests deeper than 256 levels in all through the gates and subroutines it calls "
              "(statements, expressions and calls together); call fewer levels deep, or nest less in each");
    // The refused call must leave the counter as it found it, or later statements would be
    // measured against a wrong depth.
    EXPECT_EQ(context.nesting_depth, 256u);
}

// Inserted as b, then a, with the larger qubit under a: the result {9, 5} can come from name order
// but not from insertion order or sorted qubit numbers. The constant t holds no qubits and is left
// out.
TEST(GateBodies, ScopeQubitsInNameOrder) {
    Scope scope;
    scope.insert_or_assign("b", Binding::qubits(make_register_list({5})));
    scope.insert_or_assign("a", Binding::qubits(make_register_list({9})));
    ValueType type;
    type.kind = ValueTypeKind::Float;
    scope.insert_or_assign("t", Binding::variable(type, ClassicalValue::real(1.0), VariableRole::Constant));
    EXPECT_EQ(gate_scope_qubits(scope), (std::vector<std::uint32_t>{9, 5}));
}

}  // namespace
}  // namespace vop::qasm
