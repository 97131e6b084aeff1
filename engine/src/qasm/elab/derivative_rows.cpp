/*
 * Differentiates gate argument expressions numerically, at the values the parameters currently
 * have. qasm_gate_arguments_with_rows evaluates each argument and asks qasm_derivative_row for its
 * row; that function bounds the nesting and hands over to row_of, which picks a rule by expression
 * kind. The rules call back into qasm_derivative_row for their operands, and the recursion ends at
 * names, resolved by qasm_name_row, or at subtrees without a followed name, which give zeros.
 * Shared state lives in the ElabContext: the followed inputs, scopes and call frames are read
 * here, while the nesting depth, the count of gate argument evaluations and, in known_value, the
 * integer-division flag are changed temporarily and put back. Failures travel up as diagnostics in
 * the QasmResult.
 */
#include "qasm/elab/derivative_rows.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "core/portable_math.hpp"
#include "qasm/elab/gate_params.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

namespace {

// One zero per followed input, so that it lines up with the other rows; empty while nothing is
// followed. Since combined and weighted_sum cut to the shorter operand, a row of the wrong length
// here would silently drop derivatives.
DerivativeRow zero_row(const ElabContext& context) {
    return DerivativeRow(context.followed_inputs ? context.followed_inputs->size() : 0, 0.0);
}

// Element by element, as long as the shorter row.
DerivativeRow combined(const DerivativeRow& a, const DerivativeRow& b, double sign) {
    DerivativeRow out(std::min(a.size(), b.size()));
    // Only whether sign is positive matters, not its size: it selects a sum or a difference and is
    // never multiplied in.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = sign > 0 ? a[i] + b[i] : a[i] - b[i];
    return out;
}

// Takes the row by value so that callers can move theirs in and have it scaled in place. This is
// the last step of the chain rule: the inner row times the outer slope.
DerivativeRow derivative_rows_scaled(DerivativeRow row, double factor) {
    for (double& entry : row) entry = entry * factor;
    return row;
}

// ra·x + rb·y, each product rounded, the two terms added last.
DerivativeRow weighted_sum(const DerivativeRow& ra, double x, const DerivativeRow& rb, double y) {
    DerivativeRow out(std::min(ra.size(), rb.size()));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = ra[i] * x + rb[i] * y;
    return out;
}

// Every refusal of a construct by the row rules is built here; the callers return the Diagnostic
// directly as a failed QasmResult. The construct is dropped into the middle of a sentence, so it
// has to read as a noun phrase or a quoted token.
Diagnostic not_followed(const ElabContext& context, const Span& span, std::string_view construct) {
    return qasm_error(context, "Q129", span,
                      qasm_message({"a gate's argument that depends on a parameter through ", construct,
                                    ", which a gradient does not follow; write it with arithmetic and the functions "
                                    "sin, cos, tan, exp, ln, sqrt, arcsin, arccos and arctan"}));
}

std::string backticked(std::string_view text) { return qasm_message({"`", text, "`"}); }

// f'(x) of the functions a row follows through, or nothing for any other name.
std::optional<double> function_slope(std::string_view name, double x) {
    // portable_sincos yields the sine first and the cosine second, so the slope of sin is the
    // second member and the slope of cos is the first one negated.
    if (name == "sin") return portable_sincos(x).second;
    if (name == "cos") return -portable_sincos(x).first;
    if (name == "tan") {
        const double c = portable_sincos(x).second;
        // The slope of tan is 1/cos², so only the cosine is needed; at x = 0 it gives 1.
        return 1.0 / (c * c);
    }
    if (name == "exp") return portable_exp(x);
    if (name == "ln" || name == "log") return 1.0 / x;
    if (name == "sqrt") return 0.5 / std::sqrt(x);
    if (name == "arcsin") return 1.0 / std::sqrt(1.0 - x * x);
    if (name == "arccos") return -1.0 / std::sqrt(1.0 - x * x);
    if (name == "arctan") return 1.0 / (x * x + 1.0);
    return std::nullopt;
}

QasmResult<DerivativeRow> row_of(ElabContext& context, const Expression& e);

// Row of a two-operand expression. Sums need only the operands' rows, while products, quotients
// and powers also need the operands' values, which are computed before the rows, so a failure to
// evaluate is reported ahead of a refusal to differentiate.
QasmResult<DerivativeRow> binary_row(ElabContext& context, const Expression& e, const Expression::Binary& binary) {
    const std::string_view op = binary.op();
    const Expression& left = binary.left();
    const Expression& right = binary.right();
    if (op == "+" || op == "-") {
        auto ra = qasm_derivative_row(context, left);
        if (!ra) return ra;
        auto rb = qasm_derivative_row(context, right);
        if (!rb) return rb;
        return combined(*ra, *rb, op == "+" ? 1.0 : -1.0);
    }
    if (op == "*" || op == "/") {
        auto a = qasm_known_gate_parameter(context, left);
        if (!a) return std::move(a).take_diagnostic();
        auto b = qasm_known_gate_parameter(context, right);
        if (!b) return std::move(b).take_diagnostic();
        auto ra = qasm_derivative_row(context, left);
        if (!ra) return ra;
        auto rb = qasm_derivative_row(context, right);
        if (!rb) return rb;
        // Product rule, each row weighted by the other operand's value. For x * y at x = 3, y = 2
        // with rows [1, 0] and [0, 1] the result is [2, 3].
        if (op == "*") return weighted_sum(*ra, *b, *rb, *a);
        // Quotient rule, written as two weights: 1/b for the numerator's row and -a/b² for the
        // denominator's. For x / y at x = 6, y = 2 they are 0.5 and -1.5, which gives the row
        // [0.5, -1.5].
        const double inverse = 1.0 / *b;
        const double slope = (-*a) / (*b * *b);
        return weighted_sum(*ra, inverse, *rb, slope);
    }
    if (op == "**" || op == "^") {
        // The rule below treats the exponent as a constant, so an exponent naming a parameter must
        // be refused before it is used; otherwise its share of the derivative would be lost
        // without notice.
        if (names_parameter(context, right)) return not_followed(context, e.span, qasm_message({"an exponent (`", op, "`)"}));
        auto a = qasm_known_gate_parameter(context, left);
        if (!a) return std::move(a).take_diagnostic();
        auto c = qasm_known_gate_parameter(context, right);
        if (!c) return std::move(c).take_diagnostic();
        auto ra = qasm_derivative_row(context, left);
        if (!ra) return ra;
        // Power rule, c · a^(c-1) times the base's row: for x ** 2 at x = 3 the factor is 3 · 2 =
        // 6. No row is asked for the exponent, since the check above has established that it would
        // be zero.
        return derivative_rows_scaled(std::move(*ra), portable_pow(*a, *c + (-1.0)) * *c);
    }
    return not_followed(context, e.span, backticked(op));
}

// A known value evaluated with the integer-division flag of this evaluation alone; `raised`
// collects whether any of them divided integers with a remainder.
QasmResult<ClassicalValue> known_value(ElabContext& context, const Expression& e, bool& raised) {
    // The caller's flag is set aside and restored on success and failure alike, because the result
    // is examined only by the caller. `raised` is only ever turned on here, so one variable can
    // collect over several evaluations.
    const bool saved = context.inexact_division;
    context.inexact_division = false;
    auto value = qasm_eval_known(context, e);
    raised = raised || context.inexact_division;
    context.inexact_division = saved;
    return value;
}

// Row of a flat run of operators, folded from left to right in a loop instead of by recursion.
// Only two shapes are followed: all + and -, or all * and /.
QasmResult<DerivativeRow> chain_row(ElabContext& context, const Expression& e, const Expression::OperatorChain& chain) {
    bool additive = true;
    bool multiplicative = true;
    for (const ChainPair& pair : chain.rest()) {
        additive = additive && (pair.op == "+" || pair.op == "-");
        multiplicative = multiplicative && (pair.op == "*" || pair.op == "/");
    }
    if (additive) {
        auto r = qasm_derivative_row(context, chain.first());
        if (!r) return r;
        DerivativeRow row = std::move(*r);
        for (const ChainPair& pair : chain.rest()) {
            // The loop does not deepen the nesting for each operand, so every further operand is
            // charged as a statement instead; the multiplicative loop does the same.
            if (auto charged = qasm_charge_statement(context, pair.operand.span); !charged) {
                return std::move(charged).take_diagnostic();
            }
            auto ri = qasm_derivative_row(context, pair.operand);
            if (!ri) return ri;
            row = combined(row, *ri, pair.op == "+" ? 1.0 : -1.0);
        }
        return row;
    }
    if (multiplicative) {
        // For products the value of the prefix folded so far is needed along with its row. `value`
        // keeps it as a typed classical value, combined by the language's own operator, and
        // `raised` remembers whether evaluating an operand divided integers with a remainder.
        bool raised = false;
        auto v = known_value(context, chain.first(), raised);
        if (!v) return std::move(v).take_diagnostic();
        ClassicalValue value = std::move(*v);
        auto r = qasm_derivative_row(context, chain.first());
        if (!r) return r;
        DerivativeRow row = std::move(*r);
        for (const ChainPair& pair : chain.rest()) {
            if (auto charged = qasm_charge_statement(context, pair.operand.span); !charged) {
                return std::move(charged).take_diagnostic();
            }
            // h is the prefix before this operand, as a double. It has to be taken before `value`
            // is advanced at the end of the pass, because the product and quotient rules need the
            // old prefix.
            auto h = qasm_gate_parameter(context.text, value, raised, chain.first().span);
            if (!h) return std::move(h).take_diagnostic();
            auto o = qasm_known_gate_parameter(context, pair.operand);
            if (!o) return std::move(o).take_diagnostic();
            auto ri = qasm_derivative_row(context, pair.operand);
            if (!ri) return ri;
            // For x * y / z at 2, 3, 4: the first pass has h = 2 and o = 3 and makes the row [3,
            // 2, 0]; the second has h = 6 and o = 4, hence slope -6/16 = -0.375 and weight 0.25,
            // and ends with [0.75, 0.5, -0.375].
            if (pair.op == "*") {
                row = weighted_sum(*ri, *h, row, *o);
            } else {
                const double slope = (-*h) / (*o * *o);
                row = weighted_sum(*ri, slope, row, 1.0 / *o);
            }
            // The operand is evaluated again, this time as a classical value rather than a double,
            // so that the prefix is folded with the operand's own type.
            auto operand = known_value(context, pair.operand, raised);
            if (!operand) return std::move(operand).take_diagnostic();
            auto next = qasm_binary_op(context, pair.op, std::move(value), std::move(*operand), e.span);
            if (!next) return std::move(next).take_diagnostic();
            value = std::move(*next);
        }
        return row;
    }
    // Getting here means the chain is not purely multiplicative, so at least one operator is
    // neither * nor / and the search always finds one. The last such operator is the one named in
    // the refusal.
    std::string_view last;
    for (auto pair = chain.rest().rbegin(); pair != chain.rest().rend(); ++pair) {
        if (pair->op != "*" && pair->op != "/") {
            last = pair->op;
            break;
        }
    }
    return not_followed(context, e.span, backticked(last));
}

// Chain rule for a one-argument function: the argument's row times the slope at the argument's
// value. The name is looked up last, so an error inside the argument is reported before an unknown
// function.
QasmResult<DerivativeRow> call_row(ElabContext& context, const Expression& e, const Expression::Call& call) {
    const std::string& name = call.name().text;
    if (call.arguments().size() != 1) return not_followed(context, e.span, backticked(name));
    const Expression& argument = call.arguments()[0];
    auto x = qasm_known_gate_parameter(context, argument);
    if (!x) return std::move(x).take_diagnostic();
    auto rx = qasm_derivative_row(context, argument);
    if (!rx) return rx;
    const std::optional<double> slope = function_slope(name, *x);
    if (!slope) return not_followed(context, e.span, backticked(name));
    return derivative_rows_scaled(std::move(*rx), *slope);
}

// Matches only the literal itself; a constant expression that works out to 64 is not recognised,
// and the cast is then refused.
bool is_literal_64(const Expression& designator) {
    const auto* literal = std::get_if<Expression::IntegerLiteral>(&designator.payload);
    return literal != nullptr && literal->value() == 64;
}

// A cast that keeps the value as a double has slope 1, so the operand's row passes through
// unchanged. That holds for float without a width or with the literal 64, and for angle without a
// width; float[32] and every other target type are refused.
QasmResult<DerivativeRow> cast_row(ElabContext& context, const Expression& e, const Expression::Cast& cast) {
    const ClassicalType& type = cast.type();
    if (type.kind == ClassicalTypeKind::Float) {
        if (!type.designator || is_literal_64(*type.designator)) return qasm_derivative_row(context, cast.operand());
        return not_followed(context, e.span, "a cast to `float` that rounds it");
    }
    if (type.kind == ClassicalTypeKind::Angle) {
        if (!type.designator) return qasm_derivative_row(context, cast.operand());
        return not_followed(context, e.span, "a cast to `angle` that rounds it");
    }
    return not_followed(context, e.span, qasm_message({"a cast to `", qasm_type_keyword(type.kind), "` that rounds it"}));
}

QasmResult<DerivativeRow> row_of(ElabContext& context, const Expression& e) {
    // Without a followed name the derivative is zero whatever the expression is, so kinds and
    // operators refused below are still accepted when they involve constants only. Nothing is
    // evaluated in that case.
    if (!names_parameter(context, e)) return zero_row(context);
    switch (e.kind()) {
        case ExpressionKind::Name: {
            auto row = qasm_name_row(context, std::get<Expression::Name>(e.payload).text);
            return row ? std::move(*row) : zero_row(context);
        }
        case ExpressionKind::Unary: {
            const auto& unary = std::get<Expression::Unary>(e.payload);
            if (unary.op() != "-") return not_followed(context, e.span, backticked(unary.op()));
            auto row = qasm_derivative_row(context, unary.operand());
            if (!row) return row;
            for (double& entry : *row) entry = -entry;
            return row;
        }
        case ExpressionKind::Binary: return binary_row(context, e, std::get<Expression::Binary>(e.payload));
        case ExpressionKind::OperatorChain: return chain_row(context, e, std::get<Expression::OperatorChain>(e.payload));
        case ExpressionKind::Call: return call_row(context, e, std::get<Expression::Call>(e.payload));
        case ExpressionKind::Cast: return cast_row(context, e, std::get<Expression::Cast>(e.payload));
        default: return not_followed(context, e.span, "an index, a set or a range");
    }
}

}  // namespace

