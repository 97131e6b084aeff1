/*
 * These tests cover how types are read from tokens and how resolved types are written. A
 * `ParserOver` holds a parser over a short text, optionally with a version and a starting depth; a
 * test calls one of the type functions on it and then looks at the result, the cursor and the
 * depth. The cursor shows how many tokens were consumed, and the depth has to be back at its
 * starting value after success and failure alike. The last test builds `ValueType` values by hand
 * and needs no parser.
 */
#include <gtest/gtest.h>

#include <string>

#include "qasm/parse.hpp"
#include "qasm/parse/parser_over.hpp"
#include "qasm/parse/tree_text.hpp"

namespace {

using namespace vop::qasm;
using vop_test::ParserOver;
using vop_test::expression_text;
using vop_test::type_text;

// A source text and the form that `type_text` gives for the type read from it; the two differ
// where a width is an expression.
struct TypeShape {
    std::string text;
    std::string type;
};

class TypeShapes : public testing::TestWithParam<TypeShape> {};

TEST_P(TypeShapes, ReadsTheWholeTextAsThisType) {
    ParserOver over(GetParam().text);
    auto read = qasm_parse_type(over.parser);
    ASSERT_TRUE(read) << diagnostic_text(read.diagnostic());
    EXPECT_EQ(type_text(*read), GetParam().type);
    // Without this check a read that stopped early, for example before a bracket, could pass on a
    // matching first part.
    EXPECT_TRUE(over.at_end());
    EXPECT_EQ(over.parser.depth, 0u);
}

// `int[n * 2]` comes back with its operator in front. The `#dim` and `#rank` cases show only the
// element type, since `type_text` writes listed dimensions and neither form lists any. The last
// case has seven dimensions, the most that are accepted.
INSTANTIATE_TEST_SUITE_P(
    Types, TypeShapes,
    testing::Values(TypeShape{"int", "int"}, TypeShape{"int[32]", "int[32]"},
                    TypeShape{"int[n * 2]", "int[(* n 2)]"}, TypeShape{"uint[8]", "uint[8]"},
                    TypeShape{"bit", "bit"}, TypeShape{"float[64]", "float[64]"},
                    TypeShape{"angle[20]", "angle[20]"}, TypeShape{"bool", "bool"},
                    TypeShape{"duration", "duration"}, TypeShape{"stretch", "stretch"},
                    TypeShape{"complex", "complex"}, TypeShape{"complex[float[64]]", "complex[float[64]]"},
                    TypeShape{"complex[int]", "complex[int]"},
                    TypeShape{"array[int[8], 2, 3]", "array[int[8], 2, 3]"},
                    TypeShape{"array[float[64], #dim = 2]", "array[float[64]]"},
                    TypeShape{"array[bit, #rank = n + 1]", "array[bit]"}, TypeShape{"array[int]", "array[int]"},
                    TypeShape{"array[array[uint, 2], n]", "array[array[uint, 2], n]"},
                    TypeShape{"array[int, 1, 2, 3, 4, 5, 6, 7]", "array[int, 1, 2, 3, 4, 5, 6, 7]"}));

TEST(TypeParser, WordsWithoutWidthLeaveABracketToTheCaller) {
    for (const char* text : {"bool[3]", "duration[2]", "stretch[1]"}) {
        ParserOver over(text);
        auto read = qasm_parse_type(over.parser);
        ASSERT_TRUE(read) << text;
        // Only the word was taken; the bracket and what follows are still there for the caller to
        // read.
        EXPECT_EQ(over.parser.cursor, 1u) << text;
    }
}

// Columns count from 1. The code is Q004 unless a case names another.
struct TypeFailure {
    std::string text;
    std::string message;
    std::uint32_t column;
    std::string code = "Q004";
};

class TypeFailures : public testing::TestWithParam<TypeFailure> {};

TEST_P(TypeFailures, GivesThisDiagnostic) {
    ParserOver over(GetParam().text);
    auto read = qasm_parse_type(over.parser);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.diagnostic().message, GetParam().message);
    EXPECT_EQ(read.diagnostic().code, GetParam().code);
    ASSERT_TRUE(read.diagnostic().position);
    EXPECT_EQ(read.diagnostic().position->column, GetParam().column);
    // A failure in the middle of a nested type must also give its levels back, or later reads with
    // the same parser would start too deep.
    EXPECT_EQ(over.parser.depth, 0u);
}

