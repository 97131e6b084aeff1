/*
 * Checks how classical values are converted to a declared type, how written types are resolved,
 * and how values are put out as JSON. The conversion tests build a value and a type by hand and
 * pass them through `coerce`, which runs `qasm_coerce_value` in a fresh context and returns the
 * result and the warnings as text. The type and array tests go through real source instead: they
 * declare a variable with `value_test::prepare` and read it back. A refusal and a value come back
 * in the same string, so one comparison covers both outcomes.
 */
#include <nlohmann/json.hpp>

#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

// Without a width the type is the unsized form, such as plain `int`, which follows other rules
// than a sized one: an unsized angle, for one, is not rounded to steps. Only kind and width are
// set, so this serves scalar types.
ValueType type_of(ValueTypeKind kind, std::optional<std::uint32_t> width = std::nullopt) {
    ValueType type;
    type.kind = kind;
    type.width = width;
    return type;
}

// `value` holds the converted value or, when the conversion is refused, the `[code] message` text.
struct Coerced {
    std::string value;
    std::string warnings;
};

// A new context for each call keeps warnings of earlier conversions out of `warnings`. The fixed
// name `x` is the one the expected messages quote. Warnings are joined without a separator, so a
// second one would run straight on from the first.
Coerced coerce(ClassicalValue value, const ValueType& type, QasmVersion version = QasmVersion::Three) {
    ElabContext context;
    context.scopes.emplace_back();
    context.openqasm_version = version;
    Coerced out;
    auto result = qasm_coerce_value(context, std::move(value), type, "x", Span{});
    out.value = result ? value_test::value_text(*result) : value_test::diagnostic_short(result.diagnostic());
    for (const Diagnostic& w : context.warnings) out.warnings += value_test::diagnostic_short(w);
    return out;
}

TEST(ValueTypes, Floats) {
    // 0.1 has no exact 32-bit form, so the nearest one is held and Q121 reports the distance. 0.5
    // is a power of two and converts without a warning.
    const Coerced single = coerce(ClassicalValue::real(0.1), type_of(ValueTypeKind::Float, 32));
    EXPECT_EQ(single.value, "float 0.10000000149011612");
    EXPECT_EQ(single.warnings,
              "[Q121] x is a `float[32]`: 0.1 is held as 0.10000000149011612, 1.4901161138336505e-9 away");
    EXPECT_EQ(coerce(ClassicalValue::real(0.5), type_of(ValueTypeKind::Float, 32)).warnings, "");
    // The largest finite half is 65504, so 70000 becomes infinity rather than a refusal.
    EXPECT_EQ(coerce(ClassicalValue::real(70000.0), type_of(ValueTypeKind::Float, 16)).value, "float inf");
    // The smallest half above zero is 2^-24, about 5.96e-8. 1e-8 is less than half of that, so it
    // rounds to 0, and the warning gives the whole value as the distance.
    const Coerced tiny = coerce(ClassicalValue::real(1e-8), type_of(ValueTypeKind::Float, 16));
    EXPECT_EQ(tiny.value, "float 0");
    EXPECT_EQ(tiny.warnings, "[Q121] x is a `float[16]`: 0.00000001 is held as 0, 1e-8 away");
    EXPECT_EQ(coerce(ClassicalValue::integer(3), type_of(ValueTypeKind::Float)).value, "float 3");
    EXPECT_EQ(coerce(ClassicalValue::boolean(true), type_of(ValueTypeKind::Float, 64)).value, "float 1");
    // Integers and bools convert to float implicitly, but bits need a cast.
    EXPECT_EQ(coerce(ClassicalValue::bits({1}), type_of(ValueTypeKind::Float)).value,
              "[Q110] `x` is float; bits does not convert to it implicitly: cast it");
}

