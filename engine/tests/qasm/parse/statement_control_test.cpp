// `if` chains, `while`, `switch`, `box`, `def` and the bodies they share.

#include <gtest/gtest.h>

#include "qasm/parse.hpp"
#include "qasm/parse/tree_text.hpp"

namespace {

using namespace vop::qasm;
using vop_test::expect_errors;
using vop_test::expect_trees;
using vop_test::parse_text;

// Several rows fix choices that the source leaves implicit. An `else` belongs to the nearest `if`,
// so in `if (a) if (b) x q; else y q;` it goes with `b`. An `else if` prints as a further `elif`
// branch, not as a nested `if`. A `default` written before a `case` prints after it, as it is held
// apart from the cases. Old-style parameters print in the newer form: `qreg b[3]` as `qubit[3] b`
// and `creg c` as `bit c`.
TEST(QasmControlStatement, Trees) {
    expect_trees({
        {"if (c == 1) x q;", "if ((== c 1)) { x q; }"},
        {"if (a) { } else { }", "if (a) { } else { }"},
        {"if (a) x q; else if (b) { y q; } else z q;", "if (a) { x q; } elif (b) { y q; } else { z q; }"},
        {"if (a) x q; else if (b) y q; else if (c) z q;", "if (a) { x q; } elif (b) { y q; } elif (c) { z q; }"},
        {"if (a) if (b) x q; else y q;", "if (a) { if (b) { x q; } else { y q; }; }"},
        {"if (a) { x q; h q; }", "if (a) { x q; h q; }"},
        {"if (a) { } x q;", "if (a) { }; x q"},
        {"if (int[4](c) == 3) { }", "if ((== cast<int[4]>(c) 3)) { }"},
        {"while (i < 3) { i += 1; }", "while ((< i 3)) { i += 1; }"},
        {"while (b) x q;", "while (b) { x q; }"},
        {"while (b) { }", "while (b) { }"},
        {"switch (i) { case 0 { x q; } case 1, 2 { } default { y q; } }",
         "switch (i) { case 0 { x q; } case 1, 2 { } default { y q; } }"},
        {"switch (i) { case 0, 1 { } default { } }", "switch (i) { case 0, 1 { } default { } }"},
        {"switch (i) { default { } case 3 { } }", "switch (i) { case 3 { } default { } }"},
        {"switch (i + 1) { }", "switch ((+ i 1)) { }"},
        {"box { x q; }", "box { x q; }"},
        {"box[100ns] { }", "box[100ns] { }"},
        {"def f() { }", "def f() { }"},
        {"def f(qubit[2] a, qreg b[3], creg c, creg d[4], readonly array[int[8], 2] e, "
         "mutable array[int[8], #dim = 1] g, int[32] n, angle t) -> bit { return 0; }",
         "def f(qubit[2] a, qubit[3] b, bit c, bit[4] d, readonly array[int[8], 2] e, "
         "mutable array[int[8]] g, int[32] n, angle t) -> bit { return 0; }"},
        {"def g(qubit q, qreg r) -> int[8] { return measure q; }",
         "def g(qubit q, qubit r) -> int[8] { return (measure q); }"},
        {"def h(bit[n] b, complex[float[64]] z) -> complex[float] { }",
         "def h(bit[n] b, complex[float[64]] z) -> complex[float] { }"},
    });
}

// Both kinds of body are optional values, so code walking the tree has to test for presence, not
// for emptiness: `else { }` holds a value with no statements, while a missing `else` holds none.
// The same goes for `default`.
TEST(QasmControlStatement, PresentEmptyBodiesAreNotAbsentOnes) {
    auto program = parse_text("if (a) { } else { }\nif (b) { }\nswitch (i) { default { } }\nswitch (i) { }");
    ASSERT_TRUE(program.ok());
    const auto& s = program->statements;
    // Asserted because the lines below index four statements directly.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_TRUE(std::get<Statement::If>(s[0].payload).else_body.has_value());
    EXPECT_FALSE(std::get<Statement::If>(s[1].payload).else_body.has_value());
    EXPECT_TRUE(std::get<Statement::Switch>(s[2].payload).default_body.has_value());
    EXPECT_FALSE(std::get<Statement::Switch>(s[3].payload).default_body.has_value());
}

// Lines and columns count from 1, but start and end are offsets counted from 0, with the end
// exclusive. The first line takes offsets 0 to 12 including its newline, two spaces follow, and
// `case` covers 15 up to 19. The range covers the word alone, not its values or its block.
TEST(QasmControlStatement, CaseRecordsKeepTheirWordsPositions) {
    auto program = parse_text("switch (i) {\n  case 0 { }\n  case 1 { }\n}");
    ASSERT_TRUE(program.ok());
    const auto& cases = std::get<Statement::Switch>(program->statements.at(0).payload).cases;
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].line, 2u);
    EXPECT_EQ(cases[0].column, 3u);
    EXPECT_EQ(cases[0].start, 15u);
    EXPECT_EQ(cases[0].end, 19u);
    EXPECT_EQ(cases[1].line, 3u);
}

