/*
 * Evaluates single binary operators over the value kinds and compares the printed result or
 * refusal with a table. Each row carries declarations to run first, the expression, and the
 * expected text, where a leading bracket marks a refusal with its code. Tests that need more than
 * the text prepare a context themselves and look at its flags or at the diagnostic's position. The
 * tables fix which kinds combine, what kind results, and where the limits lie.
 */
#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

using value_test::Case;
using value_test::eval;
using value_test::eval_warnings;

TEST(BinaryOperators, IntegerArithmetic) {
    // Integer results must fit in signed 64 bits: 2 ** 62 passes, 2 ** 63 is refused, and (-2) **
    // 63 lands exactly on the minimum. Operands may be wider, as the 39-digit literal masked with
    // 1 shows. A negative exponent switches to floating point, so 0 ** -1 is infinity. Exponents
    // are accepted up to 4294967295 and right shifts up to 127. Division truncates toward zero and
    // the remainder takes the dividend's sign, so -7 / 2 is -3 and -7 % 2 is -1.
    const Case cases[] = {
        {"", "0 ** -1", "float inf"},
        {"", "2 ** 62", "int 4611686018427387904"},
        {"", "2 ** 63", "[Q112] an integer expression overflows"},
        {"", "(-2) ** 63", "int -9223372036854775808"},
        {"", "2 ** -1", "float 0.5"},
        {"", "0 ** 0", "int 1"},
        {"", "2 ** 4294967296", "[Q112] 2 ** 4294967296: the exponent is not a small non-negative integer"},
        {"", "1 ** 4294967295", "int 1"},
        {"", "9223372036854775807 + 1", "[Q112] an integer expression overflows"},
        {"", "-9223372036854775807 - 1", "int -9223372036854775808"},
        {"", "3000000000 * 4000000000", "[Q112] an integer expression overflows"},
        {"", "7 / 2", "int 3"},
        {"", "-7 / 2", "int -3"},
        {"", "7 / -2", "int -3"},
        {"", "-7 % 2", "int -1"},
        {"", "7 % -2", "int 1"},
        {"", "1 / 0", "[Q113] division by zero"},
        {"", "1 % 0", "[Q113] division by zero"},
        {"", "1.0 / 0", "float inf"},
        {"", "1 << 62", "int 4611686018427387904"},
        {"", "1 << 63", "[Q112] an integer expression overflows"},
        {"", "1 << 64", "[Q112] an integer expression overflows"},
        {"", "1 << -1", "[Q112] an integer expression overflows"},
        {"", "-8 >> 1", "int -4"},
        {"", "1 >> 127", "int 0"},
        {"", "1 >> 128", "[Q112] an integer expression overflows"},
        {"", "true + true", "int 2"},
        {"", "6 & 3", "int 2"},
        {"", "6 | 3", "int 7"},
        {"", "170141183460469231731687303715884105727 & 1", "int 1"},
        {"", "\"101\" & 4", "int 4"},
        {"", "7 / 2.0", "float 3.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

// Integer division that drops a remainder still succeeds, but leaves a flag in the context. Each
// half prepares its own context, so the flag from 7 / 2 cannot reach the 6 / 2 check.
TEST(BinaryOperators, InexactDivisionIsNoted) {
    auto exact = value_test::prepare("", "6 / 2");
    ASSERT_TRUE(qasm_eval_expr(*exact->context, *exact->expression).ok());
    EXPECT_FALSE(exact->context->inexact_division);
    auto inexact = value_test::prepare("", "7 / 2");
    ASSERT_TRUE(qasm_eval_expr(*inexact->context, *inexact->expression).ok());
    EXPECT_TRUE(inexact->context->inexact_division);
}

TEST(BinaryOperators, CaretByVersion) {
    // The language version decides the meaning of the caret, so it is part of the row, next to the
    // warnings expected from an accepted expression.
    struct VersionCase {
        QasmVersion version;
        const char* expression;
        const char* expected;
        const char* warnings;
    };
    const char* power = "[Q120] `^` read as a power, as OpenQASM 2 reads it; OpenQASM 3 writes `**`";
    // With 5 ^ 3 the two readings differ: 101 xor 011 is 110, or 6, while the power is 125 and
    // comes back as a float. Without a stated version two integers are therefore refused, whereas
    // a real operand can only mean a power and is accepted with a warning.
    const VersionCase cases[] = {
        {QasmVersion::Three, "5 ^ 3", "int 6", ""},
        {QasmVersion::Two, "5 ^ 3", "float 125", ""},
        {QasmVersion::Unstated, "5 ^ 3",
         "[Q119] in an integer expression, write `**` for a power (`^` is a power in OpenQASM 2 and exclusive or "
         "in OpenQASM 3)",
         ""},
        {QasmVersion::Unstated, "2.0 ^ 3", "float 8", power},
        {QasmVersion::Two, "2.0 ^ 3", "float 8", ""},
        {QasmVersion::Three, "2.0 ^ 3",
         "[Q119] OpenQASM 3 reads `^` as exclusive or, which real numbers do not have; write `**` for a power", ""},
        {QasmVersion::Three, "\"110\" ^ \"011\"", "bits 101", ""},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(eval("", c.expression, c.version), c.expected) << c.expression;
        // Refusals start with a bracket and values do not, so warnings are compared just for rows
        // that evaluate.
        if (c.expected[0] != '[') {
            EXPECT_EQ(eval_warnings("", c.expression, c.version), c.warnings) << c.expression;
        }
    }
}

TEST(BinaryOperators, RealArithmeticAndRefusals) {
    // Bits combine with integers but not with floats. An array meeting a complex number gets a
    // different message from an array meeting an integer, so both are listed.
    const Case cases[] = {
        {"", "1.5 % 1", "[Q110] `%` takes integers; write `mod(x, y)` for real numbers"},
        {"", "1.5 & 1", "[Q110] `&` does not apply to real numbers"},
        {"", "2.0 ** 0.5", "float 1.414213562373095"},
        {"", "{1} + 1", "[Q110] `+` does not combine an array and an integer"},
        {"", "\"01\" + 1.5", "[Q110] `+` does not combine bits and a float"},
        {"", "{1} + 1im", "[Q110] an array and a complex number do not combine"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(BinaryOperators, Angles) {
    // A sized angle counts steps of a full turn divided by 2 to its width. For angle[8] a step is
    // pi / 128, so a holds 200, b 100 and e 64; h holds 8 steps of pi / 8.
    const char* angles = "angle[8] a = 200 * pi / 128; angle[8] b = pi * 100 / 128; angle[4] h = pi; "
                         "angle[8] e = 64 * pi / 128; angle u = 3 * pi; angle[8] z = 0;";
    // Sums and integer multiples wrap at the width: 200 + 100 is 300, less 256 is 44, and 200 * -1
    // becomes 56. For h / e the narrower angle is first widened, 8 steps of 16 becoming 128 of
    // 256, and 128 / 64 is 2. Mixing with a plain number in a sum, with a float, or with another
    // angle in a product leaves the angle kind and computes in radians. The unsized u does not
    // wrap, so u + u stays at 6 pi.
    const Case cases[] = {
        {angles, "a + b", "angle[8] 44"},
        {angles, "a - b", "angle[8] 100"},
        {angles, "a / b", "int 2"},
        {angles, "h / e", "int 2"},
        {angles, "a / z", "[Q113] division by an angle of zero"},
        {angles, "u + u", "angle 18.84955592153876"},
        {angles, "a * 2", "angle[8] 144"},
        {angles, "2 * a", "angle[8] 144"},
        {angles, "a * -1", "angle[8] 56"},
        {angles, "a / 2", "angle[8] 100"},
        {angles, "a / 0", "[Q113] division by zero"},
        {angles, "a + 1", "float 5.908738521234052"},
        {angles, "a * 0.5", "float 2.454369260617026"},
        {angles, "a * b", "float 12.047856934923534"},
        {angles, "a % b", "[Q110] `%` takes integers; write `mod(x, y)` for real numbers"},
        {angles, "u / 3", "angle 3.141592653589793"},
        {angles, "a == a", "bool true"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(BinaryOperators, ComplexNumbers) {
    // Powers take integer exponents, negative ones included: (1 + 1im) ** -1 is (1 - 1im) / 2. An
    // exponent of 1025 or a fractional one is refused. Ordering needs a zero imaginary part, so 2
    // + 0im compares with 3 while 1im does not compare with 2; equality has no such condition.
    const Case cases[] = {
        {"", "(1 + 2im) ** 2", "complex -3+4i"},
        {"", "(1 + 1im) ** -1", "complex 0.5-0.5i"},
        {"", "(1 + 1im) ** 0", "complex 1+0i"},
        {"", "(1 + 1im) ** 0.5", "[Q110] `**` on complex numbers is not held"},
        {"", "(1 + 1im) ** 1025", "[Q110] `**` on complex numbers is not held"},
        {"", "(1 + 2im) * (3 - 1im)", "complex 5+5i"},
        {"", "(1 + 2im) / (1 + 1im)", "complex 1.5+0.5i"},
        {"", "1im < 2", "[Q110] a complex number and an integer do not compare"},
        {"", "(2 + 0im) < 3", "bool true"},
        {"", "(1 + 1im) == (1 + 1im)", "bool true"},
        {"", "(1 + 1im) != (1 + 2im)", "bool true"},
        {"", "(1 + 1im) % 2", "[Q110] `%` on complex numbers is not held"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(BinaryOperators, Comparisons) {
    // The variable n is NaN, which is unequal even to itself, so != is the one comparison here
    // that holds. Bit strings of different widths are unequal although both read as 1.
    const Case cases[] = {
        {"float n = 0.0 / 0;", "n == n", "bool false"},
        {"float n = 0.0 / 0;", "n != n", "bool true"},
        {"float n = 0.0 / 0;", "n <= n", "bool false"},
        {"", "\"01\" == \"001\"", "bool false"},
        {"", "\"01\" < \"11\"", "bool true"},
        {"", "3 < 3.5", "bool true"},
        {"", "true == 1", "bool true"},
        {"", "-1 >= -1", "bool true"},
        {"", "{1} == {1}", "[Q110] an array and an array do not compare"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(BinaryOperators, OperandsThatAreNotValues) {
    const char* prelude = "qubit[2] q; bit[2] c; c[0] = measure q[0]; bit[2] d = \"01\";";
    const char* measured =
        "[Q306] `c` holds measured bits, known only at run time; conditions read bits directly (`if (c == 3)`), "
        "and no other run-time value is held";
    // A register written by a measurement has no value while reading, whichever side it stands on.
    // In q + c the refusal for measured bits wins over the one for qubits, although q comes first.
    // The register d has a known initial value and reads as 1, so d + 1 is 2.
    const Case cases[] = {
        {prelude, "c + 1", measured},
        {prelude, "1 + c", measured},
        {prelude, "q + 1", "[Q110] `q` is qubits, not a value"},
        {prelude, "1 + q", "[Q110] `q` is qubits, not a value"},
        {prelude, "q + c", measured},
        {prelude, "d + 1", "int 2"},
        {prelude, "c == 3", measured},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(BinaryOperators, LogicalOperatorsShortCircuit) {
    const char* prelude = "qubit[2] q; bit[2] c; c[0] = measure q[0]; bit[2] d = \"01\";";
    // The undeclared y shows whether the right side is evaluated: 0 && y and 1 || y never look it
    // up, 1 && y does. Skipping also spares the right side its kind check, so true || {1} is
    // accepted and false || {1} is refused. Nonzero numbers and bit strings count as true.
    const Case cases[] = {
        {prelude, "0 && y", "bool false"},
        {prelude, "1 || y", "bool true"},
        {prelude, "1 && y", "[Q102] unknown name y"},
        {prelude, "1.5 || c", "bool true"},
        {prelude, "c || true",
         "[Q306] `c` holds measured bits, known only at run time; conditions read bits directly (`if (c == 3)`), "
         "and no other run-time value is held"},
        {prelude, "d && true", "bool true"},
        {prelude, "true && 0.0", "bool false"},
        {prelude, "1im && true", "[Q110] `&&` reads true or false, not a complex number"},
        {prelude, "true || {1}", "bool true"},
        {prelude, "false || {1}", "[Q110] `||` reads true or false, not an array"},
        {prelude, "q && true", "qubits q [0,1]"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(BinaryOperators, RefusalIsPlacedAtTheExpression) {
    auto e = value_test::prepare("", "1 + (2 / 0)");
    auto result = qasm_eval_expr(*e->context, *e->expression);
    ASSERT_FALSE(result.ok());
    ASSERT_TRUE(result.diagnostic().position.has_value());
    EXPECT_EQ(result.diagnostic().position->line, 2u);
    // The parenthesised operation, parentheses included.
    EXPECT_EQ(result.diagnostic().position->column, 5u);
    EXPECT_EQ(result.diagnostic().position->length, 7u);
}

}  // namespace
}  // namespace vop::qasm
