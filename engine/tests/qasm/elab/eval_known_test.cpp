/*
 * Checks the evaluations that need a value while the program is being read: whole numbers,
 * register sizes and indices, and type widths, together with the helpers that write values as text
 * or take them apart. Tests on source text prepare a context from a prelude and an expression,
 * call one evaluator, and turn its result or refusal into a string. The remaining tests pass
 * hand-built values straight to a helper.
 */
#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

// A failure in preparing the case is returned as its own text before anything is evaluated, so a
// broken prelude shows up in the comparison. The number is printed at 128 bits because bit
// registers can give values wider than 64.
std::string eval_int(const char* prelude, const char* expression) {
    auto e = value_test::prepare(prelude, expression);
    if (!e->failure.empty()) return e->failure;
    auto n = qasm_eval_int(*e->context, *e->expression);
    if (!n) return value_test::diagnostic_short(n.diagnostic());
    return int128_text(*n);
}

// A float counts as an integer when it is whole and its magnitude is at most 9007199254740991
// (2^53 - 1); one more is refused, since doubles beyond that no longer tell neighbouring integers
// apart. Bits are read as an unsigned number with the leftmost character highest, so `"101"` is 5,
// and registers of up to 120 bits are accepted. One measured bit is enough to make the whole
// register unknown.
TEST(KnownEvaluation, WholeNumbers) {
    const value_test::Case cases[] = {
        {"", "3", "3"},
        {"", "3.0", "3"},
        {"", "true", "1"},
        {"", "\"101\"", "5"},
        {"", "-9007199254740991.0", "-9007199254740991"},
        {"", "3.5", "[Q110] 3.5 is not an integer"},
        {"", "1e20", "[Q110] 100000000000000000000 is not an integer"},
        {"", "9007199254740992.0", "[Q110] 9007199254740992 is not an integer"},
        {"", "{1, 2}", "[Q110] an array is not an integer"},
        {"", "1im", "[Q110] a complex number is not an integer"},
        {"qubit[2] q;", "q", "[Q110] `q` is qubits, not a value"},
        {"bit[2] c = \"10\";", "c", "2"},
        {"qubit q; bit[2] c = \"10\"; c[0] = measure q;", "c",
         "[Q116] `c` holds measured bits, known only at run time; the reader needs a value known on reading here"},
        {"bit[121] c;", "c", "[Q110] bits is not an integer"},
        {"bit[120] c;", "c", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval_int(c.prelude, c.expression), c.expected) << c.expression;
}

// `x` is bound only after the expression has been prepared, which works because names are looked
// up during evaluation. The reason stored in the binding ends up in the refusal.
TEST(KnownEvaluation, NotKnownIsRefusedWithItsReason) {
    auto e = value_test::prepare("", "x");
    scope_bind(e->context->scopes, "x",
               Binding::variable(ValueType{}, std::nullopt, VariableRole::Ordinary, std::string("it was measured")));
    auto known = qasm_eval_known(*e->context, *e->expression);
    ASSERT_FALSE(known.ok());
    EXPECT_EQ(value_test::diagnostic_short(known.diagnostic()), "[Q116] not known on reading: it was measured");
}

// The accepted range is that of an unsigned 32-bit number, 0 to 4294967295. A whole float such as
// `2.0` passes under the same rule as an integer.
TEST(KnownEvaluation, SizesAndIndices) {
    const auto size = [](const char* expression) {
        auto e = value_test::prepare("", expression);
        auto n = qasm_eval_size_or_index(*e->context, *e->expression);
        return n ? std::to_string(*n) : value_test::diagnostic_short(n.diagnostic());
    };
    EXPECT_EQ(size("4294967295"), "4294967295");
    EXPECT_EQ(size("4294967296"), "[Q110] 4294967296 is not a register size or index");
    EXPECT_EQ(size("-1"), "[Q110] -1 is not a register size or index");
    EXPECT_EQ(size("2.0"), "2");
    EXPECT_EQ(size("0.5"), "[Q110] 0.5 is not a register size or index");
}

// Both ends of the width range are inclusive, so 64 passes with a maximum of 64 while 0 and 65 are
// refused.
TEST(KnownEvaluation, TypeWidths) {
    const auto width = [](const char* expression, std::uint32_t maximum) {
        auto e = value_test::prepare("", expression);
        auto n = qasm_type_width(*e->context, &*e->expression, "int", maximum);
        if (!n) return value_test::diagnostic_short(n.diagnostic());
        // The outer result tells whether the width was valid and the inner optional whether one
        // was written, hence the two dereferences.
        return *n ? std::to_string(**n) : std::string("none");
    };
    EXPECT_EQ(width("0", 64), "[Q122] int[0]: the reader holds widths 1 to 64");
    EXPECT_EQ(width("65", 64), "[Q122] int[65]: the reader holds widths 1 to 64");
    EXPECT_EQ(width("2.0", 64), "2");
    EXPECT_EQ(width("64", 64), "64");
    ElabContext context;
    // A null expression stands for a type written without a width. That is a success with no
    // value, not a refusal.
    auto none = qasm_type_width(context, nullptr, "int", 64);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
}

// Negative indices count from the end: with size 3, -3 becomes 3 - 3 = 0, while -4 would become -1
// and is refused. A register of size 0 has no valid index, not even 0.
TEST(KnownEvaluation, ResolveIndex) {
    const Expression node;
    EXPECT_EQ(*qasm_resolve_index(3, "c", -3, node, ""), 0u);
    EXPECT_EQ(*qasm_resolve_index(3, "c", 2, node, ""), 2u);
    auto outside = qasm_resolve_index(3, "c", -4, node, "");
    ASSERT_FALSE(outside.ok());
    EXPECT_EQ(value_test::diagnostic_short(outside.diagnostic()), "[Q107] c[-4] is outside c, which has 3");
    EXPECT_FALSE(qasm_resolve_index(0, "c", 0, node, "").ok());
}

// These texts go into messages and do not tell types apart: the float 3.0 prints as `3`, like an
// integer. Bits and durations give only the name of their kind. NaN and infinity are built from
// their bit patterns.
TEST(KnownEvaluation, ValueTextsAndReadings) {
    EXPECT_EQ(qasm_value_text(ClassicalValue::real(3.0)), "3");
    EXPECT_EQ(qasm_value_text(ClassicalValue::real(0.1)), "0.1");
    EXPECT_EQ(qasm_value_text(ClassicalValue::real(bits_double(0x7ff8000000000000ull))), "NaN");
    EXPECT_EQ(qasm_value_text(ClassicalValue::real(-bits_double(0x7ff0000000000000ull))), "-inf");
    EXPECT_EQ(qasm_value_text(ClassicalValue::integer(-12)), "-12");
    EXPECT_EQ(qasm_value_text(ClassicalValue::boolean(false)), "false");
    EXPECT_EQ(qasm_value_text(ClassicalValue::angle(0.5)), "0.5");
    EXPECT_EQ(qasm_value_text(ClassicalValue::bits({1})), "bits");
    EXPECT_EQ(qasm_value_text(ClassicalValue::duration(DurationValue{})), "a duration");
    EXPECT_FALSE(qasm_value_as_integer(ClassicalValue::angle(1.0)));
    EXPECT_FALSE(qasm_value_as_integer(ClassicalValue::real(bits_double(0x7ff0000000000000ull))));
}

// The range runs from the second argument up to but not including the third, so 3 to 3 is empty.
// Positions from 127 up come out as 0 even for -1, so a wide range is not filled with the sign.
TEST(KnownEvaluation, IntegerBits) {
    const ClassicalValue bits = qasm_integer_bits(-1, 0, 130);
    ASSERT_EQ(bits.as_bits().size(), 130u);
    for (std::size_t p = 0; p < 130; ++p) EXPECT_EQ(bits.as_bits()[p], p < 127 ? 1 : 0) << p;
    EXPECT_TRUE(qasm_integer_bits(5, 3, 3).as_bits().empty());
    EXPECT_EQ(qasm_integer_bits(5, 0, 3).as_bits(), (std::vector<std::uint8_t>{1, 0, 1}));
}

// The name is found by going inward through the index expressions, so `a[1][2]` gives `a`. A sum
// has no single root, even when a name is one of its operands.
TEST(KnownEvaluation, RootNames) {
    auto e = value_test::prepare("", "a[1][2]");
    EXPECT_EQ(qasm_expr_root_name(*e->expression), std::optional<std::string_view>("a"));
    auto other = value_test::prepare("", "1 + a");
    EXPECT_FALSE(qasm_expr_root_name(*other->expression));
}

TEST(KnownEvaluation, ConvertRefusal) {
    ElabContext context;
    ValueType type;
    type.kind = ValueTypeKind::Int;
    type.width = 8;
    const Diagnostic d = qasm_convert_refusal(context, "x", type, ClassicalValue::real(1.5), Span{});
    EXPECT_EQ(value_test::diagnostic_short(d), "[Q110] `x` is int[8]; a float does not convert to it implicitly: cast it");
}

}  // namespace
}  // namespace vop::qasm