void expr_walk(const Expression& e, const std::function<void(const Expression&)>& visit) {
    visit(e);
    // Children are passed as pointers because some may be absent, such as the parts of a range; a
    // null one is skipped.
    auto each = [&](const Expression* child) {
        if (child != nullptr) expr_walk(*child, visit);
    };
    switch (e.kind()) {
        case ExpressionKind::Index:
            for (const Expression& child : std::get<Expression::Index>(e.payload).base_and_items) each(&child);
            break;
        case ExpressionKind::Unary: each(&std::get<Expression::Unary>(e.payload).operand()); break;
        case ExpressionKind::Binary: {
            const auto& binary = std::get<Expression::Binary>(e.payload);
            each(&binary.left());
            each(&binary.right());
            break;
        }
        case ExpressionKind::OperatorChain: {
            const auto& chain = std::get<Expression::OperatorChain>(e.payload);
            each(&chain.first());
            for (const ChainPair& pair : chain.rest()) each(&pair.operand);
            break;
        }
        case ExpressionKind::Call:
            for (const Expression& child : std::get<Expression::Call>(e.payload).arguments()) each(&child);
            break;
        case ExpressionKind::Cast: each(&std::get<Expression::Cast>(e.payload).operand()); break;
        case ExpressionKind::Measure: each(std::get<Expression::Measure>(e.payload).operand.get()); break;
        case ExpressionKind::BracedList:
            for (const Expression& child : std::get<Expression::BracedList>(e.payload).items) each(&child);
            break;
        case ExpressionKind::Range: {
            const auto& range = std::get<Expression::Range>(e.payload);
            each(range.start().get());
            each(range.step().get());
            each(range.end().get());
            break;
        }
        case ExpressionKind::Concatenation: {
            const auto& concatenation = std::get<Expression::Concatenation>(e.payload);
            each(&concatenation.left());
            each(&concatenation.right());
            break;
        }
        default: break;
    }
}

