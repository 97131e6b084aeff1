// `for` loops written out once per value, and the bounds on their passes.
#include <gtest/gtest.h>

#include "qasm/elab/request_steps.hpp"
#include "qasm/unroll/unroll_test_support.hpp"

namespace {

using unroll_test::Case;
using unroll_test::instantiate;

// A range includes its end when the step lands on it: `[0:2:5]` gives 0, 2, 4. Sets keep their
// order and repeats. A loop variable hides a constant of the same name only inside the loop, so
// the last `x q[k]` is back to 1. A negative value is written in parentheses within an expression.
// A loop without passes vanishes, even when its variable is named `q` or `pi`, which is refused
// once there is a pass to make.
TEST(QasmUnrollLoops, ValuesInOrder) {
    const Case cases[] = {
        {"qubit[4] q; for int i in [0:3] { x q[i]; }", {}, "qubit[4] q;\nx q[0];\nx q[1];\nx q[2];\nx q[3];\n"},
        {"for i in [0:2:5] x q[i];", {}, "x q[0];\nx q[2];\nx q[4];\n"},
        {"for uint[8] i in [5:-2:0] x q[i];", {}, "x q[5];\nx q[3];\nx q[1];\n"},
        {"for i in [3:0] x q[i]; for i in [0:-1:3] x q[i]; h q;", {}, "h q;\n"},
        {"for i in {4, 1, 4} x q[i];", {}, "x q[4];\nx q[1];\nx q[4];\n"},
        {"input int n; for i in [0:n - 1] for j in {i, 2 * i} rx(i + j) q;", {{"n", 2}},
         "rx(0 + 0) q;\nrx(0 + 0) q;\nrx(1 + 1) q;\nrx(1 + 2) q;\n"},
        {"for i in [-1:0] rz(i) q;", {}, "rz((- 1)) q;\nrz(0) q;\n"},
        {"const int k = 1; qubit[8] q; for k in [5:6] { x q[k]; } x q[k];", {},
         "qubit[8] q;\nx q[5];\nx q[6];\nx q[1];\n"},
        {"for i in [0:1] { for i in [4:5] x q[i]; x q[i]; }", {}, "x q[4];\nx q[5];\nx q[0];\nx q[4];\nx q[5];\nx q[1];\n"},
        {"qubit q; for q in [1:0] { } for pi in [1:0] { }", {}, "qubit q;\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(instantiate(c.text, c.inputs), c.expected) << c.text;
}

// An unknown bound, a named array or a `float` variable leaves the loop standing, but constants in
// its header and body are still filled in. In the last row the outer loop is known and runs for 0
// to 3, so the inner one is copied four times.
TEST(QasmUnrollLoops, LoopsNotKnownAreWrittenUnchanged) {
    const Case cases[] = {
        {"const int k = 3; for i in [0:n] { x q[i + k]; }", {}, "for i in[0 : n] {\n  x q[i + 3];\n}\n"},
        {"const int k = 3; for i in arr { x q[k]; }", {}, "for i in arr {\n  x q[3];\n}\n"},
        {"const int k = 3; for float f in [0:k] { rx(f) q; }", {}, "for float f in[0 : 3] {\n  rx(f) q;\n}\n"},
        {"const int k = 3; for i in [0:k] { for j in [0:m] { x q[k]; } }", {},
         "for j in[0 : m] {\n  x q[3];\n}\nfor j in[0 : m] {\n  x q[3];\n}\nfor j in[0 : m] {\n  x q[3];\n}\n"
         "for j in[0 : m] {\n  x q[3];\n}\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(instantiate(c.text, c.inputs), c.expected) << c.text;
    // An empty set is also copied rather than dropped as an empty range is; just the ten
    // characters up to the brace are compared.
    EXPECT_EQ(instantiate("const int k = 3; for i in {} { x q; }").substr(0, 10), "for i in {");
}

// Both ends count, so `[0:20000000]` makes 20000001 passes, one too many. The two overflowing
// ranges would make 2 ** 64 and 2 ** 63 + 1 passes, more than a signed 64-bit integer holds.
// Passes share one scope once written out, so a `const` in the body is declared again on the
// second pass.
TEST(QasmUnrollLoops, Refusals) {
    const Case cases[] = {
        {"for i in [1:0:5] { }", {}, "line 1: a range's step is not 0 [Q313]"},
        {"for i in [1:2:3:4] { }", {}, "line 1: a range is `[start:end]` or `[start:step:end]` [Q313]"},
        {"for i in [1] { }", {}, "line 1: a range is `[start:end]` or `[start:step:end]` [Q313]"},
        {"\nfor i in [0:20000000] { }", {},
         "line 2: the loop runs 20000001 times, so the program unrolls past 20000000 statements [Q312]"},
        {"for i in [-9223372036854775807 - 1:9223372036854775807] { }", {}, "line 1: the range overflows [Q112]"},
        {"for i in [0:-1:-9223372036854775807 - 1] { }", {}, "line 1: the range overflows [Q112]"},
        {"for i in [0:1] { const int c = i; }", {}, "line 1: c is declared twice [Q101]"},
        {"qubit q;\nfor q in [0:1] { }", {}, "line 2: `q` is also a register; give the integer another name [Q101]"},
        {"for pi in [0:1] { }", {}, "line 1: `pi` is a word of the language; give the integer another name [Q106]"},
        {"for int [0:1] { }", {}, "line 1: expected a name [Q004]"},
        {"for int i of [0:1] { }", {}, "line 1: expected `in` after `for i` [Q004]"},
        {"for i of [0:1] { }", {}, "line 1: expected a statement or a `{ block }` [Q004]"},  // copied, and never ends
        {"for i in [0:1 { }", {}, "line 1: `[` is not closed [Q003]"},
        {"for i in {1, 1 / 0} { }", {}, "line 1: division by zero [Q113]"},
        {"for i in [0:1]", {}, "line 1: expected a statement or a `{ block }` [Q004]"},
    };
    for (const Case& c : cases) EXPECT_EQ(instantiate(c.text, c.inputs), c.expected) << c.text;
}

// Each loop by itself makes 5,000 passes, far below the limit, so it takes a count shared by the
// nested loops to refuse this. The message therefore names no single loop's number of passes.
TEST(QasmUnrollLoops, PassesOfTheWholeRunAreBounded) {
    // 5,000 + 25,000,000 passes around an empty block: the one past 20,000,000 is refused.
    EXPECT_EQ(instantiate("for i in [1:5000] for j in [1:5000] { }"),
              "line 1: the program unrolls past 20000000 statements [Q312]");
}

// 20,000,000 passes are allowed exactly, and the count is not reset between loops: the single pass
// of the second loop is the one refused, on its own line.
TEST(QasmUnrollLoops, OneLoopMayMakeEveryPassOfTheRun) {
    // The first loop passes its own check and makes all 20,000,000 passes; the second has none.
    EXPECT_EQ(instantiate("for i in [1:20000000] { }\nfor j in [0:0] { }"),
              "line 2: the program unrolls past 20000000 statements [Q312]");
}

// The budget is never handed to `instantiate`; it applies because `scope` is alive during the
// call, so it has to be declared first. Ten passes against three steps are refused long before the
// limit on a single run.
TEST(QasmUnrollLoops, EachPassChargesTheRequestScope) {
    vop::qasm::RequestSteps scope(3);
    EXPECT_EQ(instantiate("qubit q;\nfor i in [0:9] { }"),
              "line 2: the programs read for one request unroll past its budget of steps together "
              "(vop_rodavar::qasm::within_steps) [Q312]");
    // The refused call leaves the budget used up; nothing is given back.
    EXPECT_EQ(scope.steps_left(), 0u);
}

}  // namespace
