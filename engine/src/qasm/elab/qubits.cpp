// The walker's arms for qubit declarations, `let` aliases, `measure`, `reset` and `barrier`.
#include <string>

#include "qasm/elab/arms.hpp"
#include "qasm/elab/gate_operands.hpp"
#include "qasm/elab/size_rules.hpp"

namespace vop::qasm {

// Carries out the statements that name or act on whole qubits, each arm returning
// `FlowSignal::Normal` or the first diagnostic met. Declarations and `let` bind a name in the
// innermost scope to a list of qubit or bit numbers; `measure`, `reset` and `barrier` resolve
// their operands to such numbers and record the effect in the shared context. A declaration runs
// its checks before it raises the qubit count or binds the name, so a refused one does neither.
ArmResult qasm_elab_qubit_declaration(ElabContext& context, const Statement& statement,
                                      const Statement::QubitDeclaration& declaration) {
    if (context.scopes.size() != 1 || !context.call_frames.empty()) {
        return qasm_error(context, "Q105", statement.span,
                          "declare `qubit` at the top level, outside `if` blocks, loops and subroutines");
    }
    if (context.physical_qubits) {
        return qasm_error(context, "Q124", statement.span,
                          "a program that names physical qubits (`$0`) declares none of its own");
    }
    std::uint32_t size = 1;
    if (declaration.size) {
        auto evaluated = qasm_eval_size_or_index(context, *declaration.size);
        if (!evaluated) return std::move(evaluated).take_diagnostic();
        size = *evaluated;
    }
    const Identifier& name = declaration.name;
    if (scope_lookup(context, name.text) != nullptr) {
        return qasm_error(context, "Q101", name.span, name.text + " is declared twice");
    }
    // Added in 64 bits so that a huge size cannot wrap past the limit test: 1 + 4294967295 would
    // be 0 in 32 bits.
    const std::uint64_t total = std::uint64_t{context.qubit_count} + size;
    if (total > qasm_qubit_limit) {
        return qasm_error(context, "Q111", statement.span, qasm_qubit_count_message(total));
    }
    // Must be read before the count is raised. With 3 qubits present and a size of 2, the new
    // register gets qubits 3 and 4 and the count becomes 5.
    const std::uint32_t first = context.qubit_count;
    qasm_set_qubit_count(context, static_cast<std::uint32_t>(total));
    std::vector<std::uint32_t> qubits(size);
    for (std::uint32_t k = 0; k < size; ++k) qubits[k] = first + k;
    scope_bind(context.scopes, name.text, Binding::qubits(make_register_list(std::move(qubits))));
    return FlowSignal::Normal;
}

ArmResult qasm_elab_alias(ElabContext& context, const Statement::Alias& alias) {
    const Identifier& name = alias.name;
    const bool bound_here = context.scopes.back().count(name.text) != 0;
    if (!bound_here) {
        const Binding* outer = scope_lookup(context, name.text);
        // Only outer names of qubits or bits are refused; an outer name of another kind may be
        // hidden by the alias. A name already bound in this same scope is left to the later test.
        if (outer != nullptr && (outer->is_qubits() || outer->is_bits())) {
            return qasm_error(context, "Q101", name.span,
                              "`" + name.text +
                                  "` already names qubits or bits outside this block: a `let` here makes a new name "
                                  "for this block alone, so give it another");
        }
    }
    auto result = alias.value->kind() == ExpressionKind::Concatenation ? qasm_eval_concat(context, *alias.value)
                                                                      : qasm_eval_expr(context, *alias.value);
    if (!result) return std::move(result).take_diagnostic();
    // Comes after the evaluation, so an error in the aliased expression is reported ahead of the
    // double declaration.
    if (context.scopes.back().count(name.text) != 0) {
        return qasm_error(context, "Q101", name.span, name.text + " is declared twice");
    }
    if (qasm_is_reserved_name(name.text)) {
        return qasm_error(context, "Q106", name.span,
                          "`" + name.text + "` is a word of the language; give the alias another name");
    }
    switch (result->kind()) {
    case ExprResultKind::QubitRegister:
        // The alias is bound to the entries of the register it names; no qubits are added and the
        // count stays as it is.
        scope_bind(context.scopes, name.text, Binding::qubits(result->as_qubit_register().entries));
        return FlowSignal::Normal;
    case ExprResultKind::BitRegister:
        scope_bind(context.scopes, name.text, Binding::bits(result->as_bit_register().entries));
        return FlowSignal::Normal;
    default: return qasm_error(context, "Q110", alias.value->span, "`let` names qubits or bits");
    }
}

ArmResult qasm_elab_measure(ElabContext& context, const Statement& statement, const Statement::Measure& measure) {
    auto qubits = qasm_resolve_operand(context, measure.operand);
    if (!qubits) return std::move(qubits).take_diagnostic();
    if (!measure.target) {
        if (context.bits_declared) {
            return qasm_error(context, "Q320", statement.span,
                              "`measure` without a target bit while bit registers are declared");
        }
        // With no bits declared, the qubit numbers double as bit numbers: measuring qubit 2 writes
        // bit 2. Declared bits would clash with that numbering, which is why they are ruled out
        // first.
        auto done = qasm_measure_into_bits(context, *qubits, *qubits, statement.span);
        if (!done) return std::move(done).take_diagnostic();
        return FlowSignal::Normal;
    }
    // The operand is resolved before the target, so when both are wrong the operand's error is the
    // one reported.
    auto bits = qasm_resolve_bit_target(context, *measure.target);
    if (!bits) return std::move(bits).take_diagnostic();
    auto done = qasm_measure_into_bits(context, *qubits, **bits, statement.span);
    if (!done) return std::move(done).take_diagnostic();
    return FlowSignal::Normal;
}

ArmResult qasm_elab_reset(ElabContext& context, const Statement::Reset& reset) {
    auto qubits = qasm_resolve_operand(context, reset.operand);
    if (!qubits) return std::move(qubits).take_diagnostic();
    qasm_reset_qubits(context, *qubits);
    return FlowSignal::Normal;
}

ArmResult qasm_elab_barrier(ElabContext& context, const Statement::Barrier& barrier) {
    auto qubits = qasm_resolve_gate_operands(context, barrier.operands);
    if (!qubits) return std::move(qubits).take_diagnostic();
    // The current op count fixes where the barrier stands: after 5 ops its place is 5, ahead of
    // the op with index 5. It adds no op itself and carries no duration.
    context.timing.push_back(TimingEntry{TimingKind::Barrier, std::move(*qubits), std::nullopt, qasm_op_count(context)});
    return FlowSignal::Normal;
}

}  // namespace vop::qasm