// The codes split by kind: Q003 for a block left open at the end of the text, Q004 for another
// token than the one needed, Q005 for a misplaced `else` or a second `default`. At the end of the
// text the position is the start of the last token, so `box` alone reports column 1 and `if (a) `
// reports the `)` at column 6, not the space after it. Where a row has a seventh value it is the
// marked length, 7 for the word `default`.
TEST(QasmControlStatement, Errors) {
    expect_errors({
        {"if a x q;", "Q004", "expected `(`", 1, 4},
        {"if (a x q;", "Q004", "expected `)`", 1, 7},
        {"if (a) ", "Q004", "expected a statement or a `{ block }`", 1, 6},
        {"if (a) x q; else", "Q004", "expected a statement or a `{ block }`", 1, 13},
        {"if (a) x q; else if", "Q004", "expected `(`", 1, 18},
        {"if (a) ;", "Q004", "expected a statement", 1, 8},
        {"if (a) { x q;", "Q003", "expected `}`", 1, 13},
        {"if (a) { } else { } else { }", "Q005", "`else` with no `if` before it", 1, 21},
        {"while b { }", "Q004", "expected `(`", 1, 7},
        {"while (b)", "Q004", "expected a statement or a `{ block }`", 1, 9},
        {"switch (i) { case 0 { x q; } case 1, 2 { } default { y q; } default { } }", "Q005",
         "a `switch` with two `default`s", 1, 61, 7},
        {"switch (i) { default { } default { } }", "Q005", "a `switch` with two `default`s", 1, 26},
        {"switch (i) { x q; }", "Q004", "expected `case` or `default`", 1, 14},
        {"switch (i) { case 0 { }", "Q003", "expected `}`", 1, 23},
        {"switch (i) {", "Q003", "expected `}`", 1, 12},
        {"switch (i) { case 0 x q; }", "Q004", "expected `{`", 1, 21},
        // `{ }` after `case` is a value (an empty set), and its block is then missing.
        {"switch (i) { case { } }", "Q004", "expected `{`", 1, 23},
        {"switch (i) { case 0, { } }", "Q004", "expected `{`", 1, 26},
        {"switch (i) { default x q; }", "Q004", "expected `{`", 1, 22},
        {"switch (i) x q;", "Q004", "expected `{`", 1, 12},
        {"switch i { }", "Q004", "expected `(`", 1, 8},
        {"box x q;", "Q004", "expected `{`", 1, 5},
        {"box[100ns { }", "Q004", "expected `]`", 1, 11},
        {"box", "Q004", "expected `{`", 1, 1},
        {"def f(int a,) { }", "Q004", "expected a type", 1, 13},
        {"def f(int a b) { }", "Q004", "expected `,`", 1, 13},
        {"def f(qubit[2]) { }", "Q004", "expected a name", 1, 15},
        {"def f(qreg) { }", "Q004", "expected a name", 1, 11},
        {"def f(readonly qubit a) { }", "Q004", "expected a type, not `qubit`", 1, 16},
        {"def f(x) { }", "Q004", "expected a type, not `x`", 1, 7},
        {"def f(int a) -> { }", "Q004", "expected a type", 1, 17},
        {"def f(int a) x", "Q004", "expected `{`", 1, 14},
        {"def f { }", "Q004", "expected `(`", 1, 7},
        {"def (a) { }", "Q004", "expected a name", 1, 5},
        {"def f(", "Q004", "expected a type", 1, 6},
        {"def f(int a", "Q004", "expected `,`", 1, 11},
    });
}