TEST(ValueTypes, HalfPrecision) {
    // Halves near 1 are 1/1024 apart, so 1 + 1/2048 lies midway between two of them and goes to
    // the one with the even last bit, here down to 1. The next line is also a tie, but its even
    // neighbour is the upper one, 1 + 2/1024.
    EXPECT_EQ(qasm_round_to_half(1.0 + 1.0 / 2048), 1.0);  // a tie goes to even
    EXPECT_EQ(qasm_round_to_half(1.0 + 3.0 / 2048), 1.0 + 2.0 / 1024);
    EXPECT_EQ(qasm_round_to_half(65504.0), 65504.0);
    // Above 65504 the next step would be 65536, with the midpoint at 65520. 65519 is below it and
    // rounds back down; 65520 reaches it and becomes infinite, with the sign kept.
    EXPECT_EQ(qasm_round_to_half(65519.0), 65504.0);
    EXPECT_EQ(qasm_round_to_half(-65520.0), -bits_double(0x7ff0000000000000ull));
    // 5.9604644775390625e-8 is 2^-24, the spacing of subnormal halves, so three of them must come
    // through unchanged.
    EXPECT_EQ(qasm_round_to_half(3.0 * 5.9604644775390625e-8), 3.0 * 5.9604644775390625e-8);
    // Compared as bit patterns because -0.0 == 0.0 would hold even if the sign were lost.
    EXPECT_EQ(double_bits(qasm_round_to_half(-0.0)), 0x8000000000000000ull);
}

TEST(ValueTypes, Angles) {
    const double pi = bits_double(0x400921FB54442D18ull);
    // `angle[4]` divides a turn into 2^4 = 16 steps, so pi is exactly step 8 and no warning is
    // due.
    const Coerced half = coerce(ClassicalValue::real(pi), type_of(ValueTypeKind::Angle, 4));
    EXPECT_EQ(half.value, "angle[4] 8");
    EXPECT_EQ(half.warnings, "");
    // 1 rad is 16 / (2 * pi), about 2.55 steps, and rounds to 3. Three steps are 3 * 2 * pi / 16,
    // about 1.178 rad, which is the held value the warning names.
    const Coerced one = coerce(ClassicalValue::real(1.0), type_of(ValueTypeKind::Angle, 4));
    EXPECT_EQ(one.value, "angle[4] 3");
    EXPECT_EQ(one.warnings,
              "[Q121] x is an `angle[4]`: 1 rad is held as 1.1780972450961724 rad (3 of 2^4 turns), "
              "1.780972450961724e-1 rad away");
    // Steps are taken modulo the turn: -pi/2 is -4 steps and becomes 12, and 2 * pi is 16 steps
    // and becomes 0. The unsized angle below keeps 7 rad, more than a turn, as it is.
    EXPECT_EQ(coerce(ClassicalValue::real(-pi / 2), type_of(ValueTypeKind::Angle, 4)).value, "angle[4] 12");
    EXPECT_EQ(coerce(ClassicalValue::real(2 * pi), type_of(ValueTypeKind::Angle, 4)).value, "angle[4] 0");
    EXPECT_EQ(coerce(ClassicalValue::real(7.0), type_of(ValueTypeKind::Angle)).value, "angle 7");
    EXPECT_EQ(coerce(ClassicalValue::sized_angle(4, 3), type_of(ValueTypeKind::Angle, 4)).value, "angle[4] 3");
    // Widening keeps the angle, not the raw number: 3 of 16 steps is 48 of 256.
    EXPECT_EQ(coerce(ClassicalValue::sized_angle(4, 3), type_of(ValueTypeKind::Angle, 8)).value, "angle[8] 48");
    EXPECT_EQ(coerce(ClassicalValue::boolean(true), type_of(ValueTypeKind::Angle, 8)).value,
              "[Q110] `x` is angle[8]; a bool does not convert to it implicitly: cast it");
    // NaN cannot be placed on any step, so a sized angle refuses it.
    EXPECT_EQ(coerce(ClassicalValue::real(bits_double(0x7ff8000000000000ull)), type_of(ValueTypeKind::Angle, 8)).value,
              "[Q110] `x` is angle[8]; NaN is not a finite number of radians");
}

