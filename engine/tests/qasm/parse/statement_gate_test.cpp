// Gate calls, assignments, call statements, modifiers, qubit operations and gate definitions.

#include <gtest/gtest.h>

#include <string>

#include "qasm/parse.hpp"
#include "qasm/parse/parser_over.hpp"
#include "qasm/parse/tree_text.hpp"

namespace {

using namespace vop::qasm;
using vop_test::expect_errors;
using vop_test::expect_trees;
using vop_test::parse_text;

// Pins down how statements that open with a name or a gate word are read, from three sides. Table
// tests pair a source text with its printed tree or with the diagnostic it must give, tests on
// single nodes check the spans and counts that a printed tree leaves out, and paired readings
// compare the shortcut for plain shapes with the general steps. The paired readings run two
// parsers over one source at different nesting depths, then compare cursors first and nodes after,
// so a change to either path that alters its result shows up as a difference.
TEST(QasmGateStatement, NameStatements) {
    // What follows the name decides the reading. `f(a, b);` ends after its list and is a call
    // statement, while `f(a) q;` goes on to an operand and is a gate call; `gphase(pi);` has no
    // operand either, yet prints without `call`. A modifier word counts as a modifier only when
    // `@` follows it, directly or after its parentheses: in `ctrl @ inv q0, q1;` the first word
    // modifies and `inv` is the gate's name.
    expect_trees({
        {"h q;", "h q"},
        {"h q[0], r[1:3];", "h q[0], r[1:3]"},
        {"cx q[0], q[{1, 2}];", "cx q[0], q[{1, 2}]"},
        {"rx(pi / 2) q;", "rx((/ pi 2)) q"},
        {"u3(0.1, 0.2, 0.3) q[0][1];", "u3(0.1f, 0.2f, 0.3f) q[0][1]"},
        {"f(a, b);", "call f(a, b)"},
        {"f();", "call f()"},
        {"f(a) q;", "f(a) q"},
        {"gphase(pi);", "gphase(pi)"},
        {"gphase(t) q;", "gphase(t) q"},
        {"gphase q;", "gphase q"},
        {"gphase[4];", "gphase[4]"},
        {"rz(t)[100ns] q;", "rz(t)[100ns] q"},
        {"delay_gate[2 * d] q, r;", "delay_gate[(* 2 d)] q, r"},
        {"g[{0, 1}] q;", "g[{0, 1}] q"},
        {"x = 1;", "x = 1"},
        {"x += 1;", "x += 1"},
        {"x **= 2;", "x **= 2"},
        {"x ~= 3;", "x ~= 3"},
        {"x <<= 1; x >>= 1; x %= 2; x &= 1; x |= 1; x ^= 1; x -= 1; x *= 2; x /= 2;",
         "x <<= 1; x >>= 1; x %= 2; x &= 1; x |= 1; x ^= 1; x -= 1; x *= 2; x /= 2"},
        {"c[0] = measure q[0];", "c[0] = (measure q[0])"},
        {"c = measure q;", "c = (measure q)"},
        {"m[1, 2] = m[0][0] * 2;", "m[1, 2] = (* m[0][0] 2)"},
        {"a[0:1] = a[2:3];", "a[0:1] = a[2:3]"},
        {"a[{0, 2}] = b;", "a[{0, 2}] = b"},
        {"int[32](x);", "error: line 1: expected a name [Q004]"},
        // Modifiers.
        {"ctrl(2) @ negctrl @ inv @ pow(0.5) @ x a, b, c, d;",
         "ctrl(2) @ negctrl @ inv @ pow(0.5f) @ x a, b, c, d"},
        {"ctrl(2) @ x a, b, c;", "ctrl(2) @ x a, b, c"},
        {"negctrl @ ctrl @ x a, b, c;", "negctrl @ ctrl @ x a, b, c"},
        {"inv @ pow(2) @ s q;", "inv @ pow(2) @ s q"},
        {"ctrl @ inv q0, q1;", "ctrl @ inv q0, q1"},
        {"ctrl q0, q1;", "ctrl q0, q1"},
        {"inv q;", "inv q"},
        {"ctrl @ gphase(a);", "ctrl @ gphase(a)"},
        {"ctrl @ rz(t)[4dt] q, r;", "ctrl @ rz(t)[4dt] q, r"},
        // Qubit operations.
        {"measure q -> c;", "measure q -> c"},
        {"measure q[0] -> c[0];", "measure q[0] -> c[0]"},
        {"measure q;", "measure q"},
        {"reset q[1:2];", "reset q[1:2]"},
        {"barrier;", "barrier"},
        {"barrier q, r[0];", "barrier q, r[0]"},
        {"delay[10ns];", "delay[10ns]"},
        {"delay[2 * t] q[0], r;", "delay[(* 2 t)] q[0], r"},
        {"delay[durationof({ x q; })] q;", "delay[durationof{ x q; }] q"},
        // Gate definitions.
        {"gate g a { }", "gate g() a { }"},
        {"gate g() a, b { h a; }", "gate g() a, b { h a; }"},
        {"gate g(t, u) a, b { rz(t) a; cx a, b; }", "gate g(t, u) a, b { rz(t) a; cx a, b; }"},
        {"opaque g(t) a;", "opaque g(t) a"},
        {"opaque g a, b;", "opaque g() a, b"},
    });
}

// `ctrl` and `negctrl` share the kind Control and are told apart by `positive`, 1 or 0. A count is
// stored only where one is written, so `negctrl` has none. Columns start at 1 and offsets at 0:
// `negctrl` begins at offset 10, hence column 11, and `pow` at offset 26, hence column 27.
TEST(QasmGateStatement, ModifierRecordsKeepTheirWordsPositions) {
    auto program = parse_text("ctrl(2) @ negctrl @ inv @ pow(0.5) @ x a, b, c, d;");
    ASSERT_TRUE(program.ok());
    const auto& call = std::get<Statement::GateCall>(program->statements.at(0).payload);
    // The records are indexed up to m[3] below, so a wrong size has to end the test here instead
    // of reading past the end.
    ASSERT_EQ(call.modifiers().size(), 4u);
    const auto& m = call.modifiers();
    EXPECT_EQ(m[0].kind, GateModifierKind::Control);
    EXPECT_EQ(m[0].positive, 1);
    EXPECT_EQ(m[0].start, 0u);
    EXPECT_EQ(m[0].end, 4u);  // the word alone, not its parentheses or `@`
    EXPECT_EQ(m[1].kind, GateModifierKind::Control);
    EXPECT_EQ(m[1].positive, 0);
    EXPECT_FALSE(m[1].count().has_value());
    EXPECT_EQ(m[1].column, 11u);
    EXPECT_EQ(m[2].kind, GateModifierKind::Inverse);
    EXPECT_EQ(m[3].kind, GateModifierKind::Power);
    EXPECT_EQ(m[3].line, 1u);
    EXPECT_EQ(m[3].column, 27u);
    EXPECT_EQ(call.operands.size(), 4u);
}

// A Span lists line, column, start offset and end offset, the end being one past the last
// character. In `f(a, b) ;` the semicolon sits at offset 8, so the name's span ends at 9, although
// its text is just `f`. The space before the semicolon shows that the span reaches the semicolon
// itself and not merely the closing parenthesis.
TEST(QasmGateStatement, CallStatementNameRunsToTheSemicolon) {
    auto program = parse_text("f(a, b) ;");
    ASSERT_TRUE(program.ok());
    const auto& call = std::get<Statement::Call>(program->statements.at(0).payload);
    EXPECT_EQ(call.name.text, "f");
    EXPECT_EQ(call.name.span, (Span{1, 1, 0, 9}));
    EXPECT_EQ(call.arguments.size(), 2u);
}

TEST(QasmGateStatement, ParametersReadAsCallArgumentsAreTheGateCallsOwn) {
    // A gate call first read as a call statement keeps the list it read: the same nodes and
    // spans as a fresh reading would give.
    const std::string text = "rx(durationof({ ry(a) q; }) + b[1]) q;";
    // The parameter nests a block, a gate call and an index, so reusing the list has to carry over
    // a whole subtree. Its span covers the expression without the call's parentheses: it starts at
    // offset 3, after `rx(`, and ends at 34, where the closing parenthesis stands.
    auto program = parse_text(text);
    ASSERT_TRUE(program.ok());
    const auto& call = std::get<Statement::GateCall>(program->statements.at(0).payload);
    ASSERT_EQ(call.parameters.size(), 1u);
    EXPECT_EQ(vop_test::expression_text(call.parameters[0]), "(+ durationof{ ry(a) q; } b[1])");
    EXPECT_EQ(call.parameters[0].span, (Span{1, 4, 3, 34}));

    // A designator first read as an index group.
    auto designated = parse_text("g[a + 1] q;");
    // `g[a + 1]` could still open an indexed assignment until `q` is met. Once it turns out to be
    // a gate call, the bracketed expression becomes the designator, with a span from 2 to 7 that
    // leaves out both brackets, and `q` at offset 9 is the only operand.
    ASSERT_TRUE(designated.ok());
    const auto& g = std::get<Statement::GateCall>(designated->statements.at(0).payload);
    ASSERT_TRUE(g.designator().has_value());
    EXPECT_EQ(g.designator()->span, (Span{1, 3, 2, 7}));
    ASSERT_EQ(g.operands.size(), 1u);
    EXPECT_EQ(g.operands[0].span, (Span{1, 10, 9, 10}));
}

// A row holds the text, the code, the message, the line and the column, then in some rows the
// length of the marked token. When the text runs out, the position is that of the last token, not
// one past it: `h q` reports the missing `;` at column 3, on `q`. A block left open gives Q003,
// whereas an unexpected token gives Q004. In a list a missing separator is reported as `,` even
// where a closing parenthesis would also fit, as in `rx(a q;`.
TEST(QasmGateStatement, Errors) {
    expect_errors({
        {"x;", "Q004", "expected a name", 1, 2},
        {"h q,;", "Q004", "expected a name", 1, 5},
        {"h q r;", "Q004", "expected `;`", 1, 5},
        {"h q", "Q004", "expected `;`", 1, 3},
        {"h 3;", "Q004", "expected a name", 1, 3},
        {"rx(a q;", "Q004", "expected `,`", 1, 6},
        {"f(a, );", "Q004", "expected a number, a name or `(`, not `)`", 1, 6},
        {"f(a)", "Q004", "expected a name", 1, 4},
        {"f(a)(b) q;", "Q004", "expected a name", 1, 5},
        // Not an assignment: read again as a gate call whose designator is the first group.
        {"c[0] == 1;", "Q004", "expected a name", 1, 6, 2},
        {"q[0];", "Q004", "expected a name", 1, 5},
        {"q[0][1] x;", "Q004", "expected a name", 1, 5},
        {"q[0:1] x;", "Q004", "expected `]`", 1, 4},
        {"q[:] x;", "Q004", "expected a number, a name or `(`, not `:`", 1, 3},
        {"q[0, 1] x;", "Q004", "expected `]`", 1, 4},
        {"q[] = 1;", "Q004", "expected a number, a name or `(`, not `]`", 1, 3},
        {"x = ;", "Q004", "expected a number, a name or `(`, not `;`", 1, 5},
        {"x = 1", "Q004", "expected `;`", 1, 5},
        {"x = 1 2;", "Q004", "expected `;`", 1, 7},
        // Modifiers.
        {"pow @ s q;", "Q004", "expected `(`", 1, 5},
        {"inv(2) @ x q;", "Q004", "expected `@`", 1, 4},
        {"ctrl(2) x q;", "Q004", "expected `@`", 1, 9},
        {"pow(2) q;", "Q004", "expected `@`", 1, 8},
        {"ctrl(2 @ x q;", "Q004", "expected `)`", 1, 8},
        {"ctrl @ ;", "Q004", "expected a name", 1, 8},
        {"ctrl @ 3 q;", "Q004", "expected a name", 1, 8},
        {"pow(2) @", "Q004", "expected a name", 1, 8},
        // Qubit operations.
        {"measure;", "Q004", "expected a name", 1, 8},
        {"measure q -> ;", "Q004", "expected a name", 1, 14},
        {"measure a, b;", "Q004", "expected `;`", 1, 10},
        {"measure q -> c", "Q004", "expected `;`", 1, 14},
        {"reset;", "Q004", "expected a name", 1, 6},
        {"reset a, b;", "Q004", "expected `;`", 1, 8},
        {"barrier q,;", "Q004", "expected a name", 1, 11},
        {"delay 10ns q;", "Q004", "expected `[`", 1, 7, 4},
        {"delay[10ns q;", "Q004", "expected `]`", 1, 12},
        {"delay[10ns] 3;", "Q004", "expected a name", 1, 13},
        // Gate definitions.
        {"gate g(t) { }", "Q004", "expected a name", 1, 11},
        {"gate g a, { }", "Q004", "expected a name", 1, 11},
        {"gate g(t u) a { }", "Q004", "expected `,`", 1, 10},
        {"gate g(t,) a { }", "Q004", "expected a name", 1, 10},
        {"gate g a;", "Q004", "expected `{`", 1, 9},
        {"gate g a { h a;", "Q003", "expected `}`", 1, 15},
        {"gate (t) a { }", "Q004", "expected a name", 1, 6},
        {"gate g(t) a[0] { }", "Q004", "expected `{`", 1, 12},
        {"opaque g a { }", "Q004", "expected `;`", 1, 12},
        {"opaque g(t) a", "Q004", "expected `;`", 1, 13},
    });
}

// Counted this way, 61 parentheses reach depth 1 + 1 + 61 = 63 and are accepted, while 62 reach 64
// and are refused. If the parameter list stopped adding its own level, the second text would parse
// and the test would fail.
TEST(QasmGateStatement, ParameterListsCountTowardsTheNestingLimit) {
    // Top-level statements are read at depth 1 and a gate call's parameters one deeper, so
    // 61 parentheses around a name fit and 62 do not.
    const auto nested = [](int n) {
        // The round brackets pick the string constructor that repeats a character; braces would
        // make a two-character string out of the count and the parenthesis. The cast turns the int
        // into the unsigned size which that constructor takes. As an example, nested(1) is
        // `rx((a)) q;`.
        return "rx(" + std::string(static_cast<std::size_t>(n), '(') + "a" + std::string(static_cast<std::size_t>(n), ')') +
               ") q;";
    };
    EXPECT_TRUE(parse_text(nested(61)).ok());
    auto failed = parse_text(nested(62));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.diagnostic().code, "Q006");
}

