/*
 * Evaluates cast expressions against one set of declarations and compares the printed value or
 * diagnostic. The rows cross the kind of the source (integer, float, bits, sized and unsized
 * angle, measured register) with the target type and its width, because each pairing has its own
 * rule for wrapping, truncating or refusing.
 */
#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

using value_test::Case;
using value_test::eval;

TEST(Casts, ByKindAndTarget) {
    // `a` is π/2, a quarter turn, hence 64 of the 256 steps of an 8-bit angle.
    const char* prelude = "bit[4] b = \"1111\"; angle[8] a = 64 * pi / 128; angle u = 1.0; bit[121] wide; "
                          "qubit q; bit[2] c; c[0] = measure q;";
    // Integers wrap to the target width: 200 in int[8] is 200 - 256 = -56. Floats drop their
    // fraction and must then fit, so 300.0 is refused for uint[8]. Four set bits read as -1 at a
    // signed width of 4 but as 15 at width 8. A measured register cast to int remains a register;
    // its bits are 125 and 126 because b and wide occupy the first 125.
    const Case cases[] = {
        {prelude, "int[8](200)", "int -56"},
        {prelude, "uint[8](-1)", "int 255"},
        {prelude, "int[8](-129)", "int 127"},
        {prelude, "int(5)", "int 5"},
        {prelude, "bit[4](6)", "bits 0110"},
        {prelude, "bit(3)", "bits 1"},
        {prelude, "int(2.9)", "int 2"},
        {prelude, "int(-2.9)", "int -2"},
        {prelude, "uint[8](300.0)", "[Q112] 300 does not fit in `uint[8]`, the type of the cast"},
        {prelude, "int(1.8e19)", "[Q123] a float does not cast to `int`"},
        {prelude, "int(1.0 / 0)", "[Q123] a float does not cast to `int`"},
        {prelude, "bool(0.0)", "bool false"},
        {prelude, "bool(-0.0)", "bool false"},
        {prelude, "bool(0.0 / 0)", "bool true"},
        {prelude, "bit(1.0)", "[Q123] a float does not cast to `bit`"},
        {prelude, "int(b)", "int -1"},
        {prelude, "int[4](b)", "int -1"},
        {prelude, "int[8](b)", "int 15"},
        {prelude, "uint(b)", "int 15"},
        {prelude, "int(wide)", "[Q123] too many bits to cast to an integer"},
        {prelude, "uint[8](a)", "int 64"},
        {prelude, "bit[8](a)", "bits 01000000"},
        {prelude, "bit[4](a)", "[Q110] `the cast` is bit[4]; an angle does not fit it"},
        {prelude, "int(u)", "[Q123] an angle does not cast to `int`"},
        {prelude, "bool(a)", "bool true"},
        {prelude, "angle[4](b)", "angle[4] 15"},
        {prelude, "float(b)", "[Q123] bits does not cast to `float`"},
        {prelude, "int(c)", "bitreg c [125,126]"},
        {prelude, "float(c)",
         "[Q306] `c` holds measured bits, known only at run time; conditions read bits directly (`if (c == 3)`), "
         "and no other run-time value is held"},
        {prelude, "int[65](1)", "[Q122] int[65]: the reader holds widths 1 to 64"},
        {prelude, "float[32](1)", "float 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(Casts, AngleFromBitsOfAnotherWidthIsConvertedGenerically) {
    // Four bits do not widen to an 8-bit angle; only the equal width, as in angle[4](b) above, is
    // taken directly.
    EXPECT_EQ(eval("bit[4] b = \"0011\";", "angle[8](b)"),
              "[Q110] `the cast` is angle[8]; bits does not convert to it implicitly: cast it");
}

}  // namespace
}  // namespace vop::qasm
