/*
 * Checks what is settled when a gate is defined, before anything calls it. Qubit names in the body
 * are looked up at once, also inside nested blocks, while a parameter such as `rz(theta)` is not
 * evaluated yet and passes.
 */
#include "qasm/elab/gate_definitions.hpp"

#include <gtest/gtest.h>

#include "qasm/elab/gate_test_support.hpp"

namespace vop::qasm {
namespace {

using gate_test::expect_outcomes;
using gate_test::read;

// Gates and subroutines share their names with each other and with library gates such as `h`, so
// the order of a clashing `def` and `gate` does not matter. Repeated `opaque` declarations are
// accepted. Hardware qubits such as `$3` may stand in a body, since they need no declaration.
TEST(GateDefinitions, RecordedAndRefused) {
    expect_outcomes({
        {"gate g a { h a; } qubit q; g q;", "H[0]"},
        {"{ gate g a { h a; } } qubit q;",
         "[Q105] declare `gate` at the top level, outside `if` blocks, loops and subroutines"},
        {"{ def f() { } } qubit q;", "[Q105] declare `def` at the top level, outside `if` blocks, loops and subroutines"},
        {"gate g a { h b; } qubit q;", "[Q102] b is not a qubit of gate g"},
        {"gate g a { cx a, q[0]; } qubit[1] q;", "[Q102] q is not a qubit of gate g"},
        {"gate g a { { if (true) { barrier a, r; } } } qubit r;", "[Q102] r is not a qubit of gate g"},
        {"gate g a { rz(theta) a; } qubit q;", ""},
        {"gate g a { x $3; } g $0;", "X[3]"},
        {"gate U(t) q { } qubit q;", "[Q106] `U` is a gate the language builds in, not one a program defines"},
        {"gate gphase q { } qubit q;", "[Q106] `gphase` is a gate the language builds in, not one a program defines"},
        {"gate g a { x a; } gate g a { y a; } qubit q;", "[Q101] g is declared twice"},
        {"def g(qubit a) { } gate g a { x a; } qubit q;", "[Q101] g is declared twice"},
        {"gate g a { x a; } def g(qubit a) { } qubit q;", "[Q101] g is declared twice"},
        {"def h(qubit q) { } qubit q;", "[Q101] h is declared twice"},
        {"def cnot(qubit a, qubit b) { } qubit q;", "[Q101] cnot is declared twice"},
        {"opaque foo q; opaque foo q; qubit q;", ""},
        {"extern f(int[8]) -> bit; qubit q;", ""},
    });
}

// The position is that of the operand, not of the statement: `q[0]` begins at column 18 of the
// second line and is 4 characters long.
TEST(GateDefinitions, BodyRefusalPointsAtTheOperand) {
    auto program = read("qubit[1] q;\ngate g a { cx a, q[0]; }");
    ASSERT_FALSE(program.ok());
    ASSERT_TRUE(program.diagnostic().position.has_value());
    EXPECT_EQ(program.diagnostic().position->line, 2u);
    EXPECT_EQ(program.diagnostic().position->column, 18u);
    EXPECT_EQ(program.diagnostic().position->length, 4u);
}

}  // namespace
}  // namespace vop::qasm
