/*
 * Parses single QASM expressions and compares the tree, written as text, with the expected one.
 * ParserOver lexes a text and holds the parser over it; most tests then call qasm_parse_binary
 * with minimum level 0 and look at the tree, the cursor and the depth. The tables cover
 * precedence, primaries, index groups and error messages. The later tests cover spans, node
 * heights and the limit of 64 levels, which counts both the depth already reached and the height
 * of the tree built. After success or failure the depth must be back where it started.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qasm/parse.hpp"
#include "qasm/parse/parser_over.hpp"
#include "qasm/parse/tree_text.hpp"

namespace {

using namespace vop::qasm;
using vop_test::ParserOver;
using vop_test::expression_text;

// The nesting tests compare the full message, so a change to its wording or to the limit it names
// must be made here as well.
const std::string kTooDeep =
    "this nests deeper than 64 levels (statements, parentheses, operators, brackets and types together); "
    "write it in steps, with a `const` or a gate for a part";

// Zero times gives an empty string. The nesting tests use this to build inputs just under, just
// over and far beyond the limit.
std::string expression_repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// In tree, each operator comes before its operands in parentheses, and `chain` marks a run of
// operators of one level kept flat in a single node.
struct Shape {
    std::string text;
    std::string tree;
};

class ExpressionShape : public testing::TestWithParam<Shape> {};

TEST_P(ExpressionShape, ReadsTheWholeTextAsThisTree) {
    ParserOver over(GetParam().text);
    // Level 0 lets in operators of every precedence.
    auto read = qasm_parse_binary(over.parser, 0);
    ASSERT_TRUE(read) << diagnostic_text(read.diagnostic());
    EXPECT_EQ(expression_text(read->expression), GetParam().tree);
    // Without this check, a parser that stopped early could pass with a tree for just the start of
    // the text.
    EXPECT_TRUE(over.at_end());
    EXPECT_EQ(over.parser.depth, 0u);
}

// A single operator makes a binary node, while two or more of the same level make one chain: `1 -
// 2 - 3` is flat, to be taken from left to right. Tighter operators become operands of the chain,
// as `(* b c)` in `a + b * c - d`. Shifts are looser than sums, and `<` binds tighter than `==`.
INSTANTIATE_TEST_SUITE_P(
    Precedence, ExpressionShape,
    testing::Values(Shape{"1 + 2 * 3", "(+ 1 (* 2 3))"}, Shape{"1 - 2 - 3", "(chain 1 - 2 - 3)"},
                    Shape{"a + b * c - d", "(chain a + (* b c) - d)"}, Shape{"a * b + c", "(+ (* a b) c)"},
                    Shape{"a < b == c", "(== (< a b) c)"}, Shape{"a & b | c", "(| (& a b) c)"},
                    Shape{"a || b && c", "(|| a (&& b c))"}, Shape{"1 << 2 + 3", "(<< 1 (+ 2 3))"},
                    Shape{"x << 1 >> 2", "(chain x << 1 >> 2)"}, Shape{"a % b / c * d", "(chain a % b / c * d)"},
                    Shape{"a != b >= c", "(!= a (>= b c))"}, Shape{"a <= b > c", "(chain a <= b > c)"},
                    Shape{"a ^ b & c", "(^ a (& b c))"}, Shape{"a | b ^ c", "(| a (^ b c))"},
                    Shape{"a * b + c * d < e || f", "(|| (< (+ (* a b) (* c d)) e) f)"},
                    Shape{"a + b + c + d", "(chain a + b + c + d)"}, Shape{"a + b", "(+ a b)"}));

// Power groups to the right and binds tighter than a minus on its left, so `-2 ** 2` is the
// negation of `2 ** 2`, yet its right operand may carry a sign, as in `2 ** -1`. A prefix plus
// leaves no node: `-+-x` reads as `--x`.
INSTANTIATE_TEST_SUITE_P(
    PrefixAndPower, ExpressionShape,
    testing::Values(Shape{"2 ** 3 ** 2", "(** 2 (** 3 2))"}, Shape{"-2 ** 2", "(- (** 2 2))"},
                    Shape{"--x", "(- (- x))"}, Shape{"+-x", "(- x)"}, Shape{"+5", "5"},
                    Shape{"-a * b", "(* (- a) b)"}, Shape{"a[0] ** 2", "(** a[0] 2)"},
                    Shape{"2 ** -1", "(** 2 (- 1))"}, Shape{"!b && ~m", "(&& (! b) (~ m))"},
                    Shape{"-+-x", "(- (- x))"}, Shape{"a ** b * c", "(* (** a b) c)"}));

// A type name followed by `(`, with or without a width, is a cast, while the bare word `int` reads
// as a name and `array(x)` as a call. Parentheses leave no node. `measure` takes the index groups
// after its operand.
INSTANTIATE_TEST_SUITE_P(
    Primaries, ExpressionShape,
    testing::Values(Shape{"42", "42"}, Shape{"1.5", "1.5f"}, Shape{"2im", "2im"}, Shape{"0.5im", "0.5im"},
                    Shape{"true", "true"}, Shape{"false", "false"}, Shape{"100ns", "100ns"},
                    Shape{"4dt", "4dt"}, Shape{"\"0110\"", "\"0110\""}, Shape{"pi", "pi"},
                    Shape{"340282366920938463463374607431768211455", "340282366920938463463374607431768211455"},
                    Shape{"f()", "f()"}, Shape{"sin(x)", "sin(x)"},
                    Shape{"f(a, b + 1)", "f(a, (+ b 1))"}, Shape{"int(x)", "cast<int>(x)"},
                    Shape{"int[32](x)", "cast<int[32]>(x)"}, Shape{"float(b)", "cast<float>(b)"},
                    Shape{"bit[4](n)", "cast<bit[4]>(n)"}, Shape{"complex[float[64]](z)", "cast<complex[float[64]]>(z)"},
                    Shape{"int", "int"}, Shape{"int + 1", "(+ int 1)"}, Shape{"array(x)", "array(x)"},
                    Shape{"measure q", "(measure q)"}, Shape{"measure q[0][1]", "(measure q[0][1])"},
                    Shape{"{0, 2, 5}", "{0, 2, 5}"}, Shape{"{}", "{}"}, Shape{"((x))", "x"},
                    Shape{"(a + b) * c", "(* (+ a b) c)"}, Shape{"f(x)[1]", "f(x)[1]"}));

// With two colons the middle part is the step. An empty step is dropped, so `q[a::b]` gives the
// same tree text as `q[a:b]`, while `q[a:s:]` keeps its step and has no stop. Commas put several
// items in one group, which stays distinct from several groups in a row.
INSTANTIATE_TEST_SUITE_P(
    IndexGroups, ExpressionShape,
    testing::Values(Shape{"q[0:3]", "q[0:3]"}, Shape{"q[0:2:8]", "q[0:2:8]"},
                    Shape{"q[::2]", "q[:2]"}, Shape{"q[:]", "q[:]"},
                    Shape{"q[a:]", "q[a:]"}, Shape{"q[:b]", "q[:b]"},
                    Shape{"q[a::b]", "q[a:b]"}, Shape{"q[a:s:]", "q[a:s:]"},
                    Shape{"q[{0, 3}]", "q[{0, 3}]"}, Shape{"q[{}]", "q[{}]"},
                    Shape{"a[i, j]", "a[i, j]"}, Shape{"a[i][j]", "a[i][j]"},
                    Shape{"a[0:1, 2]", "a[0:1, 2]"}, Shape{"a[n - 1]", "a[(- n 1)]"}));

// Where `^` is power it binds tighter than `&` and groups to the right. In version three it is
// exclusive or, looser than `&`, and a run of it becomes a flat chain.
TEST(ExpressionParser, CaretIsPowerUnlessTheProgramIsVersionThree) {
    for (QasmVersion version : {QasmVersion::Unstated, QasmVersion::Two}) {
        ParserOver over("a ^ b & c", version);
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_TRUE(read);
        EXPECT_EQ(expression_text(read->expression), "(& (^ a b) c)");
        ParserOver chain("a ^ b ^ c", version);
        auto right = qasm_parse_binary(chain.parser, 0);
        ASSERT_TRUE(right);
        EXPECT_EQ(expression_text(right->expression), "(^ a (^ b c))");
    }
    ParserOver xor_chain("a ^ b ^ c", QasmVersion::Three);
    auto read = qasm_parse_binary(xor_chain.parser, 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(expression_text(read->expression), "(chain a ^ b ^ c)");
}

TEST(ExpressionParser, StopsAtTheFirstTokenThatContinuesNothing) {
    ParserOver over("a + b ; c");
    auto read = qasm_parse_binary(over.parser, 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(expression_text(read->expression), "(+ a b)");
    // Three tokens were taken, so the cursor rests on `;`. Leftover text is not an error for this
    // function; the caller decides what may follow.
    EXPECT_EQ(over.parser.cursor, 3u);

    // A minimum level leaves looser operators to the caller.
    ParserOver level("a * b + c");
    // Level 9 admits `*` but not `+`, so the parser returns `a * b` and leaves the cursor on the
    // `+`.
    auto tight = qasm_parse_binary(level.parser, 9);
    ASSERT_TRUE(tight);
    EXPECT_EQ(expression_text(tight->expression), "(* a b)");
    EXPECT_EQ(level.parser.cursor, 3u);
}

// The texts are one line each, so just the column is given. The code defaults to Q004, the one for
// syntax that was expected and not found.
struct Failure {
    std::string text;
    std::string message;
    std::uint32_t column;
    std::string code = "Q004";
};

class ExpressionFailure : public testing::TestWithParam<Failure> {};

TEST_P(ExpressionFailure, GivesThisDiagnosticAndRestoresTheDepth) {
    ParserOver over(GetParam().text);
    auto read = qasm_parse_binary(over.parser, 0);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.diagnostic().message, GetParam().message);
    EXPECT_EQ(read.diagnostic().code, GetParam().code);
    // The position is optional, so it is checked before it is dereferenced.
    ASSERT_TRUE(read.diagnostic().position);
    EXPECT_EQ(read.diagnostic().position->line, 1u);
    EXPECT_EQ(read.diagnostic().position->column, GetParam().column);
    // The error paths must undo their depth too, or later expressions read by the same parser
    // would hit the limit too early.
    EXPECT_EQ(over.parser.depth, 0u);
}

// An unexpected token is named in the message and gives the column; when the text ends early, the
// last token gives it and no token is named, as in `1 +`. A type with a width and no cast is
// reported at the type, not at what follows it. An index set must stand alone in its group, so
// `q[{0, 1}, 2]` fails at the second comma, column 9. Trailing commas in calls are refused.
INSTANTIATE_TEST_SUITE_P(
    Messages, ExpressionFailure,
    testing::Values(Failure{"f(1,)", "expected a number, a name or `(`, not `)`", 5},
                    Failure{"int[32] x", "expected `(` after the type `int` to cast", 1},
                    Failure{"x + int[8] y", "expected `(` after the type `int` to cast", 5},
                    Failure{"bool[3](x)", "expected `(` after the type `bool` to cast", 1},
                    Failure{"q[]", "expected a number, a name or `(`, not `]`", 3},
                    Failure{"q[{0, 1}, 2]", "expected `]`", 9},
                    Failure{"1 +", "expected a number, a name or `(`", 3},
                    Failure{"(1", "expected `)`", 2}, Failure{"f(a b)", "expected `,`", 5},
                    Failure{"{1 2}", "expected `,`", 4}, Failure{"measure 1", "expected a name", 9},
                    Failure{"measure", "expected a name", 1}, Failure{";", "expected a number, a name or `(`, not `;`", 1},
                    Failure{"2.5 * @x", "expected a number, a name or `(`, not `@`", 7},
                    Failure{"durationof x", "expected `(`", 12}, Failure{"durationof(x)", "expected `{`", 12},
                    Failure{"a[0:1", "expected `]`", 5}, Failure{"int[32](x", "expected `)`", 9}));

TEST(ExpressionParser, NoTokensAtAllFailAtTheFirstLine) {
    ParserOver over("");
    auto read = qasm_parse_binary(over.parser, 0);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.diagnostic().message, "expected a number, a name or `(`");
    EXPECT_EQ(read.diagnostic().position, (SourcePosition{1, 1, 1}));
}

TEST(ExpressionParser, SpansRunFromTheFirstToTheLastToken) {
    {
        // A Span is line, column, start and end, with the column counted from 1 and the offsets
        // from 0. Parentheses add no node but widen the span of what they hold, here from the 1
        // byte of `x` to all 5.
        ParserOver over("((x))");
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->expression.kind(), ExpressionKind::Name);
        EXPECT_EQ(read->expression.span, (Span{1, 1, 0, 5}));
        EXPECT_EQ(read->height, 1u);
    }
    {
        // The plus is dropped from the span as well as from the tree, so the literal starts at
        // column 2.
        ParserOver over("+5");
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->expression.span, (Span{1, 2, 1, 2}));
    }
    {
        // The product starts at the minus, not at the leading space, and ends after the `)` at
        // offset 10. The call covers `f(a)`, while its name covers `f` alone.
        ParserOver over(" -x * f(a)");
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->expression.span, (Span{1, 2, 1, 10}));
        const auto& product = std::get<Expression::Binary>(read->expression.payload);
        EXPECT_EQ(product.left().span, (Span{1, 2, 1, 3}));
        const auto& call = std::get<Expression::Call>(product.right().payload);
        EXPECT_EQ(product.right().span, (Span{1, 7, 6, 10}));
        EXPECT_EQ(call.name().span, (Span{1, 7, 6, 7}));
    }
    {
        // The base keeps its widened span with the parentheses, and the index item covers `1:2`
        // without the brackets.
        ParserOver over("(q)[1:2]");
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->expression.span, (Span{1, 1, 0, 8}));
        const auto& index = std::get<Expression::Index>(read->expression.payload);
        EXPECT_EQ(index.base().span, (Span{1, 1, 0, 3}));
        ASSERT_EQ(index.items().size(), 1u);
        EXPECT_EQ(index.items()[0].span, (Span{1, 5, 4, 7}));
    }
    {
        // A range with no start begins at its colon, column 3.
        ParserOver over("q[:2]");
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_TRUE(read);
        EXPECT_EQ(std::get<Expression::Index>(read->expression.payload).items()[0].span, (Span{1, 3, 2, 4}));
    }
    {
        // `measure` takes `q[0]` and not the sum: the left operand ends at 12, before the `+`.
        ParserOver over("measure q[0] + 1");
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_TRUE(read);
        EXPECT_EQ(std::get<Expression::Binary>(read->expression.payload).left().span, (Span{1, 1, 0, 12}));
    }
}

TEST(ExpressionParser, HeightsFollowTheNodes) {
    // A leaf has height 1 and a node is one higher than its highest child, so `a + b * c` is 3. A
    // range or a set is a node of its own: `q[0]` has height 2 but `q[0:1]` has 3. Parentheses add
    // nothing.
    struct Case {
        std::string text;
        std::uint64_t height;
    };
    for (const Case& c : {Case{"x", 1}, Case{"-x", 2}, Case{"f()", 1}, Case{"f(x)", 2}, Case{"(x)", 1},
                          Case{"a + b", 2}, Case{"a + b * c", 3}, Case{"q[0]", 2}, Case{"q[0:1]", 3},
                          Case{"q[{1}]", 3}, Case{"measure q", 2}, Case{"int(x)", 2}, Case{"{}", 1},
                          Case{"-2 ** 2", 3}}) {
        ParserOver over(c.text);
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(read->height, c.height) << c.text;
    }
}

TEST(ExpressionNesting, SixtyThreeParenthesesFitAndSixtyFourDoNot) {
    {
        // The 63 parentheses and the literal inside them make exactly 64 levels. The parentheses
        // count while they are being read, even though the finished tree is a single leaf.
        ParserOver over(expression_repeat("(", 63) + "1" + expression_repeat(")", 63));
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->expression.kind(), ExpressionKind::IntegerLiteral);
        EXPECT_TRUE(over.at_end());
    }
    ParserOver over(expression_repeat("(", 64) + "1" + expression_repeat(")", 64));
    auto read = qasm_parse_binary(over.parser, 0);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.diagnostic().code, "Q006");
    EXPECT_EQ(read.diagnostic().message, kTooDeep);
    // The failure comes from deep inside the nested calls, so each level must have given its depth
    // back on the way out.
    EXPECT_EQ(over.parser.depth, 0u);
}

TEST(ExpressionNesting, SixtyThreePrefixMinusSignsFitAndPlusSignsAreFree) {
    {
        // Each minus is a node, so 63 of them over a literal of height 1 reach the limit of 64.
        ParserOver over(expression_repeat("-", 63) + "1");
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->height, 64u);
    }
    {
        ParserOver over(expression_repeat("-", 64) + "1");
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.diagnostic().message, kTooDeep);
    }
    // A plus makes no node and takes no level, so even 10000 of them are read.
    ParserOver over(expression_repeat("+ ", 10000) + "1");
    auto read = qasm_parse_binary(over.parser, 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(expression_text(read->expression), "1");
}

TEST(ExpressionNesting, ALongFlatSumIsOneShallowChain) {
    std::string text = "x0";
    // Odd numbers are added and even ones subtracted, so the last term, x9999, comes with a `+`.
    for (int i = 1; i < 10000; ++i) text += (i % 2 ? " + x" : " - x") + std::to_string(i);
    ParserOver over(text);
    auto read = qasm_parse_binary(over.parser, 0);
    ASSERT_TRUE(read);
    // The terms are leaves side by side under one node. Nested binary nodes would be thousands of
    // levels high and fail the limit.
    EXPECT_EQ(read->height, 2u);
    const auto& chain = std::get<Expression::OperatorChain>(read->expression.payload);
    ASSERT_EQ(chain.rest().size(), 9999u);
    EXPECT_EQ(chain.rest().back().op, "+");
    EXPECT_EQ(expression_text(chain.rest().back().operand), "x9999");
    // Deep copies and drops are safe for the whole chain.
    Expression copy = read->expression;
    EXPECT_EQ(std::get<Expression::OperatorChain>(copy.payload).rest().size(), 9999u);
}

TEST(ExpressionNesting, AnIndexChainCountsOneLevelPerGroup) {
    {
        // Each group takes everything before it as its base, so 63 groups over a name reach height
        // 64. The text itself does not nest, which is why the limit must look at the height of the
        // tree and not just at the depth of the calls.
        ParserOver over("a" + expression_repeat("[0]", 63));
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->height, 64u);
    }
    ParserOver over("a" + expression_repeat("[0]", 64));
    auto read = qasm_parse_binary(over.parser, 0);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.diagnostic().code, "Q006");
}

TEST(ExpressionNesting, TheDepthAlreadyReachedCounts) {
    {
        // The third argument is the depth the parser starts from. A leaf at depth 63 makes 64 and
        // fits; at 64 there is no room even for one name.
        ParserOver over("x", QasmVersion::Three, 63);
        EXPECT_TRUE(qasm_parse_binary(over.parser, 0));
    }
    {
        ParserOver over("x", QasmVersion::Three, 64);
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.diagnostic().code, "Q006");
        // The depth goes back to its value on entry, not to zero, so the enclosing construct still
        // counts its own levels correctly.
        EXPECT_EQ(over.parser.depth, 64u);
    }
    {
        // A binary node at depth 62 has height 2: it fits; one more level does not.
        ParserOver fits("a + b", QasmVersion::Three, 62);
        EXPECT_TRUE(qasm_parse_binary(fits.parser, 0));
        ParserOver over("a + b", QasmVersion::Three, 63);
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.diagnostic().code, "Q006");
    }
    {
        // A braced index set takes two levels at once.
        ParserOver over("q[{0}]", QasmVersion::Three, 63);
        auto read = qasm_parse_binary(over.parser, 0);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.diagnostic().code, "Q006");
        // The error is placed at the `0`, just after the brace that opened the set.
        EXPECT_EQ(read.diagnostic().position->column, 4u);
    }
}

TEST(ExpressionNesting, NoInputRunsOutOfStack) {
    // Deep enough that unbounded recursion would exhaust the stack.
    const std::size_t n = 30000;
    // Each text repeats one construct, so each way for the parser to call itself is driven far
    // past the limit. Most are never closed, yet the answer must be Q006 and not a missing
    // bracket: the limit has to stop the reading long before the end of the text.
    for (const std::string& text :
         {expression_repeat("(", n), expression_repeat("-(", n), expression_repeat("{", n), expression_repeat("f(", n), "a" + expression_repeat("[a", n),
          expression_repeat("int[", n), expression_repeat("2 ** ", n) + "2", expression_repeat("int(", n), expression_repeat("measure q[", n),
          expression_repeat("a[b:", n), expression_repeat("x * (", n), expression_repeat("complex[", n) + "]"}) {
        ParserOver over(text);
        auto read = qasm_parse_binary(over.parser, 0);
        // The texts run to many thousands of characters, so a failure shows just their first 20.
        ASSERT_FALSE(read) << text.substr(0, 20);
        EXPECT_EQ(read.diagnostic().code, "Q006") << text.substr(0, 20);
        EXPECT_EQ(over.parser.depth, 0u);
    }
}

TEST(ExpressionParser, ReadsIndexItemsAndListsDirectly) {
    {
        // Five tokens are read and the cursor stays on `]`: closing the group is left to the
        // caller.
        ParserOver over("1:2:3]");
        auto item = qasm_parse_index_item(over.parser);
        ASSERT_TRUE(item);
        EXPECT_EQ(expression_text(item->expression), "1:2:3");
        EXPECT_EQ(item->height, 2u);
        EXPECT_EQ(over.parser.cursor, 5u);
    }
    {
        // Unlike an index item, the list consumes its closing symbol, so the parser is at the end.
        // Its height is that of its highest item, 2 for `b + c`, and the list adds no level
        // itself.
        ParserOver over("a, b + c)");
        auto list = qasm_parse_expression_list(over.parser, ')');
        ASSERT_TRUE(list);
        ASSERT_EQ(list->items.size(), 2u);
        EXPECT_EQ(list->height, 2u);
        EXPECT_TRUE(over.at_end());
    }
    {
        // A closing symbol straight away gives an empty list of height 0, which is why `f()` and
        // `{}` have height 1.
        ParserOver over("}");
        auto list = qasm_parse_expression_list(over.parser, '}');
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->items.empty());
        EXPECT_EQ(list->height, 0u);
    }
}

TEST(ExpressionParser, ExpectIdentifierGivesTheNameAndItsSpan) {
    ParserOver over("  theta 1");
    auto name = qasm_expect_identifier(over.parser);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text, "theta");
    EXPECT_EQ(name->span, (Span{1, 3, 2, 7}));
    // The next token is a number, so this fails and leaves the cursor on it.
    auto none = qasm_expect_identifier(over.parser);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.diagnostic().message, "expected a name");
    EXPECT_EQ(over.parser.cursor, 1u);
}

TEST(ExpressionParser, DurationOfReadsABlock) {
    // The parentheses around the block are required in the source but left out of the tree text.
    // The span covers all 14 characters, and an empty block adds no height.
    ParserOver over("durationof({})");
    auto read = qasm_parse_binary(over.parser, 0);
    ASSERT_TRUE(read) << diagnostic_text(read.diagnostic());
    EXPECT_EQ(expression_text(read->expression), "durationof{ }");
    EXPECT_EQ(read->expression.span, (Span{1, 1, 0, 14}));
    EXPECT_EQ(read->height, 1u);
}

TEST(ExpressionParser, BlockOpenAtTheEndFailsAtTheLastToken) {
    // A block left open has its own code, Q003, unlike other missing symbols. The error is at the
    // opening brace, column 12, because that is the last token.
    ParserOver over("durationof({");
    auto read = qasm_parse_binary(over.parser, 0);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.diagnostic().code, "Q003");
    EXPECT_EQ(read.diagnostic().message, "expected `}`");
    EXPECT_EQ(read.diagnostic().position->column, 12u);
}

TEST(ExpressionParser, TooDeepMessagesAreQ006AtTheCursor) {
    ParserOver over("a b");
    // The cursor is on `b`, so both messages are placed at column 3; qasm_too_deep_with changes
    // just the wording.
    over.parser.cursor = 1;
    const Diagnostic deep = qasm_too_deep(over.parser);
    EXPECT_EQ(deep.code, "Q006");
    EXPECT_EQ(deep.message, kTooDeep);
    EXPECT_EQ(deep.position, (SourcePosition{1, 3, 1}));
    EXPECT_EQ(qasm_too_deep_with(over.parser, "other").message, "other");
    // The check adds the height to the current depth: 60 + 4 is 64 and fits, while 60 + 5 is 65
    // and does not.
    over.parser.depth = 60;
    EXPECT_TRUE(qasm_check_height(over.parser, 4));
    EXPECT_FALSE(qasm_check_height(over.parser, 5));
}

}  // namespace
