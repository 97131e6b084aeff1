/*
 * Evaluates chains of binary operators and pins down how a chain is grouped, charged and blamed.
 * Most tests build a context and a parsed expression with value_test::prepare, or go through eval,
 * which gives back the result or the refusal as text. The statement counter in the context is the
 * shared state: a test reads or presets it before evaluating.
 */
#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

using value_test::Case;
using value_test::eval;

TEST(OperatorRuns, LeftToRight) {
    const char* prelude = "uint[4] x = 3;";
    // Each row tells left grouping from right: 10 - 3 - 2 is 5, not 9. The uint[4] rows show the
    // width holding between steps: 3 << 3 is 24, wrapped to 8, then >> 1 gives 4 rather than 12.
    // The names y and z are undeclared, so those rows pass only if the chain stops early.
    const Case cases[] = {
        {prelude, "10 - 3 - 2", "int 5"},
        {prelude, "2 * 3 / 4 * 8", "int 8"},
        {prelude, "x << 1 << 2", "int 8"},
        {prelude, "x >> 1 << 1", "int 2"},
        {prelude, "x << 3 >> 1", "int 4"},
        {prelude, "1 << 1 << 2", "int 8"},
        {prelude, "0 && y && z", "bool false"},
        {prelude, "1 || y || z", "bool true"},
        {prelude, "1 && 2 && 0", "bool false"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(OperatorRuns, EachPairIsChargedAsAStatement) {
    auto e = value_test::prepare("", "1 + 2 + 3 + 4");
    // Preparing may itself count statements, so only the difference is compared: four operands
    // make three applications.
    const std::uint64_t before = e->context->statement_count;
    ASSERT_TRUE(qasm_eval_expr(*e->context, *e->expression).ok());
    EXPECT_EQ(e->context->statement_count - before, 3u);
}

TEST(OperatorRuns, BudgetRunsOutAtTheOperand) {
    auto e = value_test::prepare("", "1 + 2 + 3 + 4");
    // Two charges remain, which pay for adding 2 and 3; the third is refused and placed at its
    // right operand.
    e->context->statement_count = qasm_statement_limit - 2;
    auto result = qasm_eval_expr(*e->context, *e->expression);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.diagnostic().code, "Q312");
    ASSERT_TRUE(result.diagnostic().position.has_value());
    EXPECT_EQ(result.diagnostic().position->column, 13u);  // the `4`
}

TEST(OperatorRuns, LastApplicationIsPlacedOverTheRun) {
    // The zero division is met before the product that would overflow, so it is the refusal
    // reported.
    auto e = value_test::prepare("", "1 + 2 + 1 / 0 + 3 * 9223372036854775807 * 2");
    auto result = qasm_eval_expr(*e->context, *e->expression);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(value_test::diagnostic_short(result.diagnostic()), "[Q113] division by zero");
    // Adding 0 succeeds and adding 1 overflows; the span runs from the chain's first operand to
    // its last, 19 digits plus 8 characters.
    auto overflow = value_test::prepare("", "9223372036854775807 + 0 + 1");
    auto refused = qasm_eval_expr(*overflow->context, *overflow->expression);
    ASSERT_FALSE(refused.ok());
    ASSERT_TRUE(refused.diagnostic().position.has_value());
    EXPECT_EQ(refused.diagnostic().position->column, 1u);
    EXPECT_EQ(refused.diagnostic().position->length, 27u);
}

TEST(OperatorRuns, RealReadingForFunctions) {
    ElabContext context;
    context.scopes.emplace_back();
    const Span span{};
    // An imaginary part of zero, even negative zero, still lets a complex value read as real.
    EXPECT_EQ(*qasm_value_as_real(context, ClassicalValue::complex(2.0, -0.0), "sqrt", span), 2.0);
    auto complex = qasm_value_as_real(context, ClassicalValue::complex(0.0, 2.0), "sqrt", span);
    ASSERT_FALSE(complex.ok());
    EXPECT_EQ(complex.diagnostic().message, "sqrt of a complex number is not held");
    auto array = qasm_value_as_real(context, ClassicalValue::array({}), "sqrt", span);
    ASSERT_FALSE(array.ok());
    EXPECT_EQ(array.diagnostic().message, "sqrt takes a number, not an array");
    EXPECT_EQ(*qasm_value_as_real(context, ClassicalValue::boolean(true), "sin", span), 1.0);
}

}  // namespace
}  // namespace vop::qasm
