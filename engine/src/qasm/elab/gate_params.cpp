/*
 * Evaluates the arguments of a gate call, or the exponent of a `pow`, down to plain doubles.
 * Expressions pass through qasm_known_gate_exponent, which watches the context's division flag
 * while it evaluates and then lets qasm_gate_parameter accept or refuse the value. A plain
 * parameter is the same result with the exact integer dropped.
 */
#include "qasm/elab/gate_params.hpp"

#include <string>

namespace vop::qasm {

QasmResult<double> qasm_gate_parameter(std::string_view text, const ClassicalValue& value, bool inexact_division,
                                       const Span& span) {
    // Tested before the kind, so a float that absorbed a truncated quotient is refused too: `1/2 +
    // 0.5` is 0.5 with truncation and 1.0 without.
    if (inexact_division && value.kind() != ValueKind::Angle) {
        return qasm_diagnostic(text, "Q118", span,
                               "integers divided with a remainder where a real number is wanted: OpenQASM 3 "
                               "truncates the quotient, OpenQASM 2 does not; write a decimal point (`1.0/2`)");
    }
    switch (value.kind()) {
        case ValueKind::Integer: return static_cast<double>(value.as_integer());
        case ValueKind::Float: return value.as_float();
        case ValueKind::Angle: return value.as_angle().radians;
        case ValueKind::Bool: return value.as_bool() ? 1.0 : 0.0;
        case ValueKind::Complex: {
            const ComplexValue& c = value.as_complex();
            // A NaN imaginary part is not zero either.
            if (!(c.im == 0.0)) {
                return qasm_diagnostic(text, "Q110", span, "a gate's parameter is a real number, not a complex one");
            }
            return c.re;
        }
        case ValueKind::Bits:
        case ValueKind::Duration:
        case ValueKind::Array:
            break;
    }
    return qasm_diagnostic_owned(text, "Q110", span,
                                 "a gate's parameter is a number, not " + std::string(value_kind_word(value)));
}

QasmResult<GateExponent> qasm_known_gate_exponent(ElabContext& context, const Expression& expression) {
    // A written real number is its own value: what the evaluator gives it, without the trip.
    if (expression.kind() == ExpressionKind::FloatLiteral && context.nesting_depth < qasm_depth_limit) {
        // The exact integer stays empty even for `2.0`; qasm_gate_power recognises such an
        // exponent as whole from its value.
        return GateExponent{std::get<Expression::FloatLiteral>(expression.payload).value, std::nullopt};
    }
    const bool saved = context.inexact_division;
    // Cleared first, so that a flag seen afterwards was raised by this expression.
    context.inexact_division = false;
    QasmResult<ClassicalValue> value = qasm_eval_known(context, expression);
    const bool raised = context.inexact_division;
    // Restored before the error return below, so a failed evaluation also leaves the caller's flag
    // as it was.
    context.inexact_division = saved;
    if (!value) return std::move(value).take_diagnostic();
    QasmResult<double> real = qasm_gate_parameter(context.text, *value, raised, expression.span);
    if (!real) return std::move(real).take_diagnostic();
    // An integer past 2^53 has no double of its own; its exact value keeps a whole power exact.
    std::optional<Int128> whole;
    // For example 9007199254740993, which is 2^53 + 1, becomes 9007199254740992 as a double. That
    // turns an odd power into an even one, and an X gate would vanish.
    if (value->kind() == ValueKind::Integer) whole = value->as_integer();
    return GateExponent{*real, whole};
}

QasmResult<double> qasm_known_gate_parameter(ElabContext& context, const Expression& expression) {
    QasmResult<GateExponent> exponent = qasm_known_gate_exponent(context, expression);
    if (!exponent) return std::move(exponent).take_diagnostic();
    return exponent->value;
}

QasmResult<std::vector<double>> qasm_gate_arguments(ElabContext& context, std::span<const Expression> arguments) {
    std::vector<double> values;
    values.reserve(arguments.size());
    for (const auto& argument : arguments) {
        QasmResult<double> value = qasm_known_gate_parameter(context, argument);
        // Arguments are evaluated from left to right, and the first failure is the one reported.
        if (!value) return std::move(value).take_diagnostic();
        values.push_back(*value);
    }
    return values;
}

}  // namespace vop::qasm