// One text read twice: at the top level, where the plain shapes are built straight from their
// tokens, and near the nesting limit, where the general steps read them.
struct FastAndGeneral {
    vop_test::ParserOver fast;
    vop_test::ParserOver general;
    Arena arena;

    // Both parsers get the same source and language version and differ in the third argument, the
    // nesting depth they start from: 1 for the shortcut, 61 for the general steps. A depth of 61
    // must stay high enough to rule the shortcut out and low enough for the test texts to fit, so
    // a change to the nesting limit calls for a new value here.
    explicit FastAndGeneral(const char* source)
        : fast(source, QasmVersion::Three, 1), general(source, QasmVersion::Three, 61) {
        // The pointer refers to a member of this same object, so a copied or moved FastAndGeneral
        // would keep the address of the old arena. The tests therefore build one in place for each
        // case and declare the parse results after it; those results are destroyed first, while
        // the arena still exists.
        fast.parser.arena = &arena;
    }
};

// Kinds, spans, names and integer values of two operand trees, item by item.
void expect_same_operand(const Expression& a, const Expression& b, const std::string& where) {
    // The kinds must agree before the payload of `b` is fetched, because std::get throws when the
    // variant holds another alternative. A failed ASSERT leaves only this helper, not the calling
    // test, so the caller goes on with its next operand. Kinds without a branch below are compared
    // by kind and span alone.
    ASSERT_EQ(a.kind(), b.kind()) << where;
    EXPECT_EQ(a.span, b.span) << where;
    if (const auto* name = std::get_if<Expression::Name>(&a.payload)) {
        EXPECT_EQ(name->text, std::get<Expression::Name>(b.payload).text) << where;
    } else if (const auto* literal = std::get_if<Expression::IntegerLiteral>(&a.payload)) {
        EXPECT_TRUE(literal->value() == std::get<Expression::IntegerLiteral>(b.payload).value()) << where;
    } else if (const auto* index = std::get_if<Expression::Index>(&a.payload)) {
        const auto& other = std::get<Expression::Index>(b.payload);
        // The loop takes its bound from the first tree and uses it to index the second, so unequal
        // sizes have to stop the helper here.
        ASSERT_EQ(index->base_and_items.size(), other.base_and_items.size()) << where;
        for (std::size_t i = 0; i < index->base_and_items.size(); ++i) {
            // The base and the index items sit in one list, so this one recursion covers the
            // register name and the indices alike, and it follows nested items to their leaves.
            expect_same_operand(index->base_and_items[i], other.base_and_items[i], where);
        }
    }
}

