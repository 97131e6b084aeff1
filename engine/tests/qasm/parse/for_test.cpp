// The `for` statement.

#include <gtest/gtest.h>

#include "qasm/parse.hpp"
#include "qasm/parse/tree_text.hpp"

namespace {

using namespace vop::qasm;
using vop_test::expect_errors;
using vop_test::expect_trees;
using vop_test::parse_text;

// Each pair holds source text and the printed form of its tree. Operators print in prefix form, so
// `[0:n - 1]` becomes `0:(- n 1)`, and an unbraced body prints in braces like a block. In a
// three-part range the middle part is the step. `for int in [0:2]` has a type word directly before
// `in`, and it still parses.
TEST(QasmFor, Trees) {
    expect_trees({
        {"for int i in [0:4] { x q[i]; }", "for int i in 0:4 { x q[i]; }"},
        {"for uint[8] k in [0:2:10] x q;", "for uint[8] k in 0:2:10 { x q; }"},
        {"for i in {1, 5, 7} { }", "for i in {1, 5, 7} { }"},
        {"for i in arr { }", "for i in arr { }"},
        {"for i in q[0:2] { }", "for i in q[0:2] { }"},
        {"for int in [0:2] { }", "for int in 0:2 { }"},
        {"for float[64] f in {0.5, 1.5} { }", "for float[64] f in {0.5f, 1.5f} { }"},
        {"for i in [2: -1: 0] { }", "for i in 2:(- 1):0 { }"},
        {"for i in [0:n - 1] { }", "for i in 0:(- n 1) { }"},
        {"for i in [:] { }", "for i in : { }"},
        {"for i in [a:] { }", "for i in a: { }"},
        {"for i in [0:4] for j in [0:4] cx q[i], q[j];",
         "for i in 0:4 { for j in 0:4 { cx q[i], q[j]; }; }"},
        {"for array[int, 2] row in rows { }", "for array[int, 2] row in rows { }"},
    });
}

// Each row gives source, code, message, line, column and sometimes the length marked. When the
// text runs out, the position is that of the last token: `for i` reports column 5. A `{ }` after
// `in` is taken as a set of values, so `for i in { }` lacks its body and fails at the closing
// brace, column 12.
TEST(QasmFor, Errors) {
    expect_errors({
        {"for i in [3] { }", "Q313", "a range is `[start:end]` or `[start:step:end]`", 1, 10, 1},
        {"for i in\n  [n + 1] x q;", "Q313", "a range is `[start:end]` or `[start:step:end]`", 2, 3, 1},
        {"for int i [0:4] { }", "Q004", "expected `in` after `for i`", 1, 11},
        {"for i { }", "Q004", "expected `in` after `for i`", 1, 7},
        {"for i", "Q004", "expected `in` after `for i`", 1, 5},
        {"for in [0:2] { }", "Q004", "expected `in` after `for in`", 1, 8},
        {"for int [0:2] { }", "Q004", "expected `]`", 1, 11},  // `int[` opens a designator
        {"for 3 in a { }", "Q004", "expected a name", 1, 5},
        {"for i in [0:4 { }", "Q004", "expected `]`", 1, 15},
        {"for i in [0, 4] { }", "Q004", "expected `]`", 1, 12},
        {"for i in [0:4]", "Q004", "expected a statement or a `{ block }`", 1, 14},
        {"for i in { }", "Q004", "expected a statement or a `{ block }`", 1, 12},
        {"for i in [] { }", "Q004", "expected a number, a name or `(`, not `]`", 1, 11},
        {"for array i in a { }", "Q004", "expected `[`", 1, 11},
    });
}

}  // namespace