TEST(ValueTypes, Integers) {
    // The version matters for floats alone here: version 2 takes 2.0 as 2 but refuses 2.5, and
    // version 3 refuses even 2.0. The 121 bits are all zero, which shows that the count of bits is
    // checked and not their value. `int[1]` holds only -1 and 0, so `true`, read as 1, does not
    // fit.
    const struct {
        ClassicalValue value;
        ValueType type;
        QasmVersion version;
        const char* expected;
    } cases[] = {
        {ClassicalValue::integer(128), type_of(ValueTypeKind::Int, 8), QasmVersion::Three,
         "[Q112] 128 does not fit in `int[8]`, the type of x"},
        {ClassicalValue::integer(-128), type_of(ValueTypeKind::Int, 8), QasmVersion::Three, "int -128"},
        {ClassicalValue::integer(-1), type_of(ValueTypeKind::Uint, 8), QasmVersion::Three,
         "[Q112] x is a `uint`, and -1 is negative"},
        {ClassicalValue::integer(255), type_of(ValueTypeKind::Uint, 8), QasmVersion::Three, "int 255"},
        {ClassicalValue::real(2.0), type_of(ValueTypeKind::Int), QasmVersion::Three,
         "[Q110] `x` is int; a float does not convert to it implicitly: cast it"},
        {ClassicalValue::real(2.0), type_of(ValueTypeKind::Int), QasmVersion::Two, "int 2"},
        {ClassicalValue::real(2.5), type_of(ValueTypeKind::Int), QasmVersion::Two,
         "[Q110] `x` is int; a float does not convert to it implicitly: cast it"},
        {ClassicalValue::bits({0, 0, 1}), type_of(ValueTypeKind::Int), QasmVersion::Three, "int 4"},
        {ClassicalValue::bits(std::vector<std::uint8_t>(121, 0)), type_of(ValueTypeKind::Uint), QasmVersion::Three,
         "[Q112] `x` is uint, and 121 bits are more than an integer here holds (120): cast a slice of them"},
        {ClassicalValue::boolean(true), type_of(ValueTypeKind::Int, 1), QasmVersion::Three,
         "[Q112] 1 does not fit in `int[1]`, the type of x"},
        {ClassicalValue::integer(9223372036854775807), type_of(ValueTypeKind::Int), QasmVersion::Three,
         "int 9223372036854775807"},
    };
    // The expected text is added to a failure to show which row it came from.
    for (const auto& c : cases) EXPECT_EQ(coerce(c.value, c.type, c.version).value, c.expected) << c.expected;
}

TEST(ValueTypes, BoolsBitsComplexAndDurations) {
    // Nonzero means true, so 2 is true, and so is NaN, which does not compare equal to zero.
    EXPECT_EQ(coerce(ClassicalValue::integer(2), type_of(ValueTypeKind::Bool)).value, "bool true");
    EXPECT_EQ(coerce(ClassicalValue::real(bits_double(0x7ff8000000000000ull)), type_of(ValueTypeKind::Bool)).value,
              "bool true");
    EXPECT_EQ(coerce(ClassicalValue::bits({0, 0}), type_of(ValueTypeKind::Bool)).value, "bool false");
    EXPECT_EQ(coerce(ClassicalValue::complex(1, 0), type_of(ValueTypeKind::Bool)).value,
              "[Q110] `x` is bool; a complex number does not convert to it implicitly: cast it");
    // 5 is 101 in binary and needs three bits, so `bit[2]` refuses it instead of dropping the top
    // one. 3 is 11 and just fits.
    EXPECT_EQ(coerce(ClassicalValue::integer(5), type_of(ValueTypeKind::Bit, 2)).value,
              "[Q110] `x` is bit[2]; an integer does not fit it");
    EXPECT_EQ(coerce(ClassicalValue::integer(3), type_of(ValueTypeKind::Bit, 2)).value, "bits 11");
    EXPECT_EQ(coerce(ClassicalValue::integer(1), type_of(ValueTypeKind::Bit)).value, "bits 1");
    EXPECT_EQ(coerce(ClassicalValue::boolean(true), type_of(ValueTypeKind::Bit)).value, "bits 1");
    // A bool fills a single bit only; unlike an integer, it is not padded to a wider register.
    EXPECT_EQ(coerce(ClassicalValue::boolean(true), type_of(ValueTypeKind::Bit, 2)).value,
              "[Q110] `x` is bit[2]; a bool does not fit it");
    // Bits must match the declared length, with no cutting.
    EXPECT_EQ(coerce(ClassicalValue::bits({1, 0, 1}), type_of(ValueTypeKind::Bit, 2)).value,
              "[Q110] `x` is bit[2]; bits does not fit it");
    // A negative integer is refused at any distance from the limit: 130 bits would be ample room
    // for -1, yet it has no unsigned bit form.
    EXPECT_EQ(coerce(ClassicalValue::integer(-1), type_of(ValueTypeKind::Bit, 130)).value,
              "[Q110] `x` is bit[130]; an integer does not fit it");
    EXPECT_EQ(coerce(ClassicalValue::integer(2), type_of(ValueTypeKind::Complex)).value, "complex 2+0i");
    // Each part is rounded to the width by itself: 0.1 changes and 0.5 does not.
    EXPECT_EQ(coerce(ClassicalValue::complex(0.1, 0.5), type_of(ValueTypeKind::Complex, 32)).value,
              "complex 0.10000000149011612+0.5i");
    // A stretch accepts a duration and keeps its unit, so 4dt is not turned into nanoseconds.
    EXPECT_EQ(coerce(ClassicalValue::duration(DurationValue{DurationForm::Dt, 4, ""}), type_of(ValueTypeKind::Stretch))
                  .value,
              "duration 4dt");
    EXPECT_EQ(coerce(ClassicalValue::integer(4), type_of(ValueTypeKind::Duration)).value,
              "[Q110] `x` is duration; an integer does not convert to it implicitly: cast it");
}