// Some lists mix shapes on purpose: `q[0], r[1:2];` starts plain and then needs the general steps,
// and `r[1][2]` looks like a plain operand until its second bracket. Blanks and a line break
// inside `q [ 5 ] ,` check that spans come from the tokens and not from an assumed spacing. Names
// such as `θ` take more than one byte in UTF-8, which would expose paths that count positions
// differently.
TEST(QasmGateStatement, PlainOperandsReadAsTheGeneralStepsReadThem) {
    // Operands of the shapes `q` and `q[7]` are built straight from their tokens; near the
    // nesting limit the general steps read them. Both must give the same nodes.
    const char* const cases[] = {
        "q;",       "q[0];",         "q[7], r;",      "a[1], b[22], c[333];", "q [ 5 ] ,\n  r[6] ;",
        "θ[1], φ;", "q[0], r[1:2];", "q[0], r[1][2];", "q[0x10];",
    };
    for (const char* source : cases) {
        FastAndGeneral read(source);
        auto a = qasm_parse_operands(read.fast.parser);
        auto b = qasm_parse_operands(read.general.parser);
        ASSERT_TRUE(a.ok() && b.ok()) << source;
        // Equal nodes are not enough: whatever reads on after the operands starts at the cursor,
        // so both paths must also stop at the same token.
        EXPECT_EQ(read.fast.parser.cursor, read.general.parser.cursor) << source;
        ASSERT_EQ(a->size(), b->size()) << source;
        for (std::size_t i = 0; i < a->size(); ++i) expect_same_operand((*a)[i], (*b)[i], source);
    }
}

