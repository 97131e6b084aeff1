// Subroutine calls expanded in place: arguments, nesting, returned values and bits, `mutable`
// write-backs, `end` and the joins of returns under measured conditions; `extern` calls.
#include <gtest/gtest.h>

#include "qasm/elab/flow_test_support.hpp"

namespace {

using namespace vop::qasm;
using flow_test::expect_steps;
using gate_test::expect_outcomes;

// Each row pairs a program with the gates it leaves or with the refusal it ends in; an empty
// string means it is accepted and leaves no gate. Parameter names are checked when the body is
// expanded: `def f(int a, int a)` is refused with Q101 only in the row that calls it. Values flow
// back through `return`, so `f(2) + f(1)` is 6 + 3 and gives `Rx[0](9)`.
TEST(QasmSubroutines, ArgumentsAndTheirRefusals) {
    expect_outcomes({
        {"qubit q; def f(int a, int b) { } f(1);", "[Q104] f takes 2 arguments, given 1"},
        {"qubit[3] q; def g(qubit[2] r) { } g(q);", "[Q104] g's argument `r` is 2 qubit(s), given 3"},
        {"qubit q; bit[3] b; def hb(bit[2] x) { } hb(b);", "[Q104] hb's argument `x` is 2 bit(s), given 3"},
        {"qubit q; def hb(bit x) { } hb(q);", "[Q110] `q` is qubits, not bits"},
        {"qubit q; def f(int a, int a) { } f(1, 2);", "[Q101] a is declared twice"},
        {"qubit q; def f(int a, int a) { }", ""},
        {"qubit q; def f(qubit a, float t) { rx(t) a; } f(q, 0.5); f(q, 1);", "Rx[0](0.5) Rx[0](1)"},
        {"qubit[2] q; def f(float t, qubit a) { rx(t) a; } f(0.25) q[1];", "Rx[1](0.25)"},
        {"qubit q; def f(qubit a) -> float { return 2 * pi; } rx(f(q) / 4) q;", "Rx[0](1.5707963267948966)"},
        {"qubit q; def f(int a) -> int { return a * 3; } int y = f(2) + f(1); rx(y) q;", "Rx[0](9)"},
        {"qubit q; def f() { } int y = f();", "[Q110] f returns no value"},
        {"qubit q; def f() { } rx(f()) q;", "[Q110] f returns no value"},
        {"qubit q; def f() { end; } f();",
         "[Q005] `end` inside a subroutine ends the program; write it at the top level"},
        {"qubit q; def f(qubit a) { x a; } f(q); y q;", "X[0] Y[0]"},
        {"qubit q; int outer = 1; { int local = 2; def_missing(local); }", "[Q102] unknown function def_missing"},
    });
}

// A body can read the global `g`, but not `local`, which lives in the block around the call.
// Expansion in place must therefore not turn into lookup through the caller's scopes.
TEST(QasmSubroutines, BodiesSeeTheirOwnNamesAndTheGlobalOnes) {
    expect_outcomes({
        {"qubit q; float g = 0.5; def f() { rx(g) q; } f();", "Rx[0](0.5)"},
        {"qubit q; def f() { rx(local) q; } { float local = 1; f(); }", "[Q102] unknown name local"},
    });
}

// `f(n)` calls itself down to `f(0)`, so `f(31)` makes 32 nested calls and just fits, while
// `f(32)` makes 33 and is refused. The two programs pin both sides of the limit.
TEST(QasmSubroutines, NestingDepth) {
    std::string program = "qubit q; def f(int n) { if (n > 0) f(n - 1); } f(31);";
    EXPECT_EQ(gate_test::outcome(program), "");
    program = "qubit q; def f(int n) { if (n > 0) f(n - 1); } f(32);";
    EXPECT_EQ(gate_test::outcome(program), "[Q209] subroutine calls nest deeper than 32");
}

// A `mutable` argument needs a place to write back to. Passing the row `m[1]` and setting `a[1] =
// 5` changes `m[1][1]`, whereas `x + 1` is a value with no variable behind it. A `const` array is
// refused with Q127, and a `readonly` one with Q131, also when it is only handed on to a `mutable`
// parameter.
TEST(QasmSubroutines, MutableAndReadonlyArrays) {
    expect_outcomes({
        {"qubit q; array[int[8], 3] x = {0, 0, 0}; def f(mutable array[int[8], 3] a) { a[0] = 1; } f(x); "
         "rx(x[0]) q;",
         "Rx[0](1)"},
        {"qubit q; array[int[8], 2, 2] m = {0, 0, 0, 0}; def f(mutable array[int[8], 2] a) { a[1] = 5; } f(m[1]); "
         "rx(m[1][1]) q;",
         "Rx[0](5)"},
        {"qubit q; array[int[8], 3] x = {0, 0, 0}; def f(mutable array[int[8], 3] a) { } f(x + 1);",
         "[Q110] f's `mutable` argument `a` is an array the call writes back to: give it an array variable, or one "
         "slice or row of one"},
        {"qubit q; const array[int[8], 3] x = {0, 0, 0}; def f(mutable array[int[8], 3] a) { } f(x);",
         "[Q127] `x` cannot be assigned, and f's `a` is `mutable`: the call could change it"},
        {"qubit q; array[int[8], 3] x = {0, 0, 0}; def f(mutable array[int[8], 3] a) { } "
         "def g(readonly array[int[8], 3] r) { f(r); } g(x);",
         "[Q131] `r` is a `readonly` array argument, and f's `a` is `mutable`: the call could change it"},
        {"qubit q; array[int[8], 3] x = {0, 0, 0}; def g(readonly array[int[8], 3] r) { r[0] = 1; } g(x);",
         "[Q131] `r` is a `readonly` array argument: a reference to the caller's array, which this subroutine "
         "reads and does not change; declare it `mutable` to write it"},
    });
}

TEST(QasmSubroutines, ReturnedBits) {
    // `M1>0` measures qubit 1 into bit 0, and `J[0]!=1>3` jumps to step 3 unless bit 0 is 1. Steps
    // count from 0, so target 3 lies just past the final `X[0]`. The measurement lands directly in
    // the caller's bit, even when the body goes through its own `bit r`: the second row shows
    // `M0>1` and no copy.
    expect_steps({
        {"qubit[2] q; bit[2] c; def f(qubit a) -> bit { return measure a; } c[0] = f(q[1]); if (c[0]) x q[0];",
         "M1>0 J[0]!=1>3 X[0]"},
        {"qubit[2] q; bit[2] c; def f(qubit a) -> bit { bit r; r = measure a; return r; } c[1] = f(q[0]); "
         "if (c[1]) x q[0];",
         "M0>1 J[1]!=1>3 X[0]"},
        {"qubit q; def f(qubit a) -> bit { return measure a; } bit b = f(q); if (b) x q;", "M0>0 J[0]!=1>3 X[0]"},
    });
    // A bit argument may be the target of a measurement but not of a plain assignment, and it
    // cannot be returned as the result. A returned measured bit has no value at read time, so it
    // cannot initialise an `int`.
    expect_outcomes({
        {"qubit q; bit[1] b; bit[1] c; def f(bit[1] r) -> bit { return r; } measure q -> b; c = f(b);",
         "[Q319] f returns a bit it did not measure itself; return `measure q` or a bit it declared"},
        {"qubit q; bit b; def f(bit r) { r = 1; } f(b);",
         "[Q319] `r` is a subroutine's argument: it is read, not written"},
        {"qubit q; bit b; def f(qubit a, bit r) { measure a -> r; } f(q, b); if (b) x q;", "X[0]"},
        {"qubit q; def f(qubit a) -> bit { return measure a; } int y = f(q);",
         "[Q306] `f` holds measured bits, known only at run time; conditions read bits directly (`if (f == 3)`), "
         "and no other run-time value is held"},
    });
    // The same body as in the second row above, seen through the program's measurement pairs:
    // qubit 0 is tied to the caller's bit 1, and the local `r` adds no pair of its own.
    auto program = gate_test::read("qubit[2] q; bit[2] c; def f(qubit a) -> bit { bit r; r = measure a; return r; } "
                                   "c[1] = f(q[0]);");
    ASSERT_TRUE(program);
    EXPECT_EQ(gate_test::pairs_text(*program), "0>1");
}

// Declaring an `extern` is accepted; calling one is what fails. Its code Q125 differs from the
// Q102 of a name that was never declared.
TEST(QasmSubroutines, ExternCalls) {
    expect_outcomes({
        {"extern f(bit[8], uint[32]) -> bit[4]; qubit q; int y = f(1, 2);",
         "[Q125] f is an `extern`: its body is outside the program, so the reader cannot run it"},
        {"extern g(); qubit q; x q;", "X[0]"},
        {"qubit q; int y = hh(1);", "[Q102] unknown function hh"},
    });
}

// A call used as a statement drops its value but keeps the gates of its body, so `f(2)` still
// leaves `X[0]`. A built-in such as `sin(1)` leaves nothing.
TEST(QasmSubroutines, ExpressionStatements) {
    expect_outcomes({
        {"qubit q; def f(int a) -> int { x q; return a; } f(2);", "X[0]"},
        {"qubit q; sin(1); x q;", "X[0]"},
    });
}

}  // namespace