// When the text ends too soon, the column is that of the last token: in `complex[float` the
// missing `]` is reported at `float`, column 9. Otherwise it is the token found in place of the
// expected one, as with `name` in `bit [ 4 name`. The eighth dimension is refused at column 34,
// the token after it, so it has been read by then.
INSTANTIATE_TEST_SUITE_P(
    Messages, TypeFailures,
    testing::Values(TypeFailure{"qubit", "expected a type, not `qubit`", 1},
                    TypeFailure{"string", "expected a type, not `string`", 1},
                    TypeFailure{"Int", "expected a type, not `Int`", 1}, TypeFailure{"1", "expected a type", 1},
                    TypeFailure{"array", "expected `[`", 1}, TypeFailure{"array int", "expected `[`", 7},
                    TypeFailure{"bit [ 4 name", "expected `]`", 9}, TypeFailure{"complex[float", "expected `]`", 9},
                    TypeFailure{"array[int, 2", "expected `]`", 12}, TypeFailure{"array[int, # = 2]", "expected a name", 14},
                    TypeFailure{"array[int, #dim 2]", "expected `=`", 17}, TypeFailure{"array[qubit, 2]", "expected a type, not `qubit`", 7},
                    TypeFailure{"int[]", "expected a number, a name or `(`, not `]`", 5},
                    TypeFailure{"array[int, 1, 2, 3, 4, 5, 6, 7, 8]",
                                "an array has at most 7 dimensions: each is a level of its value, read by what "
                                "copies and writes it",
                                34, "Q006"}));

TEST(TypeParser, AWordThatIsNoTypeIsNotConsumed) {
    ParserOver over("qubit q");
    EXPECT_FALSE(qasm_parse_type(over.parser));
    // The cursor stays on the word, so a caller can go on to read it as something else.
    EXPECT_EQ(over.parser.cursor, 0u);
}

TEST(TypeParser, NoTokensGiveExpectedAType) {
    ParserOver over("");
    auto read = qasm_parse_type(over.parser);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.diagnostic().message, "expected a type");
    EXPECT_EQ(read.diagnostic().position, (SourcePosition{1, 1, 1}));
}

TEST(TypeParser, NestedTypesTakeALevelAndFailAtTheLimit) {
    for (const char* text : {"complex[float]", "array[int, 2]"}) {
        // At depth 63 the nested type takes the last level, 64, and still fits. Starting at 64 the
        // outer word is read, but the type in its brackets has no level left.
        ParserOver fits(text, QasmVersion::Three, 63);
        EXPECT_TRUE(qasm_parse_type(fits.parser)) << text;
        ParserOver over(text, QasmVersion::Three, 64);
        auto read = qasm_parse_type(over.parser);
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.diagnostic().code, "Q006");
        // At the nested type's first token.
        EXPECT_EQ(read.diagnostic().position->column, std::string(text).find('[') + 2);
        EXPECT_EQ(over.parser.depth, 64u);
    }
    std::string deep;
    // The text is never closed, and 30000 levels are far past the limit, so the read must end with
    // Q006 long before it runs out of tokens.
    for (int i = 0; i < 30000; ++i) deep += "complex[";
    ParserOver over(deep);
    auto read = qasm_parse_type(over.parser);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.diagnostic().code, "Q006");
    EXPECT_EQ(over.parser.depth, 0u);
}