// The list includes texts that leave the plain shape at different points: a parameter list after
// the name, a range inside the index, a number where an operand belongs, and a modifier word that
// serves as the gate's name. Wherever the shortcut gives up, it must leave no trace in the result,
// the cursor or the diagnostic.
TEST(QasmGateStatement, PlainGateCallsReadAsTheGeneralStepsReadThem) {
    // `g q[0], r;` is read straight into its statement; near the nesting limit the general
    // steps read it, and both give the same statement. The rest fall to the general steps.
    const char* const cases[] = {
        "h q;", "cx q[0], q[1];", "ccx a[1], b[22], c;", "gphase q;", "θ φ[2] ;", "g q[0]\n, r;",
        "rz(0.5) q[0];", "g q[1:2];", "g q, 3;", "inv q;",
    };
    for (const char* source : cases) {
        FastAndGeneral read(source);
        auto a = qasm_parse_statement(read.fast.parser);
        auto b = qasm_parse_statement(read.general.parser);
        // Once both outcomes are known to agree, testing `a` alone decides the branch for both. `g
        // q, 3;` takes the failing branch, where the two diagnostics must be equal and there is no
        // statement to look into.
        ASSERT_EQ(a.ok(), b.ok()) << source;
        EXPECT_EQ(read.fast.parser.cursor, read.general.parser.cursor) << source;
        if (!a.ok()) {
            EXPECT_EQ(a.diagnostic(), b.diagnostic()) << source;
            continue;
        }
        ASSERT_EQ(a->kind(), b->kind()) << source;
        EXPECT_EQ(a->span, b->span) << source;
        const auto* x = std::get_if<Statement::GateCall>(&a->payload);
        const auto* y = std::get_if<Statement::GateCall>(&b->payload);
        ASSERT_TRUE(x != nullptr && y != nullptr) << source;
        EXPECT_EQ(x->name.text, y->name.text) << source;
        EXPECT_EQ(x->name.span, y->name.span) << source;
        // Parameters and modifiers are compared by count only: `rz(0.5) q[0];` must give one
        // parameter on both sides, but its value is not looked at here.
        EXPECT_EQ(x->parameters.size(), y->parameters.size()) << source;
        EXPECT_EQ(x->modifiers().size(), y->modifiers().size()) << source;
        ASSERT_EQ(x->operands.size(), y->operands.size()) << source;
        for (std::size_t i = 0; i < x->operands.size(); ++i) expect_same_operand(x->operands[i], y->operands[i], source);
    }
}

}  // namespace

