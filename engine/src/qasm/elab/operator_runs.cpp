// Runs of operators of one precedence level, left to right, each pair charged as a
// statement; and the small value operations the evaluation files share.
#include <algorithm>
#include <string>

#include "qasm/elab/context.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

// The result may still be a register, so callers that need a real value use
// qasm_eval_value_operand.
QasmResult<ExprResult> qasm_eval_value(ElabContext& context, const Expression& expression) {
    QasmResult<ExprResult> result = qasm_eval_expr(context, expression);
    if (!result) return result;
    return qasm_result_value(context, std::move(result).value());
}

// Refuses the registers that qasm_eval_value lets through, each with its own message.
QasmResult<ExprResult> qasm_eval_value_operand(ElabContext& context, const Expression& expression) {
    QasmResult<ExprResult> result = qasm_eval_value(context, expression);
    if (!result) return result;
    if (result->kind() == ExprResultKind::BitRegister)
        return qasm_measured_bits_error(context, result->as_bit_register().name, expression.span);
    if (result->kind() == ExprResultKind::QubitRegister)
        return qasm_qubits_not_value(context, result->as_qubit_register().name, expression.span);
    return result;
}

// Folds the run from the left: `a - b - c` applies the first minus to `a` and `b`, then the second
// to that result and `c`. The first failure ends the run.
QasmResult<ExprResult> qasm_eval_operator_run(ElabContext& context, const Expression::OperatorChain& run,
                                              const Expression& node) {
    (void)node;
    const Expression& first = run.first();
    // The first operator decides for the whole run, so logical and other operators must not be
    // mixed in one run.
    const bool logical = !run.rest().empty() && (run.rest().front().op == "&&" || run.rest().front().op == "||");
    QasmResult<ExprResult> so_far = qasm_eval_value(context, first);
    if (!so_far) return so_far;
    const bool shift_run = std::all_of(run.rest().begin(), run.rest().end(),
                                       [](const ChainPair& pair) { return pair.op == "<<" || pair.op == ">>"; });
    // Taken from the first operand's expression, not from its value, and then used for each `<<`
    // in the run.
    const std::optional<std::uint32_t> width = shift_run ? declared_uint_width(context, first) : std::nullopt;
    // Grows with each operand, so an error covers the run up to the operand being applied and not
    // what follows.
    Span span = first.span;
    for (const ChainPair& pair : run.rest()) {
        // Charged before the operand is evaluated, so a long run stops at the limit without doing
        // the work first.
        QasmStatus charged = qasm_charge_statement(context, pair.operand.span);
        if (!charged) return std::move(charged).take_diagnostic();
        span.end = std::max(span.end, pair.operand.span.end);
        if (logical) {
            // The right operand is passed on unevaluated, which leaves qasm_apply_logical to
            // decide whether it is needed.
            so_far = qasm_apply_logical(context, pair.op, std::move(so_far).value(), span, pair.operand);
        } else {
            QasmResult<ExprResult> operand = qasm_eval_value(context, pair.operand);
            if (!operand) return operand;
            // In `x << 2 >> 1` with a known width, the first shift takes the sized path and the
            // second the general one.
            if (width && pair.op == "<<")
                so_far = qasm_shift_left_sized(context, std::move(so_far).value(), std::move(operand).value(), *width, span);
            else
                so_far = qasm_apply_binary(context, pair.op, std::move(so_far).value(), std::move(operand).value(), span);
        }
        if (!so_far) return so_far;
    }
    return so_far;
}

QasmResult<double> qasm_value_as_real(const ElabContext& context, const ClassicalValue& value, std::string_view use,
                                      const Span& span) {
    if (value.kind() == ValueKind::Complex) {
        // A complex number with imaginary part exactly 0 is read as its real part; no tolerance is
        // applied, so even a tiny rounding remainder is refused.
        if (value.as_complex().im == 0.0) return value.as_complex().re;
        return qasm_error(context, "Q110", span, qasm_message({use, " of a complex number is not held"}));
    }
    // Kinds with no real reading come back empty and are named in the error, with `use` as the
    // subject of the sentence.
    if (std::optional<double> x = qasm_value_real(value)) return *x;
    return qasm_error(context, "Q110", span,
                      qasm_message({use, " takes a number, not ", value_kind_word(value)}));
}

Diagnostic qasm_measured_bits_error(const ElabContext& context, std::string_view name, const Span& span) {
    std::string message = "`";
    message.append(name).append("` holds measured bits, known only at run time; conditions read bits directly (`if (");
    message.append(name).append(" == 3)`), and no other run-time value is held");
    return qasm_error(context, "Q306", span, std::move(message));
}

}  // namespace vop::qasm
