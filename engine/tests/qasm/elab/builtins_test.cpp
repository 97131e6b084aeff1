/*
 * Evaluates calls of built-in functions as source text and compares the printed result, so each
 * row fixes the value, its type and the exact diagnostic. A row pairs declarations, run first,
 * with one expression evaluated after them. Two cases step outside the tables: a negative zero,
 * checked by its bits, and a name bound by hand to an unknown value.
 */
#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

using value_test::Case;
using value_test::eval;

TEST(BuiltinFunctions, RealFunctions) {
    // Arguments outside a function's domain give NaN or an infinity, not a diagnostic; diagnostics
    // are kept for the wrong type or number of arguments. Sine, cosine and tangent also give NaN
    // at magnitude 2097152 (2^21). A complex value with zero imaginary part is accepted as a real
    // one, so sqrt(4 + 0im) is 2.
    const Case cases[] = {
        {"", "sin(2097152.0)", "float NaN"},
        {"", "cos(-2097152.0)", "float NaN"},
        {"", "tan(2097152.0)", "float NaN"},
        {"", "sin(0)", "float 0"},
        {"", "cos(0)", "float 1"},
        {"", "log(0)", "float -inf"},
        {"", "ln(-1)", "float NaN"},
        {"", "exp(0)", "float 1"},
        {"", "sqrt(-1)", "float NaN"},
        {"", "sqrt(4)", "float 2"},
        {"", "arcsin(2)", "float NaN"},
        {"", "arccos(1)", "float 0"},
        {"", "arccos(-2)", "float NaN"},
        {"", "arctan(0)", "float 0"},
        {"", "sqrt(2im)", "[Q110] sqrt of a complex number is not held"},
        {"", "sqrt(4 + 0im)", "float 2"},
        {"", "sqrt({1})", "[Q110] sqrt takes a number, not an array"},
        {"", "sin(1, 2)", "[Q104] sin takes 1 argument(s), given 2"},
        {"qubit[2] q;", "sin(q)", "[Q110] `q` is qubits, not a value"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(BuiltinFunctions, RoundingAndParts) {
    // An integer passes through floor as an integer, while a float stays a float even when whole.
    // This is why floor(1e20) works although the value exceeds 64 bits.
    const Case cases[] = {
        {"", "floor(2)", "int 2"},
        {"", "floor(2.5)", "float 2"},
        {"", "ceiling(-2.5)", "float -2"},
        {"", "ceiling(2.1)", "float 3"},
        {"", "floor(-0.5)", "float -1"},
        {"", "floor(1e20)", "float 100000000000000000000"},
        {"", "imag(3)", "float 0"},
        {"", "imag(1 + 2im)", "float 2"},
        {"", "real(1 + 2im)", "float 1"},
        {"bit[2] c = \"10\";", "imag(c)", "float 0"},
        {"bit[2] c = \"10\";", "real(c)", "[Q110] real takes a number, not bits"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
    auto e = value_test::prepare("", "ceiling(-0.5)");
    auto r = qasm_eval_expr(*e->context, *e->expression);
    ASSERT_TRUE(r.ok());
    // The result must be negative zero. It equals positive zero under ordinary comparison, so only
    // the sign bit tells them apart.
    EXPECT_EQ(double_bits(r->as_value().as_float()), 0x8000000000000000ull);
}

TEST(BuiltinFunctions, IntegerFunctions) {
    // All rows share these declarations, so a change to one name can affect many expectations.
    const char* prelude = "bit[4] b = \"0011\"; qubit[5] q; array[int[8], 2, 3] a; bit[3] c;";
    // The remainder takes the sign of the first operand: mod(-7, 3) is -1 and mod(7, -3) is 1. A
    // zero divisor is an error for integers but NaN once either operand is a float. Rotation wraps
    // around the width: by -1 to the left equals 1 to the right, and by 4 on four bits changes
    // nothing. sizeof without a dimension, or with -1, gives the first one.
    const Case cases[] = {
        {prelude, "popcount(5)", "int 2"},
        {prelude, "popcount(b)", "int 2"},
        {prelude, "popcount(-1)", "[Q110] popcount takes bits or a `uint`, not an integer"},
        {prelude, "popcount(2.0)", "[Q110] popcount takes bits or a `uint`, not a float"},
        {prelude, "mod(-7, 3)", "int -1"},
        {prelude, "mod(7, -3)", "int 1"},
        {prelude, "mod(7, 0)", "[Q113] division by zero"},
        {prelude, "mod(7.0, 0)", "float NaN"},
        {prelude, "mod(7.5, 2)", "float 1.5"},
        {prelude, "pow(2, 10)", "int 1024"},
        {prelude, "pow(2, 63)", "[Q112] an integer expression overflows"},
        {prelude, "rotl(b, 1)", "bits 0110"},
        {prelude, "rotr(b, 1)", "bits 1001"},
        {prelude, "rotl(b, -1)", "bits 1001"},
        {prelude, "rotl(b, 4)", "bits 0011"},
        {prelude, "rotl(5, 1)", "[Q110] rotl takes bits and an integer"},
        {prelude, "sizeof(a)", "int 2"},
        {prelude, "sizeof(a, 1)", "int 3"},
        {prelude, "sizeof(a, 2)", "[Q110] the array has no dimension 2"},
        {prelude, "sizeof(a, -1)", "int 2"},
        {prelude, "sizeof(q)", "int 5"},
        {prelude, "sizeof(c)", "int 3"},
        {prelude, "sizeof(1)", "[Q110] sizeof takes an array or a register"},
        {prelude, "sizeof()", "[Q104] sizeof takes an array and a dimension"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(BuiltinFunctions, ArgumentsNotKnownOnReading) {
    auto e = value_test::prepare("", "sin(x)");
    // The name is bound after preparation and before evaluation, with no value and only a reason.
    // The call must succeed and pass that reason on as its result.
    scope_bind(e->context->scopes, "x",
               Binding::variable(ValueType{}, std::nullopt, VariableRole::Ordinary, std::string("reason")));
    auto r = qasm_eval_expr(*e->context, *e->expression);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(value_test::result_text(*r), "notknown reason");
    // Measured bits behave differently from such an unknown value: using them as a number is an
    // error.
    EXPECT_EQ(eval("qubit q; bit c; c = measure q;", "sin(c)"),
              "[Q306] `c` holds measured bits, known only at run time; conditions read bits directly (`if (c == 3)`), "
              "and no other run-time value is held");
}

}  // namespace
}  // namespace vop::qasm
