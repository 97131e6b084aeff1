/*
 * Evaluates the prefix operators !, ~ and - on the value kinds and compares the printed results or
 * refusals. One shared prelude declares an operand of each kind that needs a declaration, and the
 * remaining operands are literals. Two further tests look at the edges of integer range and at the
 * sign of zero.
 */
#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

using value_test::Case;
using value_test::eval;

TEST(UnaryOperators, ByKind) {
    const char* prelude = "uint[8] x = 5; angle[4] a = 3 * pi / 8; angle[4] z = 0; bit[4] b = \"0010\"; "
                          "bit[4] o = \"0000\"; qubit[2] q; bit[2] c; c[0] = measure q[0];";
    // Inverting a plain integer is signed, so ~5 is -6, while uint[8] keeps its width, even
    // through a shift: ~10 is 245. NaN counts as true, so ! of it is false. The angle a holds 3
    // steps of pi / 8, and its negation is 16 - 3 = 13; zero stays 0 rather than becoming 16.
    const Case cases[] = {
        {prelude, "!0", "bool true"},
        {prelude, "!3", "bool false"},
        {prelude, "!0.0", "bool true"},
        {prelude, "!(-0.0)", "bool true"},
        {prelude, "!(0.0 / 0)", "bool false"},
        {prelude, "!b", "bool false"},
        {prelude, "!o", "bool true"},
        {prelude, "~5", "int -6"},
        {prelude, "~x", "int 250"},
        {prelude, "~(x << 1)", "int 245"},
        {prelude, "~true", "bool false"},
        {prelude, "~b", "bits 1101"},
        {prelude, "-true", "int -1"},
        {prelude, "-false", "int 0"},
        {prelude, "-(1.5)", "float -1.5"},
        {prelude, "-a", "angle[4] 13"},
        {prelude, "-z", "angle[4] 0"},
        {prelude, "-(1 + 2im)", "complex -1-2i"},
        {prelude, "-(100ns)", "duration -100ns"},
        {prelude, "-c",
         "[Q306] `c` holds measured bits, known only at run time; conditions read bits directly (`if (c == 3)`), "
         "and no other run-time value is held"},
        {prelude, "-q", "[Q110] `q` is qubits, not a value"},
        {prelude, "-{1, 2}", "[Q110] `-` does not apply to an array"},
        {prelude, "~1.5", "[Q110] `~` does not apply to a float"},
        {prelude, "-b", "[Q110] `-` does not apply to bits"},
        {prelude, "!(10ns)", "[Q110] `!` reads true or false, not a duration"},
        {prelude, "!(1im)", "[Q110] `!` reads true or false, not a complex number"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(UnaryOperators, NegatingTheSmallestIntegerOverflows) {
    EXPECT_EQ(eval("", "-(-170141183460469231731687303715884105727 - 1)"), "[Q112] an integer expression overflows");
    // Negation may leave the signed 64-bit range: this result is one past the maximum, a value
    // that binary + refuses.
    EXPECT_EQ(eval("", "-(-9223372036854775807 - 1)"), "int 9223372036854775808");
}

TEST(UnaryOperators, NegativeZero) {
    auto e = value_test::prepare("", "-0.0");
    auto result = qasm_eval_expr(*e->context, *e->expression);
    ASSERT_TRUE(result.ok());
    // Comparing bits is necessary because -0.0 == 0.0 holds; only the sign bit may be set.
    EXPECT_EQ(double_bits(result->as_value().as_float()), 0x8000000000000000ull);
}

}  // namespace
}  // namespace vop::qasm
