// `if`, `for`, `while`, `switch`, `break`, `continue`, `return` and `end`: decided on reading
// or unrolled into forward jumps on measured bits, with the classical state merged where the
// paths join.
#include <gtest/gtest.h>

#include "qasm/elab/flow_test_support.hpp"
#include "qasm/elab/value_test_support.hpp"

namespace {

using namespace vop::qasm;
using flow_test::expect_steps;
using gate_test::expect_outcomes;

// Prefix for programs that need measured bits. It emits M0>0 and M1>1 as steps 0 and 1, so the
// first jump of a test that uses it is step 2 and every jump target counts from there.
constexpr const char* control_flow_two = "qubit[2] q; bit[2] c; c = measure q; ";

// The result is a temporary: a `.c_str()` taken from it stays valid only to the end of the full
// expression, so it is used directly inside the `expect_` call and must not be kept in a table.
std::string with_two(const char* rest) { return std::string(control_flow_two) + rest; }

// Steps are numbered from 0, and a `J` leaves when its test holds, so an `if` emits the opposite
// test and falls into its body. In the `else if` program, step 2 goes to 5 when c[0] is not 1;
// otherwise H runs at 3 and step 4 jumps to 7, past the second branch. For `||`, the first test
// jumps forward into the body at 4 when it holds, and only the last one skips the body.
TEST(QasmControlFlow, IfOnAMeasuredBitJumpsOverItsBody) {
    expect_steps({
        {"qubit[2] q; bit[2] c; c[0] = measure q[0]; if (c[0]) { x q[1]; }", "M0>0 J[0]!=1>3 X[1]"},
        {"qubit[2] q; bit[2] c; c = measure q; if (c[0]) { h q[0]; } else if (c[1]) { x q[0]; }",
         "M0>0 M1>1 J[0]!=1>5 H[0] G>7 J[1]!=1>7 X[0]"},
        {"qubit[2] q; bit[2] c; c = measure q; if (c[0]) { h q[0]; } else { x q[0]; }",
         "M0>0 M1>1 J[0]!=1>5 H[0] G>6 X[0]"},
        {"qubit[2] q; bit[2] c; c = measure q; if (c == 2 || c[0]) x q[0];",
         "M0>0 M1>1 J[0,1]==2>4 J[0]!=1>5 X[0]"},
        // Decided on reading: only the chosen body, and the program stays static.
        {"qubit q; if (1 < 2) { x q; } else { y q; }", "static: X[0]"},
        {"qubit q; if (false) { x q; } else if (true) { y q; } else { z q; }", "static: Y[0]"},
        {"qubit q; if (false) { x q; }", "static: "},
    });
    // q[1] is acted on but never measured, so an added final measurement would show up as a second
    // pair here.
    auto program = gate_test::read("qubit[2] q; bit[2] c; c[0] = measure q[0]; if (c[0]) { x q[1]; }");
    ASSERT_TRUE(program);
    EXPECT_EQ(gate_test::pairs_text(*program), "0>0");  // no implicit final measurement
}

// A body chosen on reading leaves its declarations visible afterwards, while the body of a
// measured `if` has a scope of its own, so its x is unknown after it. At the join, a variable with
// the same value on both paths stays known. With different values it becomes unknown, and the
// refusal comes where `rx(x)` needs it. An `if` without `else` still has two paths: 1 from the
// body and 0 from the skipped one.
TEST(QasmControlFlow, IfScopesAndMergedValues) {
    expect_outcomes({
        {"qubit q; if (true) { int x = 1; } x = 2; rx(x) q;", "Rx[0](2)"},
        {"qubit q; bit c; c = measure q; if (c) { int x = 1; } x = 2;", "[Q102] unknown name x"},
        {with_two("int x = 0; if (c[0]) { x = 1; } else { x = 1; } rx(x) q[0];").c_str(), "Rx[0](1)"},
        {with_two("int x = 0; if (c[0]) { x = 1; } else { x = 2; } rx(x) q[0];").c_str(),
         "[Q116] not known on reading: `x` is assigned differently on the paths of a condition on measured bits"},
        {with_two("int x = 0; if (c[0]) { x = 1; } rx(x) q[0];").c_str(),
         "[Q116] not known on reading: `x` is assigned differently on the paths of a condition on measured bits"},
        // A later branch is charged as a statement even when the first emitted nothing.
    });
    // The first branch is dropped on reading and the second depends on a measured bit, so this
    // mixes both kinds in one chain. Only success is checked, not the steps.
    auto program = gate_test::read(with_two("if (false) { x q[0]; } else if (c[0]) { y q[0]; }"));
    ASSERT_TRUE(program) << program.diagnostic().message;
}

// When both branches return, nothing reaches `y = 5`, and the two paths leave with y at 0, so y
// stays known after the call. In the second program one path leaves with 0 and the other with 2,
// so the merge at the end of the call loses the value.
TEST(QasmControlFlow, IfWhoseEveryBranchReturns) {
    expect_outcomes({
        {"qubit q; bit c; c = measure q; int y = 0; def f() { if (c) { return; } else { return; } y = 5; } f(); "
         "rx(y) q;",
         "Rx[0](0)"},
        // A plain return after a measured one: both paths merge.
        {"qubit q; bit c; c = measure q; int y = 0; def f() { if (c) { return; } y = 2; return; } f(); rx(y) q;",
         "[Q116] not known on reading: `y` is assigned differently on the paths of a condition on measured bits"},
    });
}

// Ranges include their end, so [0:20000000] makes 20000001 passes, one over the limit, and is
// refused although its body is empty. A set runs in the order written. `int[2]` holds -2 to 1, so
// [0:4] fails at its third value, 2. The `bit[3]` program measures into b[0] and b[2] because a 1
// set on reading must later be overwritten by a measurement. A `break` inside a subroutine does
// not see the loop of its caller.
TEST(QasmControlFlow, ForLoops) {
    expect_outcomes({
        {"qubit q; for int i in [0:2] { rx(i) q; }", "Rx[0](0) Rx[0](1) Rx[0](2)"},
        {"qubit q; for i in {3, 1} { rx(i) q; }", "Rx[0](3) Rx[0](1)"},
        {"qubit q; for int i in [0:2] { x q; break; y q; }", "X[0]"},
        {"qubit q; for int i in [0:3] { if (i == 1) continue; rx(i) q; }", "Rx[0](0) Rx[0](2) Rx[0](3)"},
        {"qubit q; bit[3] b = \"101\"; for bool v in b { if (v) x q; else y q; } measure q -> b[0]; "
         "measure q -> b[2];",
         "X[0] Y[0] X[0]"},
        {"qubit q; for float f in [0:1] { rx(f / 2) q; }", "Rx[0](0) Rx[0](0.5)"},
        {"qubit q; for int i in [0:1] { i = 5; }", "[Q127] `i` is a loop's variable; it cannot be assigned"},
        {"qubit q; for int[2] i in [0:4] { }", "[Q112] 2 does not fit in `int[2]`, the type of i"},
        {"qubit q; for int i in [0:20000000] { }",
         "[Q312] the loop runs 20000001 times, so the program unrolls past 20000000 statements"},
        {"qubit q; bit c; c = measure q; for int i in c { }",
         "[Q116] `c` holds measured bits: a loop runs over values known on reading"},
        {"qubit q; for int i in 1.5 { }", "[Q313] a loop runs over a range `[a:b]`, a set `{a, b}` or an array"},
        {"qubit q; break;", "[Q314] `break` outside a loop"},
        {"qubit q; def f() { break; } for int i in [0:1] { f(); }", "[Q314] `break` outside a loop"},
    });
}

// Each pass is unrolled with its own test. A `break` has the same target in both passes: step 7,
// after the last X. A `continue` goes to the start of the next pass, which is step 4 from the
// first pass; from the last pass it goes to step 7, the Y that follows the loop.
TEST(QasmControlFlow, BreakUnderAMeasuredConditionJumpsToTheLoopsEnd) {
    expect_steps({
        {"qubit q; bit c; c = measure q; for int i in [0:1] { if (c) { break; } x q; }",
         "M0>0 J[0]!=1>3 G>7 X[0] J[0]!=1>6 G>7 X[0]"},
        {"qubit q; bit c; c = measure q; for int i in [0:1] { if (c) { continue; } x q; } y q;",
         "M0>0 J[0]!=1>3 G>4 X[0] J[0]!=1>6 G>7 X[0] Y[0]"},
    });
}

// A condition known on reading is evaluated again before each pass, and the loop unrolls until it
// fails. The declared maximum is checked even for `while (false)`: a negative number, a real, a
// missing number and 2 to the power 64, one more than 64 unsigned bits hold, are refused, while
// `+2` is accepted. With a maximum of 2, `while (true)` stops with n at 2 instead of running into
// the limit of 1000000.
TEST(QasmControlFlow, WhileLoops) {
    expect_outcomes({
        {"qubit q; int n = 0; while (n < 3) { rx(n) q; n += 1; }", "Rx[0](0) Rx[0](1) Rx[0](2)"},
        {"qubit q; int n = 0; while (true) { n += 1; if (n == 2) break; } rx(n) q;", "Rx[0](2)"},
        {"qubit q; bit c; c = measure q; while (c) { x q; }",
         "[Q310] this `while` reads measured bits, so the reader cannot bound it: write it as a `for` over a range, "
         "or add `@vop.max_iterations N` before it to run it at most N times"},
        {"qubit q; @vop.max_iterations -7\nwhile (false) { }", "[Q004] write `@vop.max_iterations N`, N a whole number"},
        {"qubit q; @vop.max_iterations 7.0\nwhile (false) { }", "[Q004] write `@vop.max_iterations N`, N a whole number"},
        {"qubit q; @vop.max_iterations\nwhile (false) { }", "[Q004] write `@vop.max_iterations N`, N a whole number"},
        {"qubit q; @vop.max_iterations 18446744073709551616\nwhile (false) { }",
         "[Q004] write `@vop.max_iterations N`, N a whole number"},
        {"qubit q; int n = 0; @vop.max_iterations +2\nwhile (true) { n += 1; } rx(n) q;", "Rx[0](2)"},
        {"qubit q; while (true) { }",
         "[Q312] this `while` runs 1000000 times on reading and its condition still holds; write it as a `for` over "
         "a range, or give it a condition that ends"},
    });
    // There are no backward jumps: three copies of test, X and measurement fill steps 1 to 9, and
    // each test leaves to step 10. No test follows the third copy, so a run whose bit is still 1
    // simply goes on. With a maximum of 0 nothing is emitted and the program stays static,
    // although its condition reads a measured bit.
    expect_steps({
        {"qubit q; bit c; c = measure q; @vop.max_iterations 3\nwhile (c) { x q; c = measure q; }",
         "M0>0 J[0]!=1>10 X[0] M0>0 J[0]!=1>10 X[0] M0>0 J[0]!=1>10 X[0] M0>0"},
        {"qubit q; bit c; c = measure q; @vop.max_iterations 0\nwhile (c) { x q; }", "static: "},
    });
    // The maximum can cut off a run that would have looped again, so reading succeeds but says so.
    // The warning is given for a maximum of 0 too, where the body never runs.
    EXPECT_EQ(gate_test::warnings("qubit q; bit c; c = measure q; @vop.max_iterations 3\nwhile (c) { x q; }"),
              "[Q311] this `while` runs at most 3 times, as declared: a run that still meets its condition then "
              "stops looping");
    EXPECT_EQ(gate_test::warnings("qubit q; bit c; c = measure q; @vop.max_iterations 0\nwhile (c) { x q; }"),
              "[Q311] this `while` runs at most 0 times, as declared: a run that still meets its condition then "
              "stops looping");
}

// An `end` reached on reading stops the reader at once, so the unknown gate after it is not
// refused. Under a measured bit it becomes a jump to the end of the program, here step 4, and the
// rest is still read for the other path.
TEST(QasmControlFlow, EndStopsReading) {
    expect_steps({
        {"qubit q; x q; end; undefined q;", "static: X[0]"},
        {"qubit q; bit c; c = measure q; if (c) { end; } x q;", "M0>0 J[0]!=1>3 G>4 X[0]"},
    });
}

// The first matching case wins and there is no fall through: 2 matches `case 1, 2`, so the later
// `case 2` is ignored. Labels after the match are not evaluated, which is why the unknown name
// `nothing` passes. The bit string "10" reads as 2, with bit 1 set, so b[1] is the bit that has to
// be measured afterwards.
TEST(QasmControlFlow, SwitchOnAValueKnownOnReading) {
    expect_outcomes({
        {"qubit q; switch (2) { case 1, 2 { x q; } case 2 { y q; } }", "X[0]"},
        {"qubit q; switch (3) { case 1 { x q; } default { z q; } }", "Z[0]"},
        {"qubit q; switch (3) { case 1 { x q; } }", ""},
        {"qubit q; switch (1) { case 1 { x q; } case nothing { } }", "X[0]"},
        {"qubit q; switch (1.5) { case 1 { x q; } }", "[Q110] a `switch` reads an integer"},
        {"qubit q; switch (q) { case 1 { x q; } }", "[Q110] `q` is qubits; a `switch` reads an integer"},
        {"qubit q; bit[2] b = \"10\"; switch (b) { case 2 { x q; } } measure q -> b[1];", "X[0]"},
    });
}

// With several labels, each one but the last jumps into the body on a match, and the last jumps
// past it on a mismatch: value 1 goes from step 2 to 4, value 2 falls through step 3 to 4, and the
// others go to 6. A case ends with a jump to the end of the `switch`, even when that is the next
// step, as with G>5 at step 4.
TEST(QasmControlFlow, SwitchOnMeasuredBits) {
    expect_steps({
        {with_two("switch (c) { case 1, 2 { x q[0]; } default { z q[0]; } }").c_str(),
         "M0>0 M1>1 J[0,1]==1>4 J[0,1]!=2>6 X[0] G>7 Z[0]"},
        {with_two("switch (c) { case 3 { x q[0]; } }").c_str(), "M0>0 M1>1 J[0,1]!=3>5 X[0] G>5"},
    });
    // Two bits hold 0 to 3, so label 4 could not match and is refused. Without a `default`, the
    // path on which no case matches also joins at the end with x still 1, so a case that sets 2
    // makes x unknown. With a `default` that sets 2 as well, the paths agree.
    expect_outcomes({
        {with_two("switch (c) { case 1.5 { } }").c_str(), "[Q110] 1.5 is not an integer"},
        {with_two("switch (c) { case 4 { } }").c_str(), "[Q304] 4 does not fit in 2 bits"},
        // Every case starts from the values before the `switch`.
        {with_two("int x = 1; switch (c) { case 0 { x = 2; } case 1 { rx(x) q[0]; } default { } }").c_str(),
         "Rx[0](1)"},
        {with_two("int x = 1; switch (c) { case 0 { x = 2; } default { x = 2; } } rx(x) q[0];").c_str(), "Rx[0](2)"},
        {with_two("int x = 1; switch (c) { case 0 { x = 2; } } rx(x) q[0];").c_str(),
         "[Q116] not known on reading: `x` is assigned differently on the paths of a condition on measured bits"},
    });
}

// An int result must be known on reading, so a measured bit may not choose which `return` supplies
// it.
TEST(QasmControlFlow, ReturnUnderAMeasuredCondition) {
    expect_outcomes({
        {"qubit q; bit c; c = measure q; def f() -> int { if (c) { return 1; } return 2; } int y = f();",
         "[Q315] a `return` with a value under a condition on measured bits: the value would be known only at "
         "run time"},
        {"qubit q; return;", "[Q314] `return` outside a subroutine"},
    });
    // Both returns give the same measured bit c, so the call can still serve as a condition. The
    // first return jumps to step 3, just after the body, where bit 0 is tested again for the
    // caller's `if`.
    expect_steps({
        {"qubit q; bit c; c = measure q; def f() -> bit { if (c) { return c; } return c; } if (f()) x q;",
         "M0>0 J[0]!=1>3 G>3 J[0]!=1>5 X[0]"},
    });
}

// Copies of the state kept for the paths of measured conditions share the array's elements:
// ten thousand of them cost no copy of its hundred thousand elements (copied, they would take
// tens of GiB).
TEST(QasmControlFlow, KeptStatesShareLargeValues) {
    auto program = gate_test::read(
        "array[int[8], 100000] a; qubit q; bit c; c = measure q; "
        "for int i in [0:9999] { if (c) { break; } }");
    ASSERT_TRUE(program) << program.diagnostic().message;
    // One step is the measurement, and each pass adds the test and the jump of its `break`: 1 + 2
    // * 10000 = 20001.
    EXPECT_EQ(program->steps->size(), 1u + 2u * 10000u);
}

// Writing an array that a kept state shares copies it: each copy a `break` keeps is charged to
// the memory estimate as a value made, so such copies stop reading at 512 MiB.
TEST(QasmControlFlow, CopiesForKeptStatesAreCharged) {
    // Reads a program whose loop writes the array and then breaks in each pass, and gives the
    // bytes charged by the end. The write comes before the `break`, so the state kept for that
    // path needs its own copy.
    auto held_after = [](int passes) {
        auto e = value_test::prepare("array[int[8], 1000] a; qubit q; bit c; c = measure q; for int i in [1:" +
                                         std::to_string(passes) + "] { if (c) { a[0] = i; break; } }",
                                     "1");
        // A fatal ASSERT cannot be used in a lambda that returns a value, so this only records the
        // failure, and the next line guards against a null context.
        EXPECT_TRUE(e->failure.empty()) << e->failure;
        return e->context ? e->context->held_bytes : 0;
    };
    // Each pass: one copy of the array, and its jump and `break` steps of 48 bytes each.
    const std::uint64_t one_pass = 32 + 1000 * 32 + 2 * 48;
    // The difference cancels what both programs are charged alike, such as the declared array.
    // What is left is ten passes of 32 + 32000 + 96 = 32128 bytes each, 321280 in all.
    EXPECT_EQ(held_after(20) - held_after(10), 10 * one_pass);
}

}  // namespace
