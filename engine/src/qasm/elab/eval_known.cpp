// Values known on reading: settling bit registers against the bit state, whole numbers,
// widths, indices, and the texts that stand for values in messages.
#include <string>

#include "core/double_text.hpp"
#include "qasm/elab/context.hpp"
#include "qasm/elab/exact.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/size_rules.hpp"
#include "qasm/elab/value.hpp"
#include "qasm/parse.hpp"

namespace vop::qasm {

namespace {

// Past this bound, neighbouring whole numbers share a double: 2^53 and 2^53 + 1 convert to the
// same one, so the integer that was meant could not be told.
constexpr double largest_exact_whole = 9007199254740991.0;  // 2^53 - 1
// With at most 120 bits the result stays below 2^120, well inside the positive range of a signed
// 128-bit integer.
constexpr std::size_t integer_bits_limit = 120;

// Entry 0 is the lowest bit, so the loop runs from the last entry down: {0, 1, 1} goes through 1,
// 3 and 6. An empty list gives 0, and a list over the limit gives nothing instead of a cut value.
std::optional<Int128> bits_as_integer(const std::vector<std::uint8_t>& bits) {
    if (bits.size() > integer_bits_limit) return std::nullopt;
    Int128 v = 0;
    for (std::size_t i = bits.size(); i-- > 0;) v = (v << 1) | Int128(bits[i] & 1);
    return v;
}

}  // namespace

std::string uint128_text(UInt128 v) {
    std::string digits;
    // The body runs before the test so that zero yields "0" and not an empty text. Digits arrive
    // lowest first, 120 as 0, 2, 1, and are reversed on return.
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    return std::string(digits.rbegin(), digits.rend());
}

std::string int128_text(Int128 v) {
    if (v >= 0) return uint128_text(static_cast<UInt128>(v));
    // The negation is done on the unsigned type because the lowest Int128 has no positive
    // counterpart, and negating it as signed would overflow. For -5 the cast gives 2^128 - 5, and
    // subtracting that from zero wraps to 5.
    return qasm_message({"-", uint128_text(UInt128(0) - static_cast<UInt128>(v))});
}

// Turns a bit register into a value when its bits are all known on reading; any other kind of
// result passes through untouched.
ExprResult qasm_result_value(const ElabContext& context, ExprResult result) {
    if (result.kind() != ExprResultKind::BitRegister) return result;
    const BitRegisterResult& reg = result.as_bit_register();
    std::vector<std::uint8_t> bits;
    // A register without an entry list becomes an empty bits value.
    if (reg.entries) {
        bits.reserve(reg.entries->size());
        for (std::uint32_t bit : *reg.entries) {
            // One measured bit is enough to leave the whole register unsettled. For entries {3, 4}
            // with only 4 set on reading the value is {0, 1}, but if 3 has been measured the
            // register itself is returned.
            if (context.measured_bits.count(bit) != 0) return result;
            bits.push_back(context.bits_set_on_reading.count(bit) != 0 ? 1 : 0);
        }
    }
    return ExprResult::value(ClassicalValue::bits(std::move(bits)));
}

// Evaluates, settles bit registers and then accepts nothing but a value, so callers such as
// qasm_eval_int need not handle registers or unknowns.
QasmResult<ClassicalValue> qasm_eval_known(ElabContext& context, const Expression& expression) {
    QasmResult<ExprResult> evaluated = qasm_eval_expr(context, expression);
    if (!evaluated) return std::move(evaluated).take_diagnostic();
    ExprResult result = qasm_result_value(context, std::move(evaluated).value());
    switch (result.kind()) {
    case ExprResultKind::Value: return std::move(result.as_value());
    case ExprResultKind::QubitRegister:
        return qasm_qubits_not_value(context, result.as_qubit_register().name, expression.span);
    // Only a register with at least one measured bit can still be a register here, as
    // qasm_result_value has replaced the others.
    case ExprResultKind::BitRegister:
        return qasm_error(context, "Q116", expression.span,
                          qasm_message({"`", result.as_bit_register().name,
                                        "` holds measured bits, known only at run time; the reader needs a "
                                        "value known on reading here"}));
    case ExprResultKind::NotKnown:
        return qasm_error(context, "Q116", expression.span, qasm_message({"not known on reading: ", result.as_not_known().reason}));
    }
    return qasm_error(context, "Q116", expression.span, "not known on reading");
}

// Takes no floats, not even whole ones; qasm_value_as_integer adds those.
std::optional<Int128> qasm_value_as_exact_integer(const ClassicalValue& value) {
    switch (value.kind()) {
    case ValueKind::Integer: return value.as_integer();
    case ValueKind::Bool: return Int128(value.as_bool() ? 1 : 0);
    case ValueKind::Bits: return bits_as_integer(value.as_bits());
    default: return std::nullopt;
    }
}

std::optional<Int128> qasm_value_as_integer(const ClassicalValue& value) {
    if (value.kind() == ValueKind::Float) {
        const double x = value.as_float();
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too. It must stay ahead of the cast, which is undefined for a double that does
        // not fit in 64 bits.
        if (!(x >= -largest_exact_whole && x <= largest_exact_whole)) return std::nullopt;
        const auto whole = static_cast<std::int64_t>(x);
        // The round trip finds fractions: 2.5 becomes 2 and then 2.0, which differs, while 3.0
        // comes back equal and gives 3.
        if (static_cast<double>(whole) != x) return std::nullopt;
        return Int128(whole);
    }
    return qasm_value_as_exact_integer(value);
}

// Integers beyond 2^53 may be rounded by the conversion. Bits have no real value here, although
// qasm_value_as_exact_integer does read them as a number.
std::optional<double> qasm_value_real(const ClassicalValue& value) {
    switch (value.kind()) {
    case ValueKind::Integer: return static_cast<double>(value.as_integer());
    case ValueKind::Float: return value.as_float();
    case ValueKind::Angle: return value.as_angle().radians;
    case ValueKind::Bool: return value.as_bool() ? 1.0 : 0.0;
    default: return std::nullopt;
    }
}

// NaN counts as true because it compares unequal to zero, and an empty list of bits is false.
// Kinds without a truth give nothing, which body_if reports as an error.
std::optional<bool> qasm_value_truth(const ClassicalValue& value) {
    switch (value.kind()) {
    case ValueKind::Integer: return value.as_integer() != 0;
    case ValueKind::Float: return value.as_float() != 0.0;
    case ValueKind::Angle: return value.as_angle().radians != 0.0;
    case ValueKind::Bool: return value.as_bool();
    case ValueKind::Bits:
        for (std::uint8_t bit : value.as_bits())
            if (bit != 0) return true;
        return false;
    default: return std::nullopt;
    }
}

// Negative numbers pass, `true` counts as 1 and a float must be whole; any range check is left to
// the caller, as in qasm_type_width.
QasmResult<Int128> qasm_eval_int(ElabContext& context, const Expression& expression) {
    QasmResult<ClassicalValue> value = qasm_eval_known(context, expression);
    if (!value) return std::move(value).take_diagnostic();
    if (std::optional<Int128> n = qasm_value_as_integer(*value)) return *n;
    return qasm_error(context, "Q110", expression.span, qasm_message({qasm_value_text(*value), " is not an integer"}));
}

QasmResult<std::uint32_t> qasm_eval_size_or_index(ElabContext& context, const Expression& expression) {
    QasmResult<ClassicalValue> value = qasm_eval_known(context, expression);
    if (!value) return std::move(value).take_diagnostic();
    const std::optional<Int128> n = qasm_value_as_integer(*value);
    // The test for an empty optional has to come first, as the others read through it. The upper
    // bound makes the cast below lossless: 4294967295 passes and 4294967296 is refused.
    if (!n || *n < 0 || *n > Int128(0xffffffffu))
        return qasm_error(context, "Q110", expression.span, qasm_not_a_size_message(qasm_value_text(*value)));
    return static_cast<std::uint32_t>(*n);
}

std::string qasm_value_text(const ClassicalValue& value) {
    switch (value.kind()) {
    case ValueKind::Integer: return int128_text(value.as_integer());
    case ValueKind::Float: return double_plain_text(value.as_float());
    case ValueKind::Angle: return double_plain_text(value.as_angle().radians);
    case ValueKind::Bool: return value.as_bool() ? "true" : "false";
    // Bits, complex numbers, durations and arrays are named by their kind; their contents do not
    // appear in the text.
    default: return std::string(value_kind_word(value));
    }
}

QasmResult<std::optional<std::uint32_t>> qasm_type_width(ElabContext& context, const Expression* width,
                                                         std::string_view type_name, std::uint32_t maximum) {
    // No width written is a success holding an empty optional, so callers must tell it apart from
    // a failed result.
    if (width == nullptr) return std::optional<std::uint32_t>();
    QasmResult<Int128> n = qasm_eval_int(context, *width);
    if (!n) return std::move(n).take_diagnostic();
    // Compared at 128 bits before narrowing, so 2^32 + 1 is refused and does not shrink to 1. Both
    // 1 and the maximum are allowed.
    if (*n < 1 || *n > Int128(maximum))
        return qasm_error(context, "Q122", width->span, qasm_width_message(type_name, int128_text(*n), maximum));
    return std::optional<std::uint32_t>(static_cast<std::uint32_t>(*n));
}

QasmResult<std::uint64_t> qasm_resolve_index(std::uint64_t length, std::string_view name, Int128 index,
                                             const Expression& index_expression, std::string_view text) {
    Int128 position = index;
    // Negative indices count from the end: with length 5, -1 becomes 4 and -5 becomes 0, while -6
    // becomes -1 and fails the test below. With length 0 every index fails. The message quotes the
    // index as written, not the shifted position.
    if (position < 0) position += static_cast<Int128>(length);
    if (position >= 0 && position < static_cast<Int128>(length)) return static_cast<std::uint64_t>(position);
    std::string message;
    message.append(name).append("[").append(int128_text(index)).append("] is outside ");
    message.append(name).append(", which has ").append(std::to_string(length));
    return qasm_diagnostic_owned(text, "Q107", index_expression.span, std::move(message));
}

// Steps through nested indexing to the name at the bottom, so `a[1][2]` gives `a`. The view points
// into the expression's own text and must not outlive it.
std::optional<std::string_view> qasm_expr_root_name(const Expression& expression) {
    const Expression* node = &expression;
    while (node->kind() == ExpressionKind::Index) node = &std::get<Expression::Index>(node->payload).base();
    if (node->kind() == ExpressionKind::Name) return std::string_view(std::get<Expression::Name>(node->payload).text);
    return std::nullopt;
}

ClassicalValue qasm_integer_bits(Int128 v, std::uint64_t first, std::uint64_t end) {
    std::vector<std::uint8_t> bits;
    // Besides giving an empty result, this test keeps the unsigned subtraction below from wrapping
    // to a huge reservation.
    if (end > first) {
        bits.reserve(end - first);
        const auto word = static_cast<UInt128>(v);
        // The lowest position comes first, the order bits_as_integer reads: 6 over positions 0 to
        // 2 gives {0, 1, 1}. From position 127 on the entry is 0 without a shift, since shifting a
        // 128-bit word by 128 or more is undefined.
        for (std::uint64_t p = first; p < end; ++p) bits.push_back(p < 127 ? static_cast<std::uint8_t>((word >> p) & 1) : 0);
    }
    return ClassicalValue::bits(std::move(bits));
}

Diagnostic qasm_convert_refusal(const ElabContext& context, std::string_view name, const ValueType& type,
                                const ClassicalValue& value, const Span& span) {
    std::string message = "`";
    message.append(name).append("` is ").append(qasm_type_text(type)).append("; ");
    message.append(value_kind_word(value)).append(" does not convert to it implicitly: cast it");
    return qasm_error(context, "Q110", span, std::move(message));
}

Diagnostic qasm_qubits_not_value(const ElabContext& context, std::string_view name, const Span& span) {
    return qasm_error(context, "Q110", span, qasm_message({"`", name, "` is qubits, not a value"}));
}

}  // namespace vop::qasm
