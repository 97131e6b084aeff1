// Classical types resolved from their written form, the implicit conversion of a value to
// a declared type, and the JSON form of an output's value.
#include <string>

#include <nlohmann/json.hpp>

#include "core/double_text.hpp"
#include "qasm/elab/context.hpp"
#include "qasm/elab/exact.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/size_rules.hpp"
#include "qasm/elab/value.hpp"
#include "qasm/parse.hpp"

namespace vop::qasm {

namespace {

// Bounds both directions of the bit conversion: to_integer refuses longer bit strings, and to_bits
// stops shifting at this width so that `Int128(1) << n` cannot overflow.
constexpr std::size_t value_types_integer_bits_limit = 120;

// x - trunc(x), exact (NaN for infinities and NaN).
double fractional_part(double x) { return x - x == 0 ? x - exact::truncated(x) : x - x; }

// `x == x` rejects NaN and `x - x == 0` rejects the infinities, so only finite values reach the
// fraction test.
bool is_whole(double x) { return x == x && x - x == 0 && fractional_part(x) == 0; }

// Shortest digits in exponent form: "1.2e-5", "3e0".
std::string value_types_exponent_text(double x) {
    // An infinity or NaN has no digits to lay out. to_float can pass an infinite difference here,
    // when a value overflows its declared width.
    if (!(x - x == 0)) return double_plain_text(x);
    const ShortestDigits d = shortest_digits(x);
    std::string out = d.negative ? "-" : "";
    out.push_back(d.digits.front());
    if (d.digits.size() > 1) out.append(".").append(d.digits.substr(1));
    // `point` counts the digits before the decimal point, and this form keeps exactly one there,
    // hence the minus one: 1.2e-5 has digits "12" and point -4, which gives -5. Zero is set apart
    // so that it reads "0e0".
    const int exponent = d.digits == "0" ? 0 : d.point - 1;
    out.append("e").append(std::to_string(exponent));
    return out;
}

// No width means a full double. Any width other than 64 or 32 is rounded as a half, which relies
// on qasm_resolve_type letting only 16, 32 and 64 through for floats and for the parts of complex
// numbers.
double rounded_to_width(double x, std::optional<std::uint32_t> width) {
    if (!width || *width == 64) return x;
    if (*width == 32) return static_cast<double>(static_cast<float>(x));
    return qasm_round_to_half(x);
}

// Refusal for a value whose kind cannot become the declared type. Values of a fitting kind that
// are out of range get their own messages in the converters.
Diagnostic wrong_type(const ElabContext& context, std::string_view name, const ValueType& type,
                      const ClassicalValue& value, const Span& span) {
    return qasm_convert_refusal(context, name, type, value, span);
}

// Works in two stages: the switch turns the value into an exact Int128, or leaves `v` empty when
// the kind does not convert, and then the range of the declared type is checked. Nothing is
// wrapped or truncated; a value out of range is an error.
QasmResult<ClassicalValue> to_integer(ElabContext& context, const ClassicalValue& value, const ValueType& type,
                                      std::string_view name, const Span& span) {
    std::optional<Int128> v;
    switch (value.kind()) {
    case ValueKind::Integer: v = value.as_integer(); break;
    case ValueKind::Bool: v = value.as_bool() ? 1 : 0; break;
    case ValueKind::Bits:
        // The length has to be checked before the conversion, because a longer string would not
        // fit in the Int128 that receives it.
        if (value.as_bits().size() > value_types_integer_bits_limit)
            return qasm_error(context, "Q112", span,
                              qasm_message({"`", name, "` is ", qasm_type_text(type), ", and ",
                                            std::to_string(value.as_bits().size()),
                                            " bits are more than an integer here holds (120): cast a slice of them"}));
        v = qasm_value_as_exact_integer(value);
        break;
    // A real converts only under OpenQASM 2 and only when whole: there 3.0 becomes 3, while 3.5
    // leaves `v` empty and is refused as a wrong type. In other versions every float is refused.
    case ValueKind::Float:
        // OpenQASM 2 writes every number as a real.
        if (context.openqasm_version == QasmVersion::Two && is_whole(value.as_float()))
            v = exact::from_double_saturating(value.as_float());
        break;
    default: break;
    }
    if (!v) return wrong_type(context, name, type, value, span);
    const bool is_uint = type.kind == ValueTypeKind::Uint;
    // Tested ahead of the general range check so that a negative value gets a message about its
    // sign rather than about the width.
    if (is_uint && *v < 0)
        return qasm_error(context, "Q112", span,
                          qasm_message({name, " is a `uint`, and ", int128_text(*v), " is negative"}));
    const std::uint32_t n = type.width ? *type.width : 64;
    // The bounds are formed in Int128 so that 64-bit limits do not overflow: `int[8]` gives -128
    // to 127, `uint[8]` gives 0 to 255, and `uint[64]` reaches 2^64 - 1. The width must be at
    // least 1, since `n - 1` is unsigned.
    const Int128 low = is_uint ? Int128(0) : -(Int128(1) << (n - 1));
    const Int128 high = is_uint ? (Int128(1) << n) - 1 : (Int128(1) << (n - 1)) - 1;
    if (*v < low || *v > high)
        return qasm_error(context, "Q112", span,
                          qasm_message({int128_text(*v), " does not fit in `", qasm_type_text(type), "`, the type of ", name}));
    return ClassicalValue::integer(*v);
}

// Loss of precision is not an error here: the rounded value is kept and a warning says how far it
// moved.
QasmResult<ClassicalValue> to_float(ElabContext& context, const ClassicalValue& value, const ValueType& type,
                                    std::string_view name, const Span& span) {
    const std::optional<double> x = qasm_value_real(value);
    if (!x) return wrong_type(context, name, type, value, span);
    if (!type.width || *type.width == 64) return ClassicalValue::real(*x);
    const double held = rounded_to_width(*x, type.width);
    if (!(held == *x)) {
        // The larger is taken first so that the distance is positive. For 70000 in a `float[16]`,
        // held is infinite and so is the difference.
        const double difference = held > *x ? held - *x : *x - held;
        qasm_warn(context, "Q121", span,
                  qasm_message({name, " is a `", qasm_type_text(type), "`: ", double_plain_text(*x), " is held as ",
                                double_plain_text(held), ", ", value_types_exponent_text(difference), " away"}));
    }
    return ClassicalValue::real(held);
}

// An unsized angle keeps its radians as given; a sized one is reduced to a fraction of a turn and
// stored as a whole number of steps of 2^-n turns.
QasmResult<ClassicalValue> to_angle(ElabContext& context, const ClassicalValue& value, const ValueType& type,
                                    std::string_view name, const Span& span) {
    // An angle already of this width is returned untouched, which avoids a second rounding. Two
    // unsized angles also compare equal here.
    if (value.kind() == ValueKind::Angle && value.as_angle().width == type.width) return value;
    std::optional<double> real;
    // A bool is kept away from qasm_value_real, so it ends in the refusal below.
    if (value.kind() != ValueKind::Bool) real = qasm_value_real(value);
    if (!real) return wrong_type(context, name, type, value, span);
    const double x = *real;
    if (!type.width) return ClassicalValue::angle(x);
    const std::uint32_t n = *type.width;
    // A sized angle is a place on the turn, which infinities and NaN do not have.
    if (!(x - x == 0))
        return qasm_error(context, "Q110", span,
                          qasm_message({"`", name, "` is ", qasm_type_text(type), "; ", double_plain_text(x),
                                        " is not a finite number of radians"}));
    // Whole turns are dropped and a negative remainder is moved into the range from 0 to 1. For
    // -pi/2 in an `angle[4]`, the quotient is -0.25, f becomes 0.75, s is 12, and the raw value is
    // 12 of 16.
    double f = fractional_part(x / qasm_two_pi);
    if (f < 0) f += 1;
    const double scale = exact::pow2(n);
    const double s = f * scale;
    double k = exact::round_half_even(s);
    // Rounding can reach a full turn, which is the same place as 0 and has no n-bit value: with n
    // = 4 and f = 0.99, s is 15.84 and k rounds to 16. Without this the raw value would need n + 1
    // bits.
    if (k >= scale) k = 0;
    const auto raw = static_cast<std::uint64_t>(k);
    ClassicalValue held = ClassicalValue::sized_angle(n, raw);
    const double error = (k > s ? k - s : s - k) / scale * qasm_two_pi;
    if (error > 1e-12)
        qasm_warn(context, "Q121", span,
                  qasm_message({name, " is an `angle[", std::to_string(n), "]`: ", double_plain_text(x),
                                " rad is held as ", double_plain_text(held.as_angle().radians), " rad (",
                                std::to_string(raw), " of 2^", std::to_string(n), " turns), ", value_types_exponent_text(error),
                                " rad away"}));
    return held;
}

// Lengths must match exactly for bits, and a bool fits a single bit only; nothing is padded or
// cut. Each case that does not fit breaks out to the one refusal at the end. A type without a
// width is one bit.
QasmResult<ClassicalValue> to_bits(const ElabContext& context, const ClassicalValue& value, const ValueType& type,
                                   std::string_view name, const Span& span) {
    const std::uint32_t n = type.width ? *type.width : 1;
    switch (value.kind()) {
    case ValueKind::Integer: {
        const Int128 v = value.as_integer();
        // The width test comes first so that the shift is evaluated only for n below the limit.
        // For `bit[3]`, 5 is below 8 and fits, while 8 and every negative number are refused.
        if (v >= 0 && (n >= value_types_integer_bits_limit || v < (Int128(1) << n))) return qasm_integer_bits(v, 0, n);
        break;
    }
    case ValueKind::Bits:
        if (value.as_bits().size() == n) return value;
        break;
    case ValueKind::Bool:
        if (n == 1) return ClassicalValue::bits({static_cast<std::uint8_t>(value.as_bool() ? 1 : 0)});
        break;
    default: break;
    }
    return qasm_error(context, "Q110", span,
                      qasm_message({"`", name, "` is ", qasm_type_text(type), "; ", value_kind_word(value), " does not fit it"}));
}

// A real value becomes the real part with a zero imaginary part. The parts are rounded separately
// and, unlike in to_float, without a warning.
QasmResult<ClassicalValue> to_complex(const ElabContext& context, const ClassicalValue& value, const ValueType& type,
                                      std::string_view name, const Span& span) {
    ComplexValue z;
    if (value.kind() == ValueKind::Complex) {
        z = value.as_complex();
    } else if (std::optional<double> x = qasm_value_real(value)) {
        z = ComplexValue{*x, 0.0};
    } else {
        return wrong_type(context, name, type, value, span);
    }
    return ClassicalValue::complex(rounded_to_width(z.re, type.width), rounded_to_width(z.im, type.width));
}

}  // namespace

// Rounds a double to the nearest half-precision value, still stored as a double: it finds the
// spacing of half values around x, divides by it, rounds to a whole number with ties to even, and
// multiplies back. For 0.1, e is 1019 and the step is 2^-14, so 1638.4 rounds to 1638 and the
// result is 0.0999755859375.
double qasm_round_to_half(double x) {
    // Zero of either sign, infinities and NaN need no rounding, and the exponent arithmetic below
    // is meant for finite nonzero values.
    if (x == 0 || !(x - x == 0)) return x;
    const std::uint64_t word = double_bits(x);
    const bool negative = (word >> 63) != 0;
    unsigned e = static_cast<unsigned>((word >> 52) & 0x7ff);
    // 1009 is the biased exponent of 2^-14, the smallest normal half. Below it the spacing stops
    // shrinking and stays at 2^-24, so subnormal halves round correctly too.
    if (e < 1009) e = 1009;
    // step = 2^(e - 1033), as a double built from its exponent field.
    const double step = bits_double(std::uint64_t(e - 10) << 52);
    const double magnitude = negative ? -x : x;
    double held = exact::round_half_even(magnitude / step) * step;
    // The largest finite half is 65504 and the next multiple of the step, 32, is 65536. An input
    // of 65520 lies midway, ties to the even multiple and lands on 65536, so it becomes infinity;
    // 65519 still gives 65504.
    if (held >= 65520.0) held = bits_double(0x7ff0000000000000ull);
    return negative ? -held : held;
}

// Only the shape of the type is settled here. A width that was not written stays empty, and the
// converters choose its meaning: 64 for integers and floats, 1 for bits, unsized for angles.
QasmResult<ValueType> qasm_resolve_type(ElabContext& context, const ClassicalType& written) {
    ValueType type;
    const Expression* designator = written.designator.get();
    switch (written.kind) {
    case ClassicalTypeKind::Int:
    case ClassicalTypeKind::Uint:
    case ClassicalTypeKind::Angle: {
        type.kind = written.kind == ClassicalTypeKind::Int    ? ValueTypeKind::Int
                    : written.kind == ClassicalTypeKind::Uint ? ValueTypeKind::Uint
                                                              : ValueTypeKind::Angle;
        const std::string_view word = written.kind == ClassicalTypeKind::Int    ? "int"
                                      : written.kind == ClassicalTypeKind::Uint ? "uint"
                                                                                : "angle";
        QasmResult<std::optional<std::uint32_t>> width = qasm_type_width(context, designator, word, qasm_int_width_limit);
        if (!width) return std::move(width).take_diagnostic();
        type.width = *width;
        return type;
    }
    case ClassicalTypeKind::Float: {
        type.kind = ValueTypeKind::Float;
        QasmResult<std::optional<std::uint32_t>> width = qasm_type_width(context, designator, "float", qasm_float_width_limit);
        if (!width) return std::move(width).take_diagnostic();
        // These are the widths rounded_to_width can handle. The error points at the designator, so
        // it is built only when there is a width.
        if (*width && **width != 16 && **width != 32 && **width != 64)
            return qasm_error(context, "Q122", designator->span, qasm_float_width_message(**width));
        type.width = *width;
        return type;
    }
    case ClassicalTypeKind::Bit: {
        type.kind = ValueTypeKind::Bit;
        QasmResult<std::optional<std::uint32_t>> width = qasm_type_width(context, designator, "bit", qasm_bit_width_limit);
        if (!width) return std::move(width).take_diagnostic();
        type.width = *width;
        return type;
    }
    case ClassicalTypeKind::Complex: {
        type.kind = ValueTypeKind::Complex;
        if (!written.inner) return type;
        if (written.inner->kind != ClassicalTypeKind::Float)
            return qasm_program_error("Q110", "a complex number's parts are floats: `complex[float[64]]`");
        // Resolving the inner type as a float applies the same width check to the parts; only its
        // width is carried over.
        QasmResult<ValueType> part = qasm_resolve_type(context, *written.inner);
        if (!part) return part;
        type.width = part->width;
        return type;
    }
    case ClassicalTypeKind::Bool: type.kind = ValueTypeKind::Bool; return type;
    case ClassicalTypeKind::Duration: type.kind = ValueTypeKind::Duration; return type;
    case ClassicalTypeKind::Stretch: type.kind = ValueTypeKind::Stretch; return type;
    case ClassicalTypeKind::Array: {
        type.kind = ValueTypeKind::Array;
        // With this refusal the recursion below goes one array level deep, and all dimensions sit
        // together in `sizes`.
        if (written.element->kind == ClassicalTypeKind::Array)
            return qasm_program_error("Q110", "an array's elements are not arrays: give every size in one type, "
                                              "as `array[int, 2, 3]`");
        QasmResult<ValueType> element = qasm_resolve_type(context, *written.element);
        if (!element) return element;
        type.element = Owned<ValueType>(std::move(element).value());
        // Sizes are kept in written order, so `array[int, 2, 3]` gives an int element and sizes 2,
        // 3.
        for (const Expression& dimension : written.dimensions) {
            QasmResult<std::uint32_t> size = qasm_eval_size_or_index(context, dimension);
            if (!size) return std::move(size).take_diagnostic();
            type.sizes.push_back(*size);
        }
        return type;
    }
    }
    return type;
}

// Takes the value by value so that an array's items can be moved out rather than copied. `name`
// and `span` serve only the messages.
QasmResult<ClassicalValue> qasm_coerce_value(ElabContext& context, ClassicalValue value, const ValueType& type,
                                             std::string_view name, const Span& span) {
    switch (type.kind) {
    case ValueTypeKind::Int:
    case ValueTypeKind::Uint: return to_integer(context, value, type, name, span);
    case ValueTypeKind::Float: return to_float(context, value, type, name, span);
    case ValueTypeKind::Angle: return to_angle(context, value, type, name, span);
    case ValueTypeKind::Bool:
        if (std::optional<bool> truth = qasm_value_truth(value)) return ClassicalValue::boolean(*truth);
        return wrong_type(context, name, type, value, span);
    case ValueTypeKind::Bit: return to_bits(context, value, type, name, span);
    case ValueTypeKind::Complex: return to_complex(context, value, type, name, span);
    case ValueTypeKind::Duration:
    case ValueTypeKind::Stretch:
        if (value.kind() == ValueKind::Duration) return value;
        return wrong_type(context, name, type, value, span);
    case ValueTypeKind::Array:
        // The element type is tested here because the next line dereferences it.
        if (value.kind() != ValueKind::Array || !type.element) return wrong_type(context, name, type, value, span);
        return qasm_shape_array(context, std::move(value.as_array()), *type.element, type.sizes, name, span);
    }
    return wrong_type(context, name, type, value, span);
}

nlohmann::ordered_json qasm_output_json(const ClassicalValue& value) {
    // JSON has no infinity or NaN, so those become null.
    const auto number = [](double x) { return x - x == 0 ? nlohmann::ordered_json(x) : nlohmann::ordered_json(nullptr); };
    switch (value.kind()) {
    case ValueKind::Integer: {
        const Int128 v = value.as_integer();
        // An integer outside the 64-bit range is written as a decimal string, which keeps its
        // digits exact; readers must accept both forms.
        if (exact::fits64(v)) return nlohmann::ordered_json(static_cast<std::int64_t>(v));
        return nlohmann::ordered_json(int128_text(v));
    }
    case ValueKind::Float: return number(value.as_float());
    case ValueKind::Angle: return number(value.as_angle().radians);
    case ValueKind::Bool: return nlohmann::ordered_json(value.as_bool());
    case ValueKind::Complex: {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        out["re"] = number(value.as_complex().re);
        out["im"] = number(value.as_complex().im);
        return out;
    }
    case ValueKind::Bits: {
        const std::vector<std::uint8_t>& bits = value.as_bits();
        std::string text;
        text.reserve(bits.size());
        // Bit 0 goes last, so the text reads with the highest index first: bits {1, 0, 0} give
        // "001". Testing before decrementing keeps the unsigned index valid and handles an empty
        // list.
        for (std::size_t i = bits.size(); i-- > 0;) text.push_back(bits[i] ? '1' : '0');
        return nlohmann::ordered_json(std::move(text));
    }
    case ValueKind::Duration: {
        const DurationValue& d = value.as_duration();
        // A symbolic duration has no amount to print, so its symbol stands in; the others carry
        // their unit, as in "100ns" or "100dt".
        if (d.form == DurationForm::Symbolic) return nlohmann::ordered_json(d.symbol);
        return nlohmann::ordered_json(double_plain_text(d.amount) + (d.form == DurationForm::Dt ? "dt" : "ns"));
    }
    case ValueKind::Array: {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const ClassicalValue& item : value.as_array()) out.push_back(qasm_output_json(item));
        return out;
    }
    }
    return nullptr;
}

}  // namespace vop::qasm
