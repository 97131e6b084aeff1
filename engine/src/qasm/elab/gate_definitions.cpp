/*
 * Records what a program defines, so that calls can look it up by name, and emits nothing. A
 * `gate` or `def` is kept as a pointer to its parsed definition, so the statements must live as
 * long as the context uses those tables; `opaque` and `extern` leave only a name. A gate's body is
 * checked once, when defined, for operands that are not its qubits, by two functions that call
 * each other down through nested statements. The names of gates called in the body are not looked
 * up here.
 */
#include "qasm/elab/gate_definitions.hpp"

#include <string>

#include "qasm/library.hpp"

namespace vop::qasm {

namespace {

// Only the outermost scope is open and no gate body or subroutine is being expanded; either one
// pushes a call frame.
bool at_top_level(const ElabContext& context) { return context.scopes.size() == 1 && context.call_frames.empty(); }

Diagnostic not_at_top_level(const ElabContext& context, const Span& span, std::string_view word) {
    return qasm_error(context, "Q105", span,
                      "declare `" + std::string(word) + "` at the top level, outside `if` blocks, loops and subroutines");
}

// The name an operand's qubits come from: a name, or a name under one index.
std::optional<std::string_view> operand_name(const Expression& operand) {
    // `q` and `q[0]` both give q; `q[0][1]` gives nothing, as the base of its outer index is
    // itself an index. The view points into the expression and lives no longer than it.
    if (const auto* name = std::get_if<Expression::Name>(&operand.payload)) return std::string_view(name->text);
    if (const auto* index = std::get_if<Expression::Index>(&operand.payload)) {
        if (const auto* base = std::get_if<Expression::Name>(&index->base().payload)) return std::string_view(base->text);
    }
    return std::nullopt;
}

QasmStatus check_operands(const ElabContext& context, std::span<const Expression> operands, std::string_view gate,
                          std::span<const Identifier> qubits) {
    for (const Expression& operand : operands) {
        const std::optional<std::string_view> name = operand_name(operand);
        // An operand without a single name to compare is passed over, not refused.
        if (!name) continue;
        // A physical qubit such as `$0` may be used without being one of the gate's arguments.
        bool known = qasm_physical_qubit(*name).has_value();
        for (const Identifier& qubit : qubits) known = known || qubit.text == *name;
        if (!known) {
            return qasm_error(context, "Q102", operand.span,
                              std::string(*name) + " is not a qubit of gate " + std::string(gate));
        }
    }
    return {};
}

// Stops at the first failure, so the error reported is the first in reading order.
QasmStatus check_body(const ElabContext& context, std::span<const Statement> body, std::string_view gate,
                      std::span<const Identifier> qubits) {
    for (const Statement& statement : body) {
        if (auto checked = qasm_check_gate_body_qubits(context, statement, gate, qubits); !checked) return checked;
    }
    return {};
}

}  // namespace

QasmStatus qasm_check_gate_body_qubits(const ElabContext& context, const Statement& statement,
                                       std::string_view gate, std::span<const Identifier> qubits) {
    const auto& p = statement.payload;
    switch (statement.kind()) {
        case StatementKind::GateCall:
            return check_operands(context, std::get<Statement::GateCall>(p).operands, gate, qubits);
        case StatementKind::Barrier:
            return check_operands(context, std::get<Statement::Barrier>(p).operands, gate, qubits);
        case StatementKind::Box: return check_body(context, std::get<Statement::Box>(p).body, gate, qubits);
        case StatementKind::Block: return check_body(context, std::get<Statement::Block>(p).statements, gate, qubits);
        case StatementKind::For: return check_body(context, std::get<Statement::For>(p).body, gate, qubits);
        // All branches are checked and no condition is evaluated, so a wrong operand is reported
        // even in a branch that would not be taken, or in a gate that is never called.
        case StatementKind::If: {
            const auto& branches = std::get<Statement::If>(p);
            for (const IfBranch& branch : branches.branches) {
                if (auto checked = check_body(context, branch.body, gate, qubits); !checked) return checked;
            }
            if (branches.else_body) return check_body(context, *branches.else_body, gate, qubits);
            return {};
        }
        // Statements without qubit operands to check pass here; whether a body may hold them at
        // all is decided when it is walked (Q212).
        default: return {};
    }
}

QasmResult<FlowSignal> qasm_elab_gate_definition(ElabContext& context, const Statement& statement,
                                                 const Statement::GateDefinition& definition) {
    if (!at_top_level(context)) return not_at_top_level(context, statement.span, "gate");
    if (auto checked = check_body(context, definition.body, definition.name.text, definition.qubits); !checked) {
        return std::move(checked).take_diagnostic();
    }
    const std::string& name = definition.name.text;
    // Other standard names may be defined: each call then compares the definition with the
    // built-in gate in gate_expand.cpp.
    if (name == "U" || name == "gphase") {
        return qasm_error(context, "Q106", definition.name.span,
                          "`" + name + "` is a gate the language builds in, not one a program defines");
    }
    if (context.gate_definitions.count(name) != 0 || context.subroutines.count(name) != 0) {
        return qasm_error(context, "Q101", definition.name.span, name + " is declared twice");
    }
    context.gate_definitions.emplace(name, &definition);
    return FlowSignal::Normal;
}

QasmResult<FlowSignal> qasm_elab_opaque(ElabContext& context, const Statement::OpaqueDefinition& opaque) {
    context.opaque_gates.insert(opaque.name.text);
    return FlowSignal::Normal;
}

QasmResult<FlowSignal> qasm_elab_subroutine_definition(ElabContext& context, const Statement& statement,
                                                       const Statement::SubroutineDefinition& definition) {
    if (!at_top_level(context)) return not_at_top_level(context, statement.span, "def");
    const std::string& name = definition.name.text;
    // Stricter than for `gate`: a call without modifiers looks among the subroutines first, so a
    // `def` named h would take over `h q;` while `inv @ h q;` still meant the gate.
    if (context.gate_definitions.count(name) != 0 || context.subroutines.count(name) != 0 ||
        gate_kind_from_name(name).has_value()) {
        return qasm_error(context, "Q101", definition.name.span, name + " is declared twice");
    }
    context.subroutines.emplace(name, &definition);
    return FlowSignal::Normal;
}

QasmResult<FlowSignal> qasm_elab_extern(ElabContext& context, const Statement::ExternDeclaration& declaration) {
    context.extern_names.insert(declaration.name.text);
    return FlowSignal::Normal;
}

}  // namespace vop::qasm
