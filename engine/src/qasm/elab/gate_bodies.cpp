/*
 * Flattens the statements of a gate's body into one list of steps, to which gate calls and
 * barriers append in reading order. Each statement enters through qasm_gate_body_statement, which
 * takes a nesting level, charges for the statement and picks a handler; loops, conditions and
 * blocks come back to it through walk. Conditions and loop counts are settled while reading, so
 * the list holds no control flow. The first diagnostic ends the reading, and the two guard classes
 * then restore the shared nesting counter and the scopes, while steps already appended stay in the
 * list.
 */
#include "qasm/elab/gate_bodies.hpp"

#include "qasm/elab/gate_calls.hpp"
#include "qasm/elab/gate_operands.hpp"
#include "qasm/elab/loop_values.hpp"

namespace vop::qasm {

namespace {

// One level of the shared nesting counter, given back on every way out.
class NestingLevel {
public:
    // Adds a level without testing the limit, so the caller has to compare nesting_depth with
    // qasm_depth_limit first.
    explicit NestingLevel(ElabContext& context) : context_(context) { ++context_.nesting_depth; }
    ~NestingLevel() { --context_.nesting_depth; }
    // A copy would give the same level back twice.
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    ElabContext& context_;
};

// A scope of the body's own, popped on every way out.
class BodyScope {
public:
    // The size is read before the new scope is pushed, so depth_ is that scope's own index.
    explicit BodyScope(ElabContext& context) : context_(context), depth_(context.scopes.size()) {
        context_.scopes.emplace_back();
    }
    ~BodyScope() {
        // Erases from the remembered index to the end, not just the last scope, so scopes left
        // above this one go with it. Nothing may pop below depth_ while the guard lives.
        context_.scopes.erase(context_.scopes.begin() + static_cast<std::ptrdiff_t>(depth_), context_.scopes.end());
    }
    BodyScope(const BodyScope&) = delete;
    BodyScope& operator=(const BodyScope&) = delete;

private:
    ElabContext& context_;
    std::size_t depth_;
};

// A body's steps reach the program, and its bound of 2,000,000 gates, only after the whole body
// is read; holding the steps to that bound here keeps loops and powers in a body from growing
// the list without limit first.
QasmStatus within_gate_bound(const ElabContext& context, const std::vector<BodyStep>& steps, const Span& span) {
    // A list of exactly the limit passes. The test runs after steps are appended, so the list can
    // exceed the bound by one application's steps before it is refused. Barriers count as well,
    // being steps.
    if (steps.size() <= qasm_gate_limit) return {};
    return qasm_error(context, "Q210", span, "more than " + std::to_string(qasm_gate_limit) + " gates");
}

// Opens no scope of its own: body_for and the block case create theirs before calling it.
QasmStatus walk(ElabContext& context, std::span<const Statement> statements, std::vector<BodyStep>& steps,
                std::uint32_t gate_depth) {
    for (const Statement& statement : statements) {
        if (auto done = qasm_gate_body_statement(context, statement, steps, gate_depth); !done) return done;
    }
    return {};
}

Diagnostic not_in_a_body(const ElabContext& context, const Span& span) {
    return qasm_error(context, "Q212", span,
                      "a gate's body holds gate calls, `gphase`, `barrier`, loops and conditions known on reading");
}

QasmStatus body_gate_call(ElabContext& context, const Statement& statement, const Statement::GateCall& call,
                          std::vector<BodyStep>& steps, std::uint32_t gate_depth) {
    // Arguments and operands are prepared once for the whole call; the applications below share
    // the same parameters and differ in their qubits.
    auto prepared = qasm_prepare_gate_call(context, call, statement.span);
    if (!prepared) return std::move(prepared).take_diagnostic();
    for (std::size_t i = 0; i < prepared->applications; ++i) {
        const std::vector<std::uint32_t> qubits = broadcast_qubits(prepared->operands, i);
        // The rows are copied and not moved, because the next application needs them again. They
        // have to be in the context before the expansion starts.
        if (context.followed_inputs) context.call_rows = prepared->rows;
        // The depth goes up by one for the called gate, whereas loops, conditions and blocks pass
        // it on unchanged: it counts calls within calls, not nested statements.
        auto expanded = qasm_elab_gate_call(context, call.modifiers(), call.name.text, prepared->params, qubits,
                                            statement.span, gate_depth + 1);
        if (!expanded) return std::move(expanded).take_diagnostic();
        for (BodyStep& step : *expanded) steps.push_back(std::move(step));
        // Tested after each application, so a call with many of them stops soon after crossing the
        // bound and not at its end.
        if (auto bounded = within_gate_bound(context, steps, statement.span); !bounded) return bounded;
    }
    return {};
}

QasmStatus body_barrier(ElabContext& context, const Statement& statement, const Statement::Barrier& barrier,
                        std::vector<BodyStep>& steps) {
    std::vector<std::uint32_t> qubits;
    if (!barrier.operands.empty()) {
        auto resolved = qasm_resolve_gate_operands(context, barrier.operands);
        if (!resolved) return std::move(resolved).take_diagnostic();
        qubits = std::move(*resolved);
    } else {
        std::size_t scope_index = 0;
        // A barrier without operands covers the qubits of the gate being read. Loops and blocks
        // may have pushed scopes on top, so the last scope is the wrong place to look: the
        // innermost gate frame's scope_base is used, or scope 0 when there is no such frame.
        for (auto frame = context.call_frames.rbegin(); frame != context.call_frames.rend(); ++frame) {
            if (frame->gate_body) {
                scope_index = frame->scope_base;
                break;
            }
        }
        // The bound test guards the access; if the index is past the end, the barrier is recorded
        // with no qubits.
        if (scope_index < context.scopes.size()) qubits = gate_scope_qubits(context.scopes[scope_index]);
    }
    steps.push_back(BodyStep{{}, std::nullopt, BarrierStep{std::move(qubits)}});
    return within_gate_bound(context, steps, statement.span);
}

QasmStatus body_if(ElabContext& context, const Statement::If& statement, std::vector<BodyStep>& steps,
                   std::uint32_t gate_depth) {
    // Conditions are evaluated in order and only up to the first true one. Later conditions and
    // the bodies not chosen are never read, so an error inside them goes unreported.
    for (const IfBranch& branch : statement.branches) {
        if (auto charged = qasm_charge_statement(context, branch.condition.span); !charged) return charged;
        auto value = qasm_eval_known(context, branch.condition);
        if (!value) return std::move(value).take_diagnostic();
        const std::optional<bool> truth = qasm_value_truth(*value);
        // Complex numbers, durations and arrays have no truth value and end here.
        if (!truth) return qasm_error(context, "Q110", branch.condition.span, "a condition is true or false");
        if (*truth) return walk(context, branch.body, steps, gate_depth);
    }
    if (statement.else_body) return walk(context, *statement.else_body, steps, gate_depth);
    return {};
}

// The type a loop's variable takes when the loop declares none: that of its value.
ValueType natural_type(const ClassicalValue& value) {
    ValueType type;
    switch (value.kind()) {
        case ValueKind::Integer: type.kind = ValueTypeKind::Int; break;
        case ValueKind::Float: type.kind = ValueTypeKind::Float; type.width = 64; break;
        case ValueKind::Angle:
            type.kind = ValueTypeKind::Angle;
            type.width = value.as_angle().width;
            break;
        case ValueKind::Bool: type.kind = ValueTypeKind::Bool; break;
        case ValueKind::Complex: type.kind = ValueTypeKind::Complex; type.width = 64; break;
        case ValueKind::Bits:
            type.kind = ValueTypeKind::Bit;
            // The width is the number of bits in the value, so three bits give a width of 3.
            type.width = static_cast<std::uint32_t>(value.as_bits().size());
            break;
        case ValueKind::Duration: type.kind = ValueTypeKind::Duration; break;
        case ValueKind::Array:
            type.kind = ValueTypeKind::Array;
            type.sizes = {value.as_array().size()};
            // Only the first element is examined, and the recursion builds one type per level:
            // [[1, 2], [3, 4]] becomes size 2 of size 2 of Int. An empty array has no element to
            // ask and gets a default ValueType.
            type.element = Owned<ValueType>(value.as_array().empty() ? ValueType{} : natural_type(value.as_array().front()));
            break;
    }
    return type;
}

QasmStatus body_for(ElabContext& context, const Statement& statement, const Statement::For& loop,
                    std::vector<BodyStep>& steps, std::uint32_t gate_depth) {
    // The values are fixed before the first pass, so nothing the body does can change the number
    // of passes.
    auto values = qasm_loop_values(context, *loop.iterable);
    if (!values) return std::move(values).take_diagnostic();
    std::optional<ValueType> declared;
    if (loop.loop_type) {
        // Resolved once, outside the loop, so a type that can't be resolved is reported even when
        // there are no values to run through.
        auto resolved = qasm_resolve_type(context, *loop.loop_type);
        if (!resolved) return std::move(resolved).take_diagnostic();
        declared = std::move(*resolved);
    }
    const std::uint64_t count = loop_value_count(*values);
    for (std::uint64_t k = 0; k < count; ++k) {
        // Charged on every pass, so a long loop uses up its allowance even when its body is empty.
        if (auto charged = qasm_charge_statement(context, statement.span); !charged) return charged;
        // A new scope for each pass drops the loop's variable and any constants the last pass
        // declared, so the same names can be bound again. It must exist before the name check and
        // the binding below.
        BodyScope scope(context);
        ClassicalValue value = loop_value_at(*values, k);
        ValueType type;
        if (declared) {
            auto coerced = qasm_coerce_value(context, std::move(value), *declared, loop.variable.text, loop.variable.span);
            if (!coerced) return std::move(coerced).take_diagnostic();
            value = std::move(*coerced);
            type = *declared;
        } else {
            // The type has to be taken while the value is still intact, as the binding below moves
            // the value away.
            type = natural_type(value);
        }
        if (auto fresh = qasm_check_new_name(context, loop.variable, "loop's variable"); !fresh) return fresh;
        scope_bind(context.scopes, loop.variable.text,
                   Binding::variable(std::move(type), std::move(value), VariableRole::LoopVariable));
        if (auto done = walk(context, loop.body, steps, gate_depth); !done) return done;
    }
    return {};
}

}  // namespace

// Takes the first entry of each qubit binding and skips other bindings and empty lists. The order
// is the one in which the scope iterates.
std::vector<std::uint32_t> gate_scope_qubits(const Scope& scope) {
    std::vector<std::uint32_t> qubits;
    for (const auto& [name, binding] : scope) {
        if (!binding.is_qubits()) continue;
        const RegisterList& list = binding.as_qubits().qubits;
        if (list && !list->empty()) qubits.push_back(list->front());
    }
    return qubits;
}

QasmStatus qasm_gate_body_statement(ElabContext& context, const Statement& statement, std::vector<BodyStep>& steps,
                                    std::uint32_t gate_depth) {
    if (context.nesting_depth >= qasm_depth_limit) return qasm_too_deep_here(context, statement.span);
    // Held until this function returns, so bodies nested inside the statement count on top of it,
    // in the same counter that qasm_eval_expr uses.
    NestingLevel level(context);
    if (auto charged = qasm_charge_statement(context, statement.span); !charged) return charged;

    const auto& p = statement.payload;
    switch (statement.kind()) {
        case StatementKind::Pragma: {
            if (context.nesting_depth >= qasm_depth_limit) return qasm_too_deep_here(context, statement.span);
            NestingLevel deeper(context);
            auto done = qasm_elab_statement(context, statement);
            if (!done) return std::move(done).take_diagnostic();
            return {};
        }
        case StatementKind::ClassicalDeclaration: {
            // Only constants may be declared in a body. They add no step, but later statements can
            // use them for as long as their scope lasts.
            if (std::get<Statement::ClassicalDeclaration>(p).qualifier != Qualifier::Const) {
                return not_in_a_body(context, statement.span);
            }
            auto done = qasm_elab_guarded(context, statement);
            if (!done) return std::move(done).take_diagnostic();
            return {};
        }
        case StatementKind::GateCall:
            return body_gate_call(context, statement, std::get<Statement::GateCall>(p), steps, gate_depth);
        case StatementKind::Barrier: return body_barrier(context, statement, std::get<Statement::Barrier>(p), steps);
        case StatementKind::If: return body_if(context, std::get<Statement::If>(p), steps, gate_depth);
        case StatementKind::For: return body_for(context, statement, std::get<Statement::For>(p), steps, gate_depth);
        case StatementKind::Block: {
            // Lives until the walk has returned, so names declared in the block end with it.
            BodyScope scope(context);
            return walk(context, std::get<Statement::Block>(p).statements, steps, gate_depth);
        }
        default: return not_in_a_body(context, statement.span);
    }
}

}  // namespace vop::qasm
