// Casts `type(operand)` on reading: the few conversions with rules of their own (integers
// wrapped to a width, bits of integers and angles, integers read from bits, truth values);
// every other pair converts as a declaration's initial value does.
#include <string>

#include "qasm/elab/context.hpp"
#include "qasm/elab/exact.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"
#include "qasm/parse.hpp"

namespace vop::qasm {

namespace {

// Evaluates a cast in two stages. qasm_eval_cast resolves the written type, evaluates the operand
// and deals with results that have no value yet, such as measured bits. A known value goes on to
// cast_value, which switches on the kind of the value, handles the pairs with special rules and
// leaves the remaining ones to qasm_coerce_value. Pairs that have no meaning are refused through
// cast_refused.
constexpr std::string_view cast_name = "the cast";

Diagnostic cast_refused(const ElabContext& context, const ClassicalValue& value, const ValueType& type,
                        const Span& span) {
    return qasm_error(context, "Q123", span,
                      qasm_message({value_kind_word(value), " does not cast to `", qasm_type_text(type), "`"}));
}

bool is_integer_type(const ValueType& type) {
    return type.kind == ValueTypeKind::Int || type.kind == ValueTypeKind::Uint;
}

// The low n bits of v, negative for `int` when bit n - 1 is set.
Int128 wrapped(Int128 v, const ValueType& type) {
    // A type without a width counts as 64 bits. Casting 13 to int[4] keeps the low bits 1101; bit
    // 3 is set, so the bits above are filled with ones and the result is -3. Casting -1 to uint[4]
    // gives 15.
    const std::uint32_t n = type.width ? *type.width : 64;
    // Returning early also keeps the shift below the 128 bits of the type, from where on it would
    // be undefined.
    if (n >= 127) return v;
    const UInt128 mask = (UInt128(1) << n) - 1;
    UInt128 low = static_cast<UInt128>(v) & mask;
    if (type.kind == ValueTypeKind::Int && ((low >> (n - 1)) & 1) != 0) low |= ~mask;
    return static_cast<Int128>(low);
}

// Reads places `from` up to but not including `to`, lowest first. Places from 64 on give 0,
// because shifting a 64-bit word that far is undefined.
std::vector<std::uint8_t> bits_of_word(std::uint64_t word, std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint8_t> bits;
    for (std::uint32_t p = from; p < to; ++p) bits.push_back(p < 64 ? static_cast<std::uint8_t>((word >> p) & 1) : 0);
    return bits;
}

// The special rules of each kind come first and the generic conversion last. That conversion moves
// the value away, so the references into it, `a` and `bits`, must not be used afterwards.
QasmResult<ClassicalValue> cast_value(ElabContext& context, ClassicalValue value, const ValueType& type,
                                      const Span& span) {
    const auto generic = [&](ClassicalValue v) { return qasm_coerce_value(context, std::move(v), type, cast_name, span); };
    switch (value.kind()) {
    case ValueKind::Integer:
        if (is_integer_type(type)) return ClassicalValue::integer(wrapped(value.as_integer(), type));
        if (type.kind == ValueTypeKind::Bit) return qasm_integer_bits(value.as_integer(), 0, type.width ? *type.width : 1);
        return generic(std::move(value));
    case ValueKind::Float: {
        const double x = value.as_float();
        if (is_integer_type(type)) {
            // x - x is 0 only for a finite x, so the first test refuses infinities and NaN. The
            // bounds lie a little inside 2^64, far within Int128, so the conversion below has no
            // need to saturate. Its result takes the generic route and not `wrapped`: only integer
            // operands wrap.
            if (!(x - x == 0) || x >= 1.8e19 || x <= -1.8e19) return cast_refused(context, value, type, span);
            return generic(ClassicalValue::integer(exact::from_double_saturating(x)));
        }
        if (type.kind == ValueTypeKind::Bool) return ClassicalValue::boolean(x != 0.0);
        if (type.kind == ValueTypeKind::Bit && !type.width) return cast_refused(context, value, type, span);
        return generic(std::move(value));
    }
    case ValueKind::Angle: {
        const AngleValue& a = value.as_angle();
        if (is_integer_type(type)) {
            if (!a.width) return cast_refused(context, value, type, span);
            return generic(ClassicalValue::integer(static_cast<Int128>(a.raw)));
        }
        if (type.kind == ValueTypeKind::Bool) return ClassicalValue::boolean(a.radians != 0.0);
        // With equal widths the raw word is copied bit for bit, lowest first: raw 5 in 4 bits
        // gives 1, 0, 1, 0.
        if (type.kind == ValueTypeKind::Bit && a.width && type.width && *a.width == *type.width)
            return ClassicalValue::bits(bits_of_word(a.raw, 0, *type.width));
        return generic(std::move(value));
    }
    case ValueKind::Bits: {
        const std::vector<std::uint8_t>& bits = value.as_bits();
        if (is_integer_type(type)) {
            // Up to this many bits the number fits in an Int128, which the unchecked dereference
            // below counts on.
            if (bits.size() > 120) return qasm_error(context, "Q123", span, "too many bits to cast to an integer");
            Int128 v = *qasm_value_as_exact_integer(value);
            const std::size_t n = type.width ? *type.width : bits.size();
            // For `int` the top bit is the sign when the width equals the number of bits, as it
            // does when no width is written. The four bits worth 13 have bits[3] set, so 13 - 16
            // gives -3. With another width, or for `uint`, the number stays unsigned.
            if (type.kind == ValueTypeKind::Int && n >= 1 && n <= 126 && bits.size() == n && bits[n - 1] != 0)
                v -= Int128(1) << n;
            return generic(ClassicalValue::integer(v));
        }
        if (type.kind == ValueTypeKind::Float) return cast_refused(context, value, type, span);
        // The reverse of the case from angle to bits: with equal widths the bits become the raw
        // word as they are.
        if (type.kind == ValueTypeKind::Angle && type.width && *type.width == bits.size()) {
            const auto raw = static_cast<std::uint64_t>(static_cast<UInt128>(*qasm_value_as_integer(value)));
            return ClassicalValue::sized_angle(*type.width, raw);
        }
        return generic(std::move(value));
    }
    default: return generic(std::move(value));
    }
}

}  // namespace

QasmResult<ExprResult> qasm_eval_cast(ElabContext& context, const ClassicalType& written, const Expression& operand,
                                      const Span& span) {
    // The type comes first, so when both the type and the operand are wrong, the type's error is
    // the one reported.
    QasmResult<ValueType> type = qasm_resolve_type(context, written);
    if (!type) return std::move(type).take_diagnostic();
    QasmResult<ExprResult> evaluated = qasm_eval_value(context, operand);
    if (!evaluated) return evaluated;
    switch (evaluated->kind()) {
    case ExprResultKind::BitRegister: {
        // Measured bits have no value on reading, so there is nothing to convert. For these kinds
        // the register itself is the result, and whoever uses the cast still sees measured bits.
        const ValueTypeKind kind = type->kind;
        if (kind == ValueTypeKind::Int || kind == ValueTypeKind::Uint || kind == ValueTypeKind::Bool ||
            kind == ValueTypeKind::Bit)
            return evaluated;
        return qasm_measured_bits_error(context, evaluated->as_bit_register().name, span);
    }
    case ExprResultKind::QubitRegister:
    case ExprResultKind::NotKnown: return evaluated;
    case ExprResultKind::Value: break;
    }
    QasmResult<ClassicalValue> value = cast_value(context, std::move(evaluated->as_value()), *type, span);
    if (!value) return std::move(value).take_diagnostic();
    return ExprResult::value(std::move(value).value());
}

}  // namespace vop::qasm