TEST(TypeParser, GuardedReadRaisesTheDepthOnlyWhileReading) {
    ParserOver over("int[8]", QasmVersion::Three, 10);
    auto read = qasm_parse_type_guarded(over.parser);
    ASSERT_TRUE(read);
    EXPECT_EQ(over.parser.depth, 10u);
    // The guarded read needs a level for itself, so at 64 it refuses even a plain `int` and leaves
    // the cursor where it was.
    ParserOver full("int", QasmVersion::Three, 64);
    auto refused = qasm_parse_type_guarded(full.parser);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.diagnostic().code, "Q006");
    EXPECT_EQ(full.parser.cursor, 0u);
}

TEST(TypeParser, DesignatorIsOptional) {
    ParserOver none("x");
    auto absent = qasm_parse_designator(none.parser);
    ASSERT_TRUE(absent);
    // The result has two layers: the outer one says whether the read succeeded, the inner one
    // whether there was a designator. A missing bracket is a success with nothing inside and
    // nothing consumed.
    EXPECT_FALSE(*absent);
    EXPECT_EQ(none.parser.cursor, 0u);
    ParserOver some("[n + 1] x");
    auto present = qasm_parse_designator(some.parser);
    ASSERT_TRUE(present);
    ASSERT_TRUE(*present);
    EXPECT_EQ(expression_text(**present), "(+ n 1)");
    // The tokens `[`, `n`, `+`, `1` and `]` are consumed, and the cursor stands on `x`.
    EXPECT_EQ(some.parser.cursor, 5u);
}

// Without a second argument the type has no width, which the writer shows by leaving out the
// brackets.
ValueType scalar(ValueTypeKind kind, std::optional<std::uint32_t> width = std::nullopt) {
    ValueType type;
    type.kind = kind;
    type.width = width;
    return type;
}

ValueType array_of(ValueType element, std::vector<std::uint64_t> sizes) {
    ValueType type;
    type.kind = ValueTypeKind::Array;
    // The element is itself a `ValueType`, so it is held in an owned box; this is what lets arrays
    // of arrays be built.
    type.element = Owned<ValueType>(std::move(element));
    type.sizes = std::move(sizes);
    return type;
}

// This checks `qasm_type_text`, which works on resolved types with numeric widths and sizes, not
// the `type_text` helper for syntax trees. A complex type stores the width of its parts directly:
// 64 is written as `complex[float[64]]`.
TEST(TypeText, WritesResolvedTypesAsOpenQasm) {
    struct Case {
        ValueType type;
        std::string text;
    };
    const Case cases[] = {
        {scalar(ValueTypeKind::Int), "int"},
        {scalar(ValueTypeKind::Int, 32), "int[32]"},
        {scalar(ValueTypeKind::Uint, 8), "uint[8]"},
        {scalar(ValueTypeKind::Float, 64), "float[64]"},
        {scalar(ValueTypeKind::Angle, 20), "angle[20]"},
        {scalar(ValueTypeKind::Bit), "bit"},
        {scalar(ValueTypeKind::Bit, 4), "bit[4]"},
        {scalar(ValueTypeKind::Bool), "bool"},
        {scalar(ValueTypeKind::Duration), "duration"},
        {scalar(ValueTypeKind::Stretch), "stretch"},
        {scalar(ValueTypeKind::Complex), "complex"},
        {scalar(ValueTypeKind::Complex, 64), "complex[float[64]]"},
        {array_of(scalar(ValueTypeKind::Bit), {4}), "array[bit, 4]"},
        {array_of(scalar(ValueTypeKind::Float, 64), {2, 3}), "array[float[64], 2, 3]"},
        {array_of(array_of(scalar(ValueTypeKind::Int, 8), {2}), {5}), "array[array[int[8], 2], 5]"},
    };
    for (const Case& c : cases) EXPECT_EQ(qasm_type_text(c.type), c.text);
}

}  // namespace