// Declares a variable `v` of the written type and returns the text of the type its binding got.
// The expression `0` is there only because `prepare` needs one. A refused type surfaces as a
// prelude failure, hence the `prelude: ` prefix in the expected texts.
std::string resolve(const char* written) {
    auto e = value_test::prepare(std::string(written) + " v;", "0");
    if (!e->failure.empty()) return e->failure;
    const Binding* binding = scope_lookup(*e->context, "v");
    if (binding == nullptr || !binding->is_variable()) return "not a variable";
    return qasm_type_text(binding->as_variable().type);
}

TEST(ValueTypes, Resolution) {
    // A width may be a constant expression, even a float with a whole value: 2.0 * 16 gives 32.
    // `float[24]` lies inside the range 1 to 128 but is not one of the three held formats, so its
    // message differs from that of `float[129]`.
    const struct {
        const char* written;
        const char* expected;
    } cases[] = {
        {"int[32]", "int[32]"},
        {"uint", "uint"},
        {"float[2.0 * 16]", "float[32]"},
        {"float[24]", "prelude: [Q122] float[24]: the reader holds float[16], float[32] and float[64]"},
        {"float[129]", "prelude: [Q122] float[129]: the reader holds widths 1 to 128"},
        {"int[65]", "prelude: [Q122] int[65]: the reader holds widths 1 to 64"},
        {"int[0]", "prelude: [Q122] int[0]: the reader holds widths 1 to 64"},
        {"angle[65]", "prelude: [Q122] angle[65]: the reader holds widths 1 to 64"},
        {"complex[float[32]]", "complex[float[32]]"},
        {"complex[int]", "prelude: [Q110] a complex number's parts are floats: `complex[float[64]]`"},
        {"array[int[8], 2, 3]", "array[int[8], 2, 3]"},
        {"array[int[8], -1]", "prelude: [Q110] -1 is not a register size or index"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve(c.written), c.expected) << c.written;
}

// The limit is 2^20 = 1048576 bits, and the test asks for one more. The type is put together by
// hand and handed straight to `qasm_resolve_type`.
TEST(ValueTypes, BitWidthBound) {
    auto e = value_test::prepare("", "0");
    ClassicalType written;
    written.kind = ClassicalTypeKind::Bit;
    auto parsed = value_test::prepare("", "1048577");
    // Copies the parsed literal into the type. It comes from a second evaluation but can be
    // resolved in the first one's context, since a number looks up no names.
    written.designator = Owned<Expression>(*parsed->expression);
    auto refused = qasm_resolve_type(*e->context, written);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(value_test::diagnostic_short(refused.diagnostic()),
              "[Q122] bit[1048577]: the reader holds widths 1 to 1048576");
}

TEST(ValueTypes, OutputJson) {
    // The string has the most significant bit first, so index 2 of `{0, 0, 1}` leads.
    EXPECT_EQ(qasm_output_json(ClassicalValue::bits({0, 0, 1})).dump(), "\"100\"");
    // 2^64 is beyond what a 64-bit JSON integer holds, so it is written as a string with every
    // digit kept, as is its negative. Small integers such as -5 stay numbers.
    EXPECT_EQ(qasm_output_json(ClassicalValue::integer(Int128(1) << 64)).dump(), "\"18446744073709551616\"");
    EXPECT_EQ(qasm_output_json(ClassicalValue::integer(-(Int128(1) << 64))).dump(), "\"-18446744073709551616\"");
    EXPECT_EQ(qasm_output_json(ClassicalValue::integer(-5)).dump(), "-5");
    EXPECT_EQ(qasm_output_json(ClassicalValue::real(1.5)).dump(), "1.5");
    // JSON has no infinity or NaN, so they become `null`. In a complex number only the affected
    // part does.
    EXPECT_EQ(qasm_output_json(ClassicalValue::real(bits_double(0x7ff0000000000000ull))).dump(), "null");
    EXPECT_EQ(qasm_output_json(ClassicalValue::complex(1, bits_double(0x7ff8000000000000ull))).dump(),
              "{\"re\":1.0,\"im\":null}");
    EXPECT_EQ(qasm_output_json(ClassicalValue::boolean(true)).dump(), "true");
    EXPECT_EQ(qasm_output_json(ClassicalValue::duration(DurationValue{DurationForm::Nanoseconds, 100, ""})).dump(),
              "\"100ns\"");
    EXPECT_EQ(qasm_output_json(ClassicalValue::duration(DurationValue{DurationForm::Dt, 2.5, ""})).dump(), "\"2.5dt\"");
    EXPECT_EQ(qasm_output_json(ClassicalValue::duration(DurationValue{DurationForm::Symbolic, 0, "(s) + (1ns)"})).dump(),
              "\"(s) + (1ns)\"");
    // A sized angle is written in radians, not as its raw form: 1 of 2^2 steps is a quarter turn,
    // pi / 2.
    EXPECT_EQ(qasm_output_json(ClassicalValue::array({ClassicalValue::integer(1), ClassicalValue::sized_angle(2, 1)}))
                  .dump(),
              "[1,1.5707963267948966]");
}

TEST(ValueTypes, ArrayShaping) {
    // Declares `a` with the given literal and reads the variable back, so the text shows the
    // stored shape and not the literal as written.
    const auto shape = [](const char* literal) {
        auto e = value_test::prepare(std::string("array[int[8], 2, 3] a = ") + literal + ";", "a");
        if (!e->failure.empty()) return e->failure;
        auto r = qasm_eval_expr(*e->context, *e->expression);
        return r ? value_test::result_text(*r) : value_test::diagnostic_short(r.diagnostic());
    };
    const char* shaped = "array {array {int 1, int 2, int 3}, array {int 4, int 5, int 6}}";
    EXPECT_EQ(shape("{{1, 2, 3}, {4, 5, 6}}"), shaped);
    // A flat list with exactly 2 * 3 = 6 values is accepted and fills the array row by row.
    EXPECT_EQ(shape("{1, 2, 3, 4, 5, 6}"), shaped);
    // With 5 values the flat reading does not apply, so the list counts as the outer dimension,
    // which holds 2. Below, `{{1, 2}, {3, 4}}` passes that dimension and fails in the inner one.
    EXPECT_EQ(shape("{1, 2, 3, 4, 5}"), "prelude: [Q110] `a` holds 2 values in this dimension, given 5");
    EXPECT_EQ(shape("{{1, 2, 3}, 4}"), "prelude: [Q110] `a` holds arrays here, not an integer");
    EXPECT_EQ(shape("{{1, 2}, {3, 4}}"), "prelude: [Q110] `a` holds 3 values in this dimension, given 2");
    // Elements are converted one by one to the element type, so a value out of range in the last
    // place still refuses the whole declaration.
    EXPECT_EQ(shape("{{1, 2, 3}, {4, 5, 300}}"), "prelude: [Q112] 300 does not fit in `int[8]`, the type of a");
}

}  // namespace
}  // namespace vop::qasm
