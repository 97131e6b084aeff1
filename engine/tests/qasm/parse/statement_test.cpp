// The statement entry: annotations, spans, dispatch, declarations and the short statements.

#include <gtest/gtest.h>

#include "qasm/parse.hpp"
#include "qasm/parse/tree_text.hpp"

namespace {

using namespace vop::qasm;
using vop_test::expect_errors;
using vop_test::expect_trees;
using vop_test::parse_text;

// Covers the reading of one statement from its first token to its last, across declarations, short
// statements, annotations and blocks. Tables pair source texts with printed trees or with expected
// diagnostics, and further tests open the parsed program to check what printing hides, namely
// spans, annotation positions and statement kinds. A last test finds the exact length at which a
// chain of `++` becomes too deep. The tests share no state, since each text is parsed afresh.
TEST(QasmStatement, DeclarationsAndShortStatements) {
    // Older and newer spellings meet in one tree: `qreg q[2];` prints as `qubit[2] q`, and `creg
    // c;` prints as `bit[1] c`, with a width the source never wrote, while a plain `bit c` keeps
    // none. `++` groups to the left, so `a ++ b ++ c` becomes `(++ (++ a b) c)`. An extern prints
    // just its name, and `extern g((a), (b));` is accepted although its list holds no types. After
    // `qubit`, even the word `for` is taken as a name.
    expect_trees({
        {"OPENQASM 3.0;", "OPENQASM 3.0"},
        {"OPENQASM 3;", "OPENQASM 3"},
        {"OPENQASM 2.000;", "OPENQASM 2.000"},
        // Everything up to the `;` is the version text, a forgotten `;` included.
        {"OPENQASM 3.0\nqubit q;", "OPENQASM 3.0qubitq"},
        {"include \"stdgates.inc\";", "include \"stdgates.inc\""},
        {"include 'qelib1.inc';", "include \"qelib1.inc\""},
        {"qubit q;", "qubit q"},
        {"qubit[2] q;", "qubit[2] q"},
        {"qreg q[2];", "qubit[2] q"},
        {"qreg q;", "qubit q"},
        {"qubit for;", "qubit for"},
        {"creg c;", "bit[1] c"},
        {"creg c[4] = 0;", "bit[4] c = 0"},
        {"creg c = 1;", "bit[1] c = 1"},
        {"bit[4] c;", "bit[4] c"},
        {"bit c = measure q;", "bit c = (measure q)"},
        {"int x;", "int x"},
        {"int[8] x = 3;", "int[8] x = 3"},
        {"const float[64] tau = 2 * pi;", "const float[64] tau = (* 2 pi)"},
        {"input angle[20] theta;", "input angle[20] theta"},
        {"output bit parity;", "output bit parity"},
        {"input int[32] n; input uint m;", "input int[32] n; input uint m"},
        {"complex[float[64]] z = 1 + 2im;", "complex[float[64]] z = (+ 1 2im)"},
        {"array[int[8], 2, 3] a;", "array[int[8], 2, 3] a"},
        {"duration d = 100ns; stretch s;", "duration d = 100ns; stretch s"},
        {"bool b = true;", "bool b = true"},
        // A type word before `(`, `,`, `;`, `=` or the first compound operators is a name.
        {"int = 3;", "int = 3"},
        {"float(x);", "call float(x)"},
        {"bit += 1;", "bit += 1"},
        {"angle, q;", "error: line 1: expected a name [Q004]"},
        {"let r = a ++ b ++ c;", "let r = (++ (++ a b) c)"},
        {"let a = q[0:2];", "let a = q[0:2]"},
        {"let a = b;", "let a = b"},
        {"extern f(int[32] x, float y) -> bit;", "extern f"},
        {"extern g((a), (b));", "extern g"},
        {"extern h();", "extern h"},
        {"return;", "return"},
        {"return x + 1;", "return (+ x 1)"},
        {"return measure q;", "return (measure q)"},
        {"break; continue; end;", "break; continue; end"},
        {"{ }", "{ }"},
        {"{ x q; { } }", "{ x q; { }; }"},
        {"pragma vop.anything goes", "pragma vop.anything goes"},
        {"#pragma foo\nx q;", "pragma foo; x q"},
        {"cal { }", "calibration<1> cal { }"},
        {"defcal x $0 { play(d, w); }", "calibration<0> defcal x $0 { play(d, w); }"},
        {"defcalgrammar \"openpulse\";", "calibration<2> defcalgrammar \"openpulse\";"},
        // Keywords are case-sensitive: a capitalised word is a name.
        {"Qubit q;", "Qubit q"},
        {"", ""},
        {"// only a comment\n", ""},
    });
}

TEST(QasmStatement, AnnotationsAttachToTheNextStatement) {
    expect_trees({
        {"@tag some text\nx q;", "@tag(some text) x q"},
        {"@a\n@b two\nqubit q;", "@a() @b(two) qubit q"},
        {"@vop.max_iterations 4\nwhile (b) x q;", "@vop.max_iterations(4) while (b) { x q; }"},
        {"@first\npragma p\n@second\ncal { }", "@first() pragma p; @second() calibration<1> cal { }"},
        {"{ @inner\nx q; }", "{ @inner() x q; }"},
    });

    const std::string text = "x q;\n@tag some text\nh  q[0] ;";
    auto program = parse_text(text);
    ASSERT_TRUE(program.ok());
    const Statement& s = program->statements.at(1);
    ASSERT_EQ(s.annotations.size(), 1u);
    EXPECT_EQ(s.annotations[0].name, "tag");
    EXPECT_EQ(s.annotations[0].text, "some text");
    EXPECT_EQ(s.annotations[0].line, 2u);
    EXPECT_EQ(s.annotations[0].column, 1u);
    EXPECT_EQ(s.annotations[0].start, 5u);
    // The statement's span starts after its annotations and ends with its `;`.
    EXPECT_EQ(s.span, (Span{3, 1, 20, static_cast<std::uint32_t>(text.size())}));
}

// Ends are exclusive, and the line breaks between statements belong to none of them. The header
// takes offsets 0 to 11, the break is at 11 and `if` starts at 12; its 15 characters end at 27, so
// `qubit` starts at 28. A statement closed by a brace ends there, with no `;` to include.
TEST(QasmStatement, SpansRunFromTheFirstTokenToTheLastOneRead) {
    const std::string text = "OPENQASM 3;\nif (c) { x q; }\nqubit[2] q;\ncal { }";
    auto program = parse_text(text);
    ASSERT_TRUE(program.ok());
    ASSERT_EQ(program->statements.size(), 4u);
    const auto& s = program->statements;
    EXPECT_EQ(s[0].span, (Span{1, 1, 0, 11}));
    EXPECT_EQ(s[1].span, (Span{2, 1, 12, 27}));  // to the closing `}`
    EXPECT_EQ(s[2].span, (Span{3, 1, 28, 39}));
    EXPECT_EQ(s[3].span, (Span{4, 1, 40, 47}));  // the calibration token alone

    // `creg c;` gives the one-bit designator the span of the register's name.
    auto creg = parse_text("creg  cc;");
    // No width is written in this text, so the designator has no source of its own to point at.
    // Borrowing the name's span, offsets 6 to 8, gives a later message about the width a real
    // place to show. The two blanks after `creg` keep that place distinct from the position a
    // single blank would give.
    ASSERT_TRUE(creg.ok());
    const auto& declaration = std::get<Statement::ClassicalDeclaration>(creg->statements[0].payload);
    EXPECT_EQ(declaration.qualifier, Qualifier::None);
    EXPECT_EQ(declaration.type->designator->span, (Span{1, 7, 6, 8}));
    EXPECT_EQ(declaration.name.span, (Span{1, 7, 6, 8}));
}

// One minimal text stands for each kind listed. Close neighbours are kept apart: `measure q;`
// alone is a Measure, and `x q;` is a GateCall where `f();` is a Call. Nothing here checks that
// the list is complete, so a new kind needs its own row to be covered.
TEST(QasmStatement, StatementKindsAreTheTableOrdinals) {
    const std::vector<std::pair<std::string, StatementKind>> cases = {
        {"OPENQASM 3;", StatementKind::Header},
        {"include \"a\";", StatementKind::Include},
        {"cal { }", StatementKind::Calibration},
        {"pragma x", StatementKind::Pragma},
        {"qreg q;", StatementKind::QubitDeclaration},
        {"creg c;", StatementKind::ClassicalDeclaration},
        {"let a = b;", StatementKind::Alias},
        {"gate g a { }", StatementKind::GateDefinition},
        {"opaque g a;", StatementKind::OpaqueDefinition},
        {"def f() { }", StatementKind::SubroutineDefinition},
        {"extern f();", StatementKind::ExternDeclaration},
        {"x q;", StatementKind::GateCall},
        {"measure q;", StatementKind::Measure},
        {"reset q;", StatementKind::Reset},
        {"barrier;", StatementKind::Barrier},
        {"delay[1ns];", StatementKind::Delay},
        {"box { }", StatementKind::Box},
        {"x = 1;", StatementKind::Assignment},
        {"f();", StatementKind::Call},
        {"if (a) { }", StatementKind::If},
        {"for i in a { }", StatementKind::For},
        {"while (a) { }", StatementKind::While},
        {"switch (a) { }", StatementKind::Switch},
        {"break;", StatementKind::Break},
        {"continue;", StatementKind::Continue},
        {"return;", StatementKind::Return},
        {"end;", StatementKind::End},
        {"{ }", StatementKind::Block},
    };
    for (const auto& [text, kind] : cases) {
        auto program = parse_text(text);
        ASSERT_TRUE(program.ok()) << text;
        // Besides guarding the index below, this shows that braces open no statement of their own
        // at the top level: `box { }` must give one statement, not a box followed by a block.
        ASSERT_EQ(program->statements.size(), 1u) << text;
        EXPECT_EQ(program->statements[0].kind(), kind) << text;
    }
}

// Codes group the failures: Q003 for a bracket left open, Q004 for a wrong or missing token, Q005
// for `else`, `case` or `default` without its owner. Q319 replaces the usual complaint about a
// missing `;` after the initial value of a `bit`; `creg c = 1 2;` and `int x = 1 2;` still give
// Q004. An annotation with nothing after it is blamed itself when the text ends, over its 9
// characters in `@tag text`, but in `{ @tag }` split over two lines the closing brace is blamed.
TEST(QasmStatement, Errors) {
    expect_errors({
        {";", "Q004", "expected a statement", 1, 1, 1},
        {"x q;\n3;", "Q004", "expected a statement", 2, 1},
        {"x q; \"s\";", "Q004", "expected a statement", 1, 6, 3},
        {"@tag text", "Q004", "expected a statement", 1, 1, 9},
        {"{ @tag\n}", "Q004", "expected a statement", 2, 1},
        {"OPENQASM 3.0", "Q004", "expected `;`", 1, 10, 3},
        {"include stdgates;", "Q004", "expected a file name in quotes", 1, 9, 8},
        {"include", "Q004", "expected a file name in quotes", 1, 1, 7},
        {"include \"a\"", "Q004", "expected `;`", 1, 9, 3},
        {"bit c = measure q -> d;", "Q319", "only a bit may be initialised, and only with `measure`", 1, 19, 2},
        {"bit[2] c = 1 2;", "Q319", "only a bit may be initialised, and only with `measure`", 1, 14},
        {"bit c = 0", "Q319", "only a bit may be initialised, and only with `measure`", 1, 9},
        {"int x = 1 2;", "Q004", "expected `;`", 1, 11},
        {"creg c = 1 2;", "Q004", "expected `;`", 1, 12},
        {"int[8] 5;", "Q004", "expected a name", 1, 8},
        {"const x = 1;", "Q004", "expected a type, not `x`", 1, 7},
        {"input qubit q;", "Q004", "expected a type, not `qubit`", 1, 7},
        {"bit[4 c;", "Q004", "expected `]`", 1, 7},
        {"qubit[2 q;", "Q004", "expected `]`", 1, 9},
        {"qubit q", "Q004", "expected `;`", 1, 7},
        {"qreg q[2;", "Q004", "expected `]`", 1, 9},
        {"qreg [2] q;", "Q004", "expected a name", 1, 6},
        {"let a b;", "Q004", "expected `=`", 1, 7},
        {"let a = b ++ ;", "Q004", "expected a number, a name or `(`, not `;`", 1, 14},
        {"let = b;", "Q004", "expected a name", 1, 5},
        {"extern f(a, (b);", "Q003", "expected `)`", 1, 16},
        {"extern f;", "Q004", "expected `(`", 1, 9},
        {"extern f() -> qubit;", "Q004", "expected a type, not `qubit`", 1, 15},
        {"extern f()", "Q004", "expected `;`", 1, 10},
        {"return 1 2;", "Q004", "expected `;`", 1, 10},
        {"break", "Q004", "expected `;`", 1, 1},
        {"continue x;", "Q004", "expected `;`", 1, 10},
        {"else x q;", "Q005", "`else` with no `if` before it", 1, 1, 4},
        {"x q;\n  else { }", "Q005", "`else` with no `if` before it", 2, 3},
        {"case 0 { }", "Q005", "`case` outside a `switch`", 1, 1, 4},
        {"default { }", "Q005", "`default` outside a `switch`", 1, 1, 7},
        {"{ x q;", "Q003", "expected `}`", 1, 6},
    });
}

TEST(QasmStatement, AliasConcatenationsCountTowardsTheNestingLimit) {
    // Each `++` adds one level over the larger operand; top-level statements are read at
    // depth 1, so 62 of them over names fit and a 63rd does not.
    std::string fits = "let a = b";
    // The chain leans left, so each round puts the tree so far under one more `++`. With the
    // statement at depth 1, 62 rounds reach 63 and the next one reaches 64, which is refused. The
    // `;` is left off so that the same string can be extended below.
    for (int i = 0; i < 62; ++i) fits += " ++ b";
    EXPECT_TRUE(parse_text(fits + ";").ok());

    auto failed = parse_text(fits + " ++ b;");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.diagnostic().code, "Q006");
    // At the token after the operand that made it too deep.
    EXPECT_EQ(failed.diagnostic().position->column, fits.size() + 6);
}

}  // namespace
