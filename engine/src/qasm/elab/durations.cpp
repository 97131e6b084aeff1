// Arithmetic on durations: nanoseconds and `dt` kept apart (the sample period is not
// known on reading), durations over a stretch kept as text for a scheduler.
#include <string>

#include "core/double_text.hpp"
#include "qasm/elab/context.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

namespace {

// The kind is tested first, so that `as_duration` is called on durations alone.
bool is_symbolic(const ClassicalValue& v) {
    return v.kind() == ValueKind::Duration && v.as_duration().form == DurationForm::Symbolic;
}

// Writes one operand as text with its unit, so that nanoseconds and `dt` remain distinguishable
// inside the symbol.
std::string symbolic_side(const ClassicalValue& v) {
    if (v.kind() != ValueKind::Duration) return qasm_value_text(v);
    const DurationValue& d = v.as_duration();
    switch (d.form) {
    case DurationForm::Nanoseconds: return double_plain_text(d.amount) + "ns";
    case DurationForm::Dt: return double_plain_text(d.amount) + "dt";
    case DurationForm::Symbolic: return d.symbol;
    }
    return d.symbol;
}

Diagnostic refused(const ElabContext& context, std::string_view op, const ClassicalValue& left,
                   const ClassicalValue& right, const Span& span) {
    return qasm_error(context, "Q406", span,
                      qasm_message({"`", op, "` on ", value_kind_word(left), " and ", value_kind_word(right)}));
}

// A factor of a duration: a number, or a complex number with no imaginary part.
std::optional<double> factor(const ClassicalValue& v) {
    if (v.kind() == ValueKind::Complex) {
        // The imaginary part must be exactly zero; even a tiny remainder from earlier arithmetic
        // makes the value no factor.
        if (v.as_complex().im == 0.0) return v.as_complex().re;
        return std::nullopt;
    }
    return qasm_value_real(v);
}

// Copies the duration and replaces the amount, so the result keeps the unit of `d`. Sums and
// differences use it too, once both sides are known to share a form.
ClassicalValue durations_scaled(const DurationValue& d, double amount) {
    DurationValue out = d;
    out.amount = amount;
    return ClassicalValue::duration(std::move(out));
}

}  // namespace

QasmResult<ClassicalValue> qasm_duration_binary_op(ElabContext& context, std::string_view op,
                                                   const ClassicalValue& left, const ClassicalValue& right,
                                                   const Span& span) {
    const bool one = op.size() == 1;
    // Comes before the checks on kinds and units, so a symbolic side may be joined with
    // nanoseconds, `dt` or a plain number.
    if (one && (is_symbolic(left) || is_symbolic(right)) && (op == "+" || op == "-" || op == "*" || op == "/")) {
        DurationValue d;
        d.form = DurationForm::Symbolic;
        // The brackets keep the grouping when results are nested: `s` plus 100ns gives `(s) +
        // (100ns)`, and a later factor then applies to that whole sum.
        d.symbol = qasm_message({"(", symbolic_side(left), ") ", op, " (", symbolic_side(right), ")"});
        return ClassicalValue::duration(std::move(d));
    }
    const bool left_duration = left.kind() == ValueKind::Duration;
    const bool right_duration = right.kind() == ValueKind::Duration;
    if (left_duration && right_duration) {
        const DurationValue& l = left.as_duration();
        const DurationValue& r = right.as_duration();
        // The four arithmetic operators have already returned above, so what arrives here with a
        // symbolic side is another operator, such as a comparison.
        if (l.form == DurationForm::Symbolic || r.form == DurationForm::Symbolic)
            return qasm_error(context, "Q406", span,
                              qasm_message({"`", op, "` on a duration that holds a `stretch`: its length is known only "
                                                     "when the program is scheduled"}));
        if (l.form != r.form)
            return qasm_error(context, "Q406", span,
                              "a duration in `dt` and one in seconds do not combine without the target's sample "
                              "period");
        // Both sides now have the same unit, so the bare amounts can be compared and combined.
        const double a = l.amount;
        const double b = r.amount;
        if (op == "==") return ClassicalValue::boolean(a == b);
        if (op == "!=") return ClassicalValue::boolean(!(a == b));
        if (op == "<=") return ClassicalValue::boolean(a <= b);
        if (op == ">=") return ClassicalValue::boolean(a >= b);
        if (op == "<") return ClassicalValue::boolean(a < b);
        if (op == ">") return ClassicalValue::boolean(a > b);
        if (op == "+") return durations_scaled(l, a + b);
        // The difference may be negative, as in 50ns - 80ns = -30ns. It is allowed as an
        // intermediate value; `qasm_duration` refuses it if it ends up as the length of a delay or
        // box.
        if (op == "-") return durations_scaled(l, a - b);
        // The units cancel, so the result is a plain number: 300ns / 100ns is 3.
        if (op == "/") return ClassicalValue::real(a / b);
        return refused(context, op, left, right, span);
    }
    if (left_duration) {
        const std::optional<double> k = factor(right);
        // The test of `k` must stay ahead of the dereference below, as a right side that is no
        // real number leaves it empty.
        if (!one || (op != "*" && op != "/") || !k || left.as_duration().form == DurationForm::Symbolic)
            return refused(context, op, left, right, span);
        const DurationValue& d = left.as_duration();
        return durations_scaled(d, op == "*" ? d.amount * *k : d.amount / *k);
    }
    const std::optional<double> k = factor(left);
    // With the number on the left only a product makes sense: 2 * 50ns is 100ns, while 2 / 50ns is
    // refused. The right side is read as a duration without a test of its kind, so callers must
    // pass at least one duration.
    if (!one || op != "*" || !k || right.as_duration().form == DurationForm::Symbolic)
        return refused(context, op, left, right, span);
    return durations_scaled(right.as_duration(), *k * right.as_duration().amount);
}

}  // namespace vop::qasm