bool names_parameter(const ElabContext& context, const Expression& expression) {
    if (!context.followed_inputs) return false;
    bool found = false;
    expr_walk(expression, [&](const Expression& node) {
        // The walk cannot be stopped early, so once a name has been found the remaining nodes are
        // merely passed over.
        if (found || node.kind() != ExpressionKind::Name) return;
        found = qasm_name_row(context, std::get<Expression::Name>(node.payload).text).has_value();
    });
    return found;
}

bool calls_subroutine(const ElabContext& context, const Expression& expression) {
    bool found = false;
    expr_walk(expression, [&](const Expression& node) {
        if (const auto* call = std::get_if<Expression::Call>(&node.payload)) {
            found = found || context.subroutines.count(call->name().text) != 0;
        }
    });
    return found;
}

// Resolves the name as the code being elaborated sees it, so that a local variable hiding a
// followed input has no row. Callers take an empty result to mean that the name does not depend on
// any followed input.
std::optional<DerivativeRow> qasm_name_row(const ElabContext& context, std::string_view name) {
    if (!context.followed_inputs) return std::nullopt;
    const SubroutineFrame* gate = nullptr;
    // The innermost gate body decides which scopes are visible; frames above it that are not gate
    // bodies are passed over.
    for (auto frame = context.call_frames.rbegin(); frame != context.call_frames.rend(); ++frame) {
        if (frame->gate_body) {
            gate = &*frame;
            break;
        }
    }
    // Scopes below the gate's own belong to its callers and must not be seen. With five scopes and
    // a scope_base of 3, levels 4 and 3 are searched, then only the global level 0 after the loop.
    const std::size_t floor = gate != nullptr ? gate->scope_base : 0;
    // The index is unsigned, so it is lowered inside the body after the test; a usual countdown
    // would wrap around at zero.
    for (std::size_t level = context.scopes.size(); level > floor;) {
        --level;
        if (context.scopes[level].find(name) == context.scopes[level].end()) continue;
        if (level == 0) break;  // the global scope, below
        // The first scope holding the name settles the matter. Only the gate's base scope holds
        // parameters with rows; a name found in any other scope above the global one is a local
        // and has none.
        if (gate == nullptr || level != gate->scope_base || !gate->parameter_rows) return std::nullopt;
        const auto row = gate->parameter_rows->find(name);
        if (row == gate->parameter_rows->end()) return std::nullopt;
        // An all-zero row counts as no row, so a gate parameter given a constant can still be used
        // where a followed one is refused, for instance as an exponent.
        for (const double entry : row->second) {
            if (entry != 0.0) return row->second;
        }
        return std::nullopt;
    }
    // A followed input counts only if the global scope really declares the name. With three
    // followed inputs, the second one gets [0, 1, 0].
    if (context.scopes.empty() || context.scopes.front().find(name) == context.scopes.front().end()) return std::nullopt;
    const auto& followed = *context.followed_inputs;
    for (std::size_t k = 0; k < followed.size(); ++k) {
        if (followed[k] == name) {
            DerivativeRow unit(followed.size(), 0.0);
            unit[k] = 1.0;
            return unit;
        }
    }
    return std::nullopt;
}