// Adds no separator, so each piece carries its own trailing space. The column sums in the tests
// below rely on that: `if (a) ` is 7 characters wide and `{ ` is 2.
std::string repeated(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// Checks both sides of the limit of 64 levels: 63 unbraced bodies pass and 64 fail, and braces
// around the innermost body must not add a level of their own.
TEST(QasmControlStatement, UnbracedBodiesCountOneLevelEach) {
    // Top-level statements are read at depth 1: 63 `if`s put the gate call at depth 64.
    EXPECT_TRUE(parse_text(repeated("if (a) ", 63) + "x q;").ok());

    const std::string too_deep = repeated("if (a) ", 64) + "x q;";
    auto failed = parse_text(too_deep);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.diagnostic().code, "Q006");
    EXPECT_EQ(failed.diagnostic().message,
              "this nests deeper than 64 levels (statements, parentheses, operators, brackets and types "
              "together); write it in steps, with a `const` or a gate for a part");
    // The 64th `if` stands at depth 64, where the name of its condition is already too deep:
    // the diagnostic is at the token after that name.
    EXPECT_EQ(failed.diagnostic().position->column, 64u * 7u - 1u);

    // A braced body counts the same one level.
    EXPECT_TRUE(parse_text(repeated("if (a) ", 63) + "{ x q; }").ok());
}

// Bare blocks count from depth 1 as well, so 64 nested ones just fit and the 65th is refused.
TEST(QasmControlStatement, BracedBlocksCountOneLevelEach) {
    EXPECT_TRUE(parse_text(repeated("{ ", 64) + repeated("} ", 64)).ok());
    auto failed = parse_text(repeated("{ ", 65) + repeated("} ", 65));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.diagnostic().code, "Q006");
    // Each of the 64 accepted braces takes two columns, so the refused one stands at column 129.
    // Here the report is at the brace itself, not at a token after it.
    EXPECT_EQ(failed.diagnostic().position->column, 64u * 2u + 1u);

    // Far deeper text fails the same way, without running out of stack.
    auto very_deep = parse_text(repeated("while (a) { ", 10000));
    ASSERT_FALSE(very_deep.ok());
    EXPECT_EQ(very_deep.diagnostic().code, "Q006");
}

// The chain is far longer than the 64 levels allowed, so it parses only if each `else if` is added
// to the same statement rather than nested in the one before. Reading it by recursion that counts
// depth would fail with Q006.
TEST(QasmControlStatement, AnElseIfChainCountsOneLevel) {
    std::string chain = "if (a) x q;";
    for (int i = 0; i < 1000; ++i) chain += " else if (b) x q;";
    chain += " else y q;";
    auto program = parse_text(chain);
    ASSERT_TRUE(program.ok());
    ASSERT_EQ(program->statements.size(), 1u);
    const auto& statement = std::get<Statement::If>(program->statements[0].payload);
    // The opening `if` and the 1000 `else if` parts make 1001 branches; the final `else` is not a
    // branch and is stored in else_body.
    EXPECT_EQ(statement.branches.size(), 1001u);
    EXPECT_TRUE(statement.else_body.has_value());
}

}  // namespace
