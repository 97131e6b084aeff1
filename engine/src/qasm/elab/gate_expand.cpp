/*
 * Expands one use of a gate name into body steps on given qubits, taken from `gphase`, the
 * program's definition, the standard gates or the extra library gates. When a definition bears a
 * standard name, both are expanded and compared as matrices, and the verdict is cached in the
 * context. A definition's body is walked in a scope and call frame of its own, which are removed
 * again before returning, on failure too. Calls inside a body go one level deeper, and the depth
 * limit ends definitions that never stop nesting.
 */
#include "qasm/elab/gate_expand.hpp"

#include <algorithm>
#include <string>

#include "core/bits.hpp"
#include "qasm/elab/gate_bodies.hpp"
#include "qasm/elab/gate_standard.hpp"

namespace vop::qasm {

namespace {

// The type every gate parameter is bound with, as the arguments arrive as doubles.
ValueType float64_type() {
    ValueType type;
    type.kind = ValueTypeKind::Float;
    type.width = 64;
    return type;
}

// Whether a definition under a standard name is the built-in gate, decided once per name and
// bit-identical parameters. A definition whose counts differ from the name's is never the same.
struct OwnGateDecision {
    // Only this verdict is cached; the steps are not, since they name the qubits of one particular
    // call.
    bool same = false;
    std::optional<std::vector<BodyStep>> definition_steps;  // when the comparison expanded them
};

QasmResult<OwnGateDecision> decide_own_gate(ElabContext& context, const GateDefinition& definition,
                                            std::string_view name, GateName standard, std::span<const double> params,
                                            std::span<const std::uint32_t> targets, const Span& span,
                                            std::uint32_t depth) {
    OwnGateKey key{std::string(name), {}};
    key.second.reserve(params.size());
    // Bit patterns make the key exact: 0.0 and -0.0 are two entries, and a NaN matches itself,
    // which it would not under `==`. The qubits are left out because the verdict does not depend
    // on where the gate acts.
    for (const double p : params) key.second.push_back(double_bits(p));
    if (const auto found = context.own_gate_checks.find(key); found != context.own_gate_checks.end()) {
        return OwnGateDecision{found->second, std::nullopt};
    }
    bool comparable = definition.parameters.size() == standard.params &&
                      definition.qubits.size() == gate_arity(standard.kind);
    // A parameter that is not finite gives no matrix to compare, so the verdict stays false and
    // the definition is used.
    for (const double p : params) comparable = comparable && gate_parameter_finite(p);
    OwnGateDecision decision;
    if (comparable) {
        // An error in either expansion returns before anything is cached. A call with the wrong
        // number of arguments or qubits is refused here as well.
        auto own = qasm_inline_gate_body(context, definition, name, params, targets, span, depth);
        if (!own) return std::move(own).take_diagnostic();
        auto builtin = standard_gate_steps(context, name, standard, params, targets, span);
        if (!builtin) return std::move(builtin).take_diagnostic();
        const auto own_unitary = body_unitary(*own, targets);
        const auto builtin_unitary = body_unitary(*builtin, targets);
        // If either side has no matrix, the verdict stays false and the definition runs as
        // written.
        if (own_unitary && builtin_unitary) {
            // Global phase counts, because it shows under a control: rz(θ) and p(θ) differ only by
            // a phase, yet their controlled forms are different gates. OpenQASM 2 programs are
            // compared up to a constant factor, and CX may also match its reference matrix.
            decision.same = unitaries_equal(*own_unitary, *builtin_unitary) ||
                            (context.openqasm_version == QasmVersion::Two &&
                             unitaries_proportional(*own_unitary, *builtin_unitary)) ||
                            (name == "CX" && unitaries_equal(*own_unitary, cx_reference_unitary()));
        }
        // Moved only after the matrices are built from it; the caller can then use these steps
        // without expanding the body a second time.
        decision.definition_steps = std::move(*own);
    }
    context.own_gate_checks.emplace(std::move(key), decision.same);
    return decision;
}

}  // namespace

QasmResult<std::vector<BodyStep>> qasm_inline_gate_definition(ElabContext& context, std::string_view name,
                                                              std::span<const double> params,
                                                              std::span<const std::uint32_t> targets,
                                                              const Span& span, std::uint32_t depth) {
    // A call in the program starts at depth 0. A gate that calls itself goes one deeper each time
    // and is stopped here instead of recursing without end.
    if (depth > qasm_definition_depth_limit) {
        return qasm_error(context, "Q209", span,
                          "gate definitions nest deeper than " + std::to_string(qasm_definition_depth_limit));
    }
    if (name == "gphase") {
        // Handled before the tables are consulted, as a program cannot define this name (Q106).
        if (params.size() != 1) return qasm_error(context, "Q104", span, "gphase takes 1 parameter");
        if (!gate_parameter_finite(params[0])) return gphase_not_finite_diagnostic(context, span);
        // As written, as a one-angle gate's angle is: a power reduces it (exactly for a whole
        // one), and the step is reduced when it is written.
        return std::vector<BodyStep>{BodyStep{{}, std::nullopt, GlobalPhase{params[0]}}};
    }
    const auto found = context.gate_definitions.find(std::string(name));
    const GateDefinition* definition = found == context.gate_definitions.end() ? nullptr : found->second;
    const std::optional<GateName> standard = gate_kind_from_name(name);
    if (!standard) {
        if (definition != nullptr) return qasm_inline_gate_body(context, *definition, name, params, targets, span, depth);
        return extra_gate_steps(context, name, params, targets, span);
    }
    if (definition == nullptr) return standard_gate_steps(context, name, *standard, params, targets, span);

    auto decision = decide_own_gate(context, *definition, name, *standard, params, targets, span, depth);
    if (!decision) return std::move(decision).take_diagnostic();
    // The built-in form replaces an equal definition, so the program gets the standard gate and
    // not the steps of the body.
    if (decision->same) return standard_gate_steps(context, name, *standard, params, targets, span);
    const std::string written(name);
    // The insertion succeeds only the first time, so the warning comes once per name, however many
    // calls or parameter values follow.
    if (context.own_gate_warned.insert(written).second) {
        qasm_warn(context, "Q213", span,
                  "`" + written +
                      "` is the program's own gate: its definition is not the gate the reader has built in under that "
                      "name, global phase included, so the definition is what runs");
    }
    // The steps are at hand only if this call made the comparison; after a cached verdict, or when
    // the counts differ, the body is expanded below.
    if (decision->definition_steps) return std::move(*decision->definition_steps);
    return qasm_inline_gate_body(context, *definition, name, params, targets, span, depth);
}

QasmResult<std::vector<BodyStep>> qasm_inline_gate_body(ElabContext& context, const GateDefinition& definition,
                                                        std::string_view name, std::span<const double> params,
                                                        std::span<const std::uint32_t> targets, const Span& span,
                                                        std::uint32_t depth) {
    // Must come first: the loops below index the definition's names by the call's counts.
    if (params.size() != definition.parameters.size() || targets.size() != definition.qubits.size()) {
        return gate_arity_diagnostic(context, name, definition.parameters.size(), definition.qubits.size(), span);
    }
    Scope scope;
    for (std::size_t i = 0; i < params.size(); ++i) {
        scope.insert_or_assign(definition.parameters[i].text,
                               Binding::variable(float64_type(), ClassicalValue::real(params[i]), VariableRole::Constant));
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Each qubit argument is a register of exactly one qubit.
        scope.insert_or_assign(definition.qubits[i].text, Binding::qubits(make_register_list({targets[i]})));
    }
    // Both sizes are taken before anything is pushed and are the marks to cut back to; the base is
    // also the index of the body's own scope, 1 when only the global scope is open.
    const std::size_t base = context.scopes.size();
    const std::size_t frames = context.call_frames.size();
    SubroutineFrame frame;
    frame.gate_body = true;
    frame.scope_base = base;
    frame.measured_depth_at_entry = context.measured_condition_depth;
    frame.step_count_at_entry = context.steps.size();
    frame.local_bit_count_at_entry = context.local_bit_count;
    if (context.followed_inputs && context.call_rows) {
        frame.parameter_rows.emplace();
        // Pairs only as many as both lists have; a parameter beyond the rows gets none.
        const std::size_t paired = std::min(params.size(), context.call_rows->size());
        for (std::size_t i = 0; i < paired; ++i) {
            frame.parameter_rows->insert_or_assign(definition.parameters[i].text, (*context.call_rows)[i]);
        }
    }
    // From here to the cut below nothing returns, so both stacks are restored on every path.
    context.call_frames.push_back(std::move(frame));
    context.scopes.push_back(std::move(scope));

    std::vector<BodyStep> steps;
    QasmStatus walked;
    for (const Statement& statement : definition.body) {
        walked = qasm_gate_body_statement(context, statement, steps, depth);
        // Leaves the loop and not the function, so the cleanup still runs; the steps gathered so
        // far are dropped with the error.
        if (!walked) break;
    }
    // The body's own arms restore what they push; cutting back to the entry sizes keeps the
    // stacks balanced whatever happened.
    context.scopes.erase(context.scopes.begin() + static_cast<std::ptrdiff_t>(base), context.scopes.end());
    context.call_frames.erase(context.call_frames.begin() + static_cast<std::ptrdiff_t>(frames),
                              context.call_frames.end());
    if (!walked) return std::move(walked).take_diagnostic();
    return steps;
}

}  // namespace vop::qasm
