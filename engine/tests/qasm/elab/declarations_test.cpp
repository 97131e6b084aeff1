// Classical declarations, bit registers, assignments and expression statements.
#include <gtest/gtest.h>

#include "qasm/elab.hpp"
#include "qasm/elab/gate_test_support.hpp"

namespace {

using namespace vop::qasm;
using gate_test::read;

// Bits are numbered through the registers in order of declaration: a takes 0 and 1, b takes 2 to
// 4. So b[0] is bit 2 and a[1] is bit 1, and the pairs, qubit first, keep the order in which the
// measurements are written.
TEST(QasmElabDeclarations, BitRegisters) {
    auto program = read("bit[2] a; bit[3] b; qubit[5] q; measure q[0] -> b[0]; measure q[1] -> a[1];");
    ASSERT_TRUE(program) << program.diagnostic().message;
    EXPECT_EQ(program->num_bits, 5u);
    ASSERT_EQ(program->measurements.size(), 2u);
    EXPECT_EQ(program->measurements[0], (MeasurementPair{0, 2}));
    EXPECT_EQ(program->measurements[1], (MeasurementPair{1, 1}));

    // Registers of two blocks take local bits one after the other, numbered after the program's.
    auto local = read("qubit q; bit c; { bit[2] x; measure q -> x[1]; } { bit y; measure q -> y; }");
    ASSERT_TRUE(local) << local.diagnostic().message;
    // The steps are optional and are dereferenced below, so their presence has to be established
    // first.
    ASSERT_TRUE(local->steps);
    // c is bit 0 and x takes bits 1 and 2, so x[1] is bit 2. The second block does not reuse the
    // numbers of the first, which puts y at bit 3.
    EXPECT_EQ(std::get<Step::Measure>((*local->steps)[0].payload).bit, 1u + 1u);
    EXPECT_EQ(std::get<Step::Measure>((*local->steps)[1].payload).bit, 1u + 2u);
    // Only c counts as a bit of the program; the three local bits are left out.
    EXPECT_EQ(local->num_bits, 1u);
}

// The last character of a bit string is bit 0, so "01" leaves a 1 in bit 0, and the program is
// refused because no measurement overwrites it. The order matters: `c = 1` followed by a
// measurement is accepted, the reverse is not. An integer is spread over the bits, so 2 sets only
// b[1], and measuring into b[1] is enough. 3 fits `bit[2]`, while 5 needs three bits.
TEST(QasmElabDeclarations, BitsOnReading) {
    gate_test::expect_outcomes({
        {"bit[2] c = \"10\"; c = \"01\"; qubit q;",
         "[Q319] bit 0 of the program holds 1 from a declaration or an assignment and no measurement writes it: "
         "the results carry what measurement writes; measure into it, or give it 0"},
        {"int x = 2; bit[2] b = x; qubit q; measure q -> b[1];", ""},
        {"bit[2] c = 3; qubit[2] q; measure q -> c;", ""},
        {"qubit q; bit d; measure q -> d; bit e = d;",
         "[Q319] a bit's initial value is a measurement or a value known on reading"},
        {"bit[2] c = 5; qubit q;", "[Q110] `c` is bit[2]; an integer does not fit it"},
        {"qubit q; bit c; c = 1; measure q -> c;", ""},
        {"qubit q; bit c; measure q -> c; c = 1;",
         "[Q319] only measurement results may be assigned to bits that a measurement has written, or under a "
         "condition on measured bits"},
        {"qubit q; bit c; c += 1;", "[Q319] only measurement results may be assigned to bits"},
        {"qubit q; bit c; measure q -> c; bit[1] d; d = c;", "[Q319] only measurement results may be assigned to bits"},
        {"extern f(int) -> bit; qubit q; bit b = f(1);",
         "[Q125] f is an `extern`: its body is outside the program, so the reader cannot run it"},
        {"extern f(int) -> bit; qubit q; bit b; b = f(1);",
         "[Q125] f is an `extern`: its body is outside the program, so the reader cannot run it"},
        {"input bit b;", "[Q115] only `int` and `uint` are read here, not `bit`"},
        {"qubit q; bit pi;", "[Q106] `pi` is a word of the language; give the register another name"},
    });
}

// A variable declared without a value reads as zero, so f + i + b gives 0. The width is checked on
// each assignment: 120 + 10 passes 127, the largest `int[8]`. Under `OPENQASM 2` the sign `^` is a
// power, so 2 ^ 3 gives 8, where version 3 would read an exclusive or and give 1.
TEST(QasmElabDeclarations, VariablesConstantsAndInputs) {
    gate_test::expect_outcomes({
        {"const int n;", "[Q004] the constant n needs a value"},
        {"const int n = 3; n = 4;", "[Q127] `n` is a constant; it cannot be assigned"},
        {"qubit q; const float t = 0.25; rx(t * 2) q;", "Rx[0](0.5)"},
        {"input int k; qubit q;", "[Q114] the program takes `input int k`; give k a value"},
        {"input float x; qubit q;", "[Q115] only `int` and `uint` are read here, not `float`"},
        {"input angle[20] theta;", "[Q115] only `int` and `uint` are read here, not `angle`"},
        {"output int r = 1; r = 2; qubit q; rx(r) q;", "Rx[0](2)"},
        {"int[8] x = 120; x += 10;", "[Q112] 130 does not fit in `int[8]`, the type of x"},
        {"qubit q; int x = 1; x += 2; x *= 5; rx(x) q;", "Rx[0](15)"},
        {"qubit q; float f; int i; bool b; rx(f + i + b) q;", "Rx[0](0)"},
        {"OPENQASM 2; qubit q; float[64] x = 2 ^ 3; rx(x) q;", "Rx[0](8)"},
        {"qubit q; stretch s; duration d = 20ns;", ""},
    });
}

// A value supplied for an input goes through the same range check as an assignment, so -1 is
// refused for `uint`. The value 200 fits `uint[8]`, which ends at 255, but would not fit `int[8]`.
TEST(QasmElabDeclarations, InputsAreConvertedToTheirType) {
    auto refused = qasm_front_end("input uint k; qubit q;", {{"k", -1}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.diagnostic().code, "Q112");
    auto program = qasm_front_end("input uint[8] k; qubit q; rx(k) q;", {{"k", 200}});
    ASSERT_TRUE(program) << program.diagnostic().message;
    EXPECT_EQ(gate_test::ops_text(*program), "Rx[0](200)");
}

// The kind of the target decides the refusal: qubits, an unknown name and a variable that is not a
// bit each have their own message. Qubits are refused on the right-hand side as well.
TEST(QasmElabDeclarations, Assignments) {
    gate_test::expect_outcomes({
        {"int x; qubit q; x = measure q;", "[Q128] `x` is not a bit: a measurement gives bits"},
        {"qubit q; q = 1;", "[Q110] `q` is qubits; qubits are changed by gates"},
        {"qubit q; y = 1;", "[Q102] unknown name y"},
        {"qubit q; int x = 1; x = q;", "[Q110] `q` is qubits, not a value"},
        {"qubit q; input int k; k = 2;", "[Q114] the program takes `input int k`; give k a value"},
    });
    // With a value for k the reader gets past the declaration, so the refusal of the assignment
    // itself can be seen. In the table above, the same program stops earlier because k has no
    // value.
    auto input = qasm_front_end("qubit q; input int k; k = 2;", {{"k", 1}});
    ASSERT_FALSE(input);
    EXPECT_EQ(input.diagnostic().message, "`k` is an input; it cannot be assigned");
    // An unknown target that is measured into is read as bits.
    EXPECT_EQ(gate_test::outcome("qubit q; z = measure q;"),
              "[Q102] no bit register named z; declare it first, e.g. `bit[2] z;`");
}

// The result is dropped, so `sin(1)` leaves no operation, but the call is still resolved and run:
// an unknown name and an `extern` are refused just as they are inside an expression.
TEST(QasmElabDeclarations, CallsStandingAsStatements) {
    gate_test::expect_outcomes({
        {"qubit q; sin(1);", ""},
        {"qubit q; nothing(1);", "[Q102] unknown function nothing"},
        {"extern f(int); qubit q; f(1);",
         "[Q125] f is an `extern`: its body is outside the program, so the reader cannot run it"},
    });
}

}  // namespace