// Entry point for every operand as well as for whole arguments: the rules must recurse through
// here and not through row_of, or the depth limit would not see the nesting. The depth is lowered
// again before the result is looked at, so a failed row leaves it balanced.
QasmResult<DerivativeRow> qasm_derivative_row(ElabContext& context, const Expression& expression) {
    if (context.nesting_depth >= qasm_depth_limit) return qasm_too_deep_here(context, expression.span);
    ++context.nesting_depth;
    auto row = row_of(context, expression);
    --context.nesting_depth;
    return row;
}

// On success with followed inputs, params and rows have equal length and matching order. With none
// followed, rows stays empty as an optional, which differs from a list of empty rows.
QasmResult<GateArguments> qasm_gate_arguments_with_rows(ElabContext& context, std::span<const Expression> arguments) {
    if (!context.followed_inputs) {
        auto params = qasm_gate_arguments(context, arguments);
        if (!params) return std::move(params).take_diagnostic();
        return GateArguments{std::move(*params), std::nullopt};
    }
    // A separate pass over all arguments, so that the refusal comes before the first evaluation.
    // An argument is refused only when it both names a parameter and calls a subroutine; either
    // alone goes through.
    for (const Expression& argument : arguments) {
        if (names_parameter(context, argument) && calls_subroutine(context, argument)) {
            return qasm_error(context, "Q129", argument.span,
                              "a parameter passed through a subroutine into a gate's argument: write the subroutine's "
                              "expression in the argument itself");
        }
    }
    GateArguments out;
    out.rows.emplace();
    // Raised while values and rows are computed, and every return below has to lower it again; a
    // new early exit in the loop must do the same.
    ++context.gate_argument_evaluations;
    for (const Expression& argument : arguments) {
        auto value = qasm_known_gate_parameter(context, argument);
        if (!value) {
            --context.gate_argument_evaluations;
            return std::move(value).take_diagnostic();
        }
        auto row = qasm_derivative_row(context, argument);
        if (!row) {
            --context.gate_argument_evaluations;
            return std::move(row).take_diagnostic();
        }
        out.params.push_back(*value);
        out.rows->push_back(std::move(*row));
    }
    --context.gate_argument_evaluations;
    return out;
}

// Only builds the diagnostic; it does not check that the name is followed, which is left to the
// caller.
Diagnostic followed_name_read_elsewhere(const ElabContext& context, std::string_view name, const Span& span) {
    return qasm_error(context, "Q129", span,
                      qasm_message({"`", name,
                                    "` depends on a parameter and is read here outside a gate's arguments (a classical "
                                    "variable, a condition, an index, a size, a loop's range, a modifier or a "
                                    "subroutine's argument), where a gradient does not follow it"}));
}

}  // namespace vop::qasm
