// The prefix operators `!`, `~` and `-` on reading.
#include <string>

#include "qasm/elab/context.hpp"
#include "qasm/elab/exact.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

namespace {

// Evaluates one prefix operator. `qasm_unary_op` evaluates the operand once, turns away registers,
// passes on a value that is not known, and hands a known value to the helper for its operator.
// Each helper switches on or reads the kind of the value and answers with a new value or a Q110 or
// Q112 diagnostic.
Diagnostic does_not_apply(const ElabContext& context, std::string_view op, const ClassicalValue& v, const Span& span) {
    return qasm_error(context, "Q110", span,
                      qasm_message({"`", op, "` does not apply to ", value_kind_word(v)}));
}

QasmResult<ClassicalValue> logical_not(const ElabContext& context, const ClassicalValue& v, const Span& span) {
    if (std::optional<bool> truth = qasm_value_truth(v)) return ClassicalValue::boolean(!*truth);
    return qasm_error(context, "Q110", span, qasm_message({"`!` reads true or false, not ", value_kind_word(v)}));
}

QasmResult<ClassicalValue> bitwise_not(const ElabContext& context, const ClassicalValue& v, const Span& span) {
    switch (v.kind()) {
    // Without a declared width the complement is that of a signed number: ~5 is -6.
    case ValueKind::Integer: return ClassicalValue::integer(~v.as_integer());
    case ValueKind::Bool: return ClassicalValue::boolean(!v.as_bool());
    case ValueKind::Bits: {
        std::vector<std::uint8_t> bits = v.as_bits();
        for (std::uint8_t& bit : bits) bit = bit ? 0 : 1;
        return ClassicalValue::bits(std::move(bits));
    }
    default: return does_not_apply(context, "~", v, span);
    }
}

QasmResult<ClassicalValue> negation(const ElabContext& context, const ClassicalValue& v, const Span& span) {
    switch (v.kind()) {
    case ValueKind::Integer:
        // The lowest 128-bit number has no positive counterpart, so negating it would overflow.
        if (v.as_integer() == exact::min) return qasm_error(context, "Q112", span, "an integer expression overflows");
        return ClassicalValue::integer(-v.as_integer());
    case ValueKind::Float: return ClassicalValue::real(-v.as_float());
    case ValueKind::Angle: {
        const AngleValue& a = v.as_angle();
        // Subtracting from an unsigned 0 wraps, which is negation modulo a power of two: raw 3
        // becomes 2^64 - 3, which at width 4 is 13, as 3 + 13 = 16 is a full turn.
        if (a.width) return ClassicalValue::sized_angle(*a.width, std::uint64_t(0) - a.raw);
        return ClassicalValue::angle(-a.radians);
    }
    // A negated bool becomes an integer, while `~` on a bool gives a bool.
    case ValueKind::Bool: return ClassicalValue::integer(v.as_bool() ? -1 : 0);
    case ValueKind::Complex: return ClassicalValue::complex(-v.as_complex().re, -v.as_complex().im);
    case ValueKind::Duration: {
        DurationValue d = v.as_duration();
        // A symbolic duration is refused before the sign of its amount is touched.
        if (d.form == DurationForm::Symbolic) return does_not_apply(context, "-", v, span);
        d.amount = -d.amount;
        return ClassicalValue::duration(std::move(d));
    }
    default: return does_not_apply(context, "-", v, span);
    }
}

}  // namespace

QasmResult<ExprResult> qasm_unary_op(ElabContext& context, std::string_view op, const Expression& operand,
                                     const Span& span) {
    std::optional<std::uint32_t> width;
    // The width comes from the operand's declaration, so it is asked of the expression; the
    // evaluated value is tested separately below.
    if (op == "~") width = declared_uint_width(context, operand);
    QasmResult<ExprResult> evaluated = qasm_eval_value(context, operand);
    if (!evaluated) return evaluated;
    ExprResult& result = *evaluated;
    switch (result.kind()) {
    case ExprResultKind::NotKnown: return evaluated;
    case ExprResultKind::BitRegister: return qasm_measured_bits_error(context, result.as_bit_register().name, span);
    case ExprResultKind::QubitRegister: return qasm_qubits_not_value(context, result.as_qubit_register().name, span);
    case ExprResultKind::Value: break;
    }
    const ClassicalValue& v = result.as_value();
    // Only a starting value: each branch below assigns `out`.
    QasmResult<ClassicalValue> out = ClassicalValue();
    if (op == "~" && width && v.kind() == ValueKind::Integer) {
        // Keeps the complement inside the declared width: ~5 at width 4 is 10, not -6. Shifting by
        // 128 or more would be undefined, so such widths take a mask of all ones.
        const UInt128 mask = *width >= 128 ? ~UInt128(0) : (UInt128(1) << *width) - 1;
        out = ClassicalValue::integer(static_cast<Int128>(~static_cast<UInt128>(v.as_integer()) & mask));
    } else if (op == "!") {
        out = logical_not(context, v, span);
    } else if (op == "~") {
        out = bitwise_not(context, v, span);
    } else if (op == "-") {
        out = negation(context, v, span);
    } else {
        out = does_not_apply(context, op, v, span);
    }
    if (!out) return std::move(out).take_diagnostic();
    return ExprResult::value(std::move(out).value());
}

}  // namespace vop::qasm
