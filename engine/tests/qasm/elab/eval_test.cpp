/*
 * Checks what evaluating an expression can yield: a value, a register with its qubit or bit
 * numbers, a result not known on reading, or a refusal. The table cases go from a prelude and an
 * expression to one short text. The later tests prepare a context, in places change its bindings
 * or nesting depth by hand, and then call `qasm_eval_expr` on it directly.
 */
#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

using value_test::Case;
using value_test::eval;

// Each constant has an ASCII and a Unicode spelling with the same value. Names are case-sensitive,
// so `PI` is simply unknown.
TEST(Evaluation, BuiltInConstants) {
    const Case cases[] = {
        {"", "pi", "float 3.141592653589793"},   {"", "π", "float 3.141592653589793"},
        {"", "tau", "float 6.283185307179586"},  {"", "τ", "float 6.283185307179586"},
        {"", "euler", "float 2.718281828459045"}, {"", "ℯ", "float 2.718281828459045"},
        {"", "PI", "[Q102] unknown name PI"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

// The range in `q[0:1]` includes its end, so `r` holds qubits 0 and 1. A physical qubit is checked
// against the program's count: with three qubits, `$2` is the last one accepted. Calling a gate or
// an `extern` gets a refusal of its own, apart from that for an unknown function.
TEST(Evaluation, NamesAndCalls) {
    const char* prelude = "qubit[3] q; bit[2] c; let r = q[0:1]; int x = 4; gate g a { x a; } extern f(int) -> int;";
    const Case cases[] = {
        {prelude, "q", "qubits q [0,1,2]"},
        {prelude, "r", "qubits r [0,1]"},
        {prelude, "c", "bitreg c [0,1]"},
        {prelude, "x", "int 4"},
        {prelude, "$2", "qubits $2 [2]"},
        {prelude, "$3", "[Q107] $3 is outside the program's 3 qubits"},
        {prelude, "g(1)", "[Q110] g is a gate: apply it to qubits, as `g(…) q;`"},
        {prelude, "rx(1)", "[Q110] rx is a gate: apply it to qubits, as `rx(…) q;`"},
        {prelude, "f(1)", "[Q125] f is an `extern`: its body is outside the program, so the reader cannot run it"},
        {prelude, "bar(1)", "[Q102] unknown function bar"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

// Columns start at 1, so `bar` begins at column 5, and the length of 3 covers the name without its
// arguments.
TEST(Evaluation, UnknownFunctionIsPlacedAtItsName) {
    auto e = value_test::prepare("", "1 + bar(1)");
    auto result = qasm_eval_expr(*e->context, *e->expression);
    ASSERT_FALSE(result.ok());
    ASSERT_TRUE(result.diagnostic().position.has_value());
    EXPECT_EQ(result.diagnostic().position->column, 5u);
    EXPECT_EQ(result.diagnostic().position->length, 3u);
}

// A value that is not known is a successful result carrying a reason, not a refusal, so the caller
// can decide whether it matters. The reason passes unchanged through `+ 1`.
TEST(Evaluation, ValueNotKnownCarriesItsReason) {
    auto e = value_test::prepare("", "x + 1");
    scope_bind(e->context->scopes, "x",
               Binding::variable(ValueType{}, std::nullopt, VariableRole::Ordinary,
                                 std::string("`x` is assigned differently on the paths of a condition on measured bits")));
    auto result = qasm_eval_expr(*e->context, *e->expression);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(value_test::result_text(*result),
              "notknown `x` is assigned differently on the paths of a condition on measured bits");
    // Binding `x` again in the same scope replaces the earlier entry. Without a stored reason, the
    // text falls back to one that names the variable.
    scope_bind(e->context->scopes, "x", Binding::variable(ValueType{}, std::nullopt, VariableRole::Ordinary));
    auto plain = qasm_eval_expr(*e->context, *e->expression);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(value_test::result_text(*plain), "notknown `x` is not known on reading");
}

// Depth 255 leaves room for exactly one more level and 256 for none. The counter must come back to
// its starting value after success and after refusal alike, or later expressions would have fewer
// levels left.
TEST(Evaluation, NestingDepthIsShared) {
    auto e = value_test::prepare("", "1");
    e->context->nesting_depth = 255;
    EXPECT_TRUE(qasm_eval_expr(*e->context, *e->expression).ok());
    EXPECT_EQ(e->context->nesting_depth, 255u);
    e->context->nesting_depth = 256;
    auto refused = qasm_eval_expr(*e->context, *e->expression);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(value_test::diagnostic_short(refused.diagnostic()),
              "[Q006] the program nests deeper than 256 levels in all through the gates and subroutines it calls "
              "(statements, expressions and calls together); call fewer levels deep, or nest less in each");
    EXPECT_EQ(e->context->nesting_depth, 256u);
}

TEST(Evaluation, RegisterResultsShareTheDeclaredList) {
    auto e = value_test::prepare("qubit[4] q;", "q");
    auto result = qasm_eval_expr(*e->context, *e->expression);
    ASSERT_TRUE(result.ok());
    // Comparing the pointers proves that evaluation hands out the declared qubit list itself and
    // not an equal copy.
    EXPECT_EQ(result->as_qubit_register().entries.get(), scope_lookup(*e->context, "q")->as_qubits().qubits.get());
}

}  // namespace
}  // namespace vop::qasm
