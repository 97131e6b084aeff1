// The walker's `switch` arm. A value known on reading picks one case then; bits written by a
// measurement become one test per case: a forward jump over the case's body when its values
// all differ from the bits, the body, and a jump to the end of the `switch`.
#include <string>

#include "qasm/elab/arms.hpp"
#include "qasm/elab/conditions.hpp"
#include "qasm/elab/message.hpp"

namespace vop::qasm {

namespace {

// The statements of one case in a scope of its own; whether they ran to their end.
QasmResult<bool> walk_case(ElabContext& context, std::span<const Statement> body) {
    // Any signal other than Normal counts as not reaching the end, so the caller then keeps no
    // scopes for this path.
    auto outcome = qasm_elab_scoped_block(context, body);
    if (!outcome) return std::move(outcome).take_diagnostic();
    return *outcome == FlowSignal::Normal;
}

// The paths that reach the end of the `switch`, each held until the merge.
struct SwitchPaths {
    ElabContext& context;
    std::vector<std::uint64_t> end_jumps;
    std::vector<HeldScopes> states;
    // Covers the early error returns, where some paths are still held. The successful route
    // releases them itself and empties the list first, so no path is released twice.
    ~SwitchPaths() {
        for (HeldScopes& held : states) qasm_release_scopes(context, held);
    }
};

// Records the scopes as they stand now as one way of arriving at the end of the `switch`. Call it
// right after the body has run through, before the scopes are reset for the next case.
QasmStatus hold_path(ElabContext& context, SwitchPaths& paths, const Span& span) {
    auto held = qasm_hold_scopes(context, span);
    if (!held) return std::move(held).take_diagnostic();
    paths.states.push_back(std::move(*held));
    return {};
}

// Lays out each case as test, body, closing jump. If a body takes steps 10 to 12, its closing jump
// is step 13 and the failed test is patched to 14, where the next case's test or the default
// begins. The closing jumps stay without a target until the caller knows where the `switch` ends.
QasmStatus switch_measured(ElabContext& context, const std::vector<std::uint32_t>& bits,
                           const Statement::Switch& statement, const ScopeStack& before, SwitchPaths& paths) {
    for (const SwitchCase& written : statement.cases) {
        const Span span{written.line, written.column, written.start, written.end};
        std::optional<Condition> condition;
        for (const Expression& label : written.values) {
            auto number = qasm_eval_int(context, label);
            if (!number) return std::move(number).take_diagnostic();
            auto compared = qasm_compare_bits(context, bits, "==", *number, label.span);
            if (!compared) return std::move(compared).take_diagnostic();
            // The labels of one case are alternatives, so `case 1, 2` gives a single condition
            // that holds when either comparison does.
            condition = condition ? condition_or_push(std::move(*condition), std::move(*compared)) : std::move(*compared);
        }
        // A case without labels matches nothing, but its body is still walked, behind a test that
        // is false.
        if (!condition) condition = Condition::known(false);
        std::vector<std::uint64_t> skip;
        qasm_jump_if_false(context, *condition, skip);
        // Only one case runs, so each body starts from the scopes before the `switch`; otherwise
        // it would see assignments made by the body above it.
        context.scopes = before;
        auto ran_through = walk_case(context, written.body);
        if (!ran_through) return std::move(ran_through).take_diagnostic();
        if (*ran_through) {
            if (auto held = hold_path(context, paths, span); !held) return held;
        }
        // Taken before the push, so the number is that of the jump itself.
        paths.end_jumps.push_back(context.steps.size());
        context.steps.push_back(Step{Step::Goto{}});
        qasm_patch_jumps(context.steps, skip, context.steps.size());
    }
    // The default is reached when every test failed, so no case's assignments may show here.
    context.scopes = before;
    if (statement.default_body) {
        auto ran_through = walk_case(context, *statement.default_body);
        if (!ran_through) return std::move(ran_through).take_diagnostic();
        // The default comes last and runs straight on to the end, so it needs no closing jump.
        if (*ran_through) return hold_path(context, paths, statement.subject.span);
        return {};
    }
    // Without a default, matching no case is a path of its own, which arrives with the scopes
    // unchanged and must take part in the merge.
    return hold_path(context, paths, statement.subject.span);
}

ArmResult switch_on_measured_bits(ElabContext& context, const Statement::Switch& statement,
                                  const std::vector<std::uint32_t>& bits) {
    context.dynamic = true;
    // The held scopes are read by reference for every case, so they are released only after all
    // cases have been walked.
    auto before = qasm_hold_scopes(context, statement.subject.span);
    if (!before) return std::move(before).take_diagnostic();
    SwitchPaths paths{context, {}, {}};
    ++context.measured_condition_depth;
    QasmStatus lowered = switch_measured(context, bits, statement, before->scopes, paths);
    // Lowered before the outcome is looked at, so the count is also restored when a case fails.
    --context.measured_condition_depth;
    if (!lowered) {
        qasm_release_scopes(context, *before);
        return std::move(lowered).take_diagnostic();
    }
    qasm_patch_jumps(context.steps, paths.end_jumps, context.steps.size());
    ScopeStack start = qasm_release_scopes(context, *before);
    // Possible only with a default, when neither it nor any case ran to its end. There is nothing
    // to merge, so the starting scopes are put back.
    if (paths.states.empty()) {
        context.scopes = std::move(start);
        return FlowSignal::Normal;
    }
    std::vector<ScopeStack> states;
    states.reserve(paths.states.size());
    for (HeldScopes& held : paths.states) states.push_back(qasm_release_scopes(context, held));
    // The states were released in the loop above; emptying the list keeps the destructor from
    // releasing them again.
    paths.states.clear();
    const std::size_t depth = start.size();
    context.scopes = qasm_merge_scope_states(std::move(states), depth);
    return FlowSignal::Normal;
}

}  // namespace

ArmResult qasm_elab_switch(ElabContext& context, const Statement::Switch& statement) {
    auto evaluated = qasm_eval_expr(context, statement.subject);
    if (!evaluated) return std::move(evaluated).take_diagnostic();
    // Bits that no measurement writes turn into a value here, so the register arm below is left
    // with measured ones.
    ExprResult subject = qasm_result_value(context, std::move(*evaluated));
    switch (subject.kind()) {
    case ExprResultKind::Value: {
        const std::optional<Int128> number = qasm_value_as_integer(subject.as_value());
        if (!number) return qasm_error(context, "Q110", statement.subject.span, "a `switch` reads an integer");
        // Labels are evaluated in order and only up to the first match. With subject 2 and cases
        // `1` and `2, 3`, the label 3 is never evaluated, and a later case repeating 2 is never
        // reached.
        for (const SwitchCase& written : statement.cases) {
            for (const Expression& label : written.values) {
                auto value = qasm_eval_int(context, label);
                if (!value) return std::move(value).take_diagnostic();
                if (*value == *number) return qasm_elab_scoped_block(context, written.body);
            }
        }
        if (statement.default_body) return qasm_elab_scoped_block(context, *statement.default_body);
        return FlowSignal::Normal;
    }
    case ExprResultKind::BitRegister:
        return switch_on_measured_bits(context, statement, *subject.as_bit_register().entries);
    case ExprResultKind::QubitRegister:
        return qasm_error(context, "Q110", statement.subject.span,
                          qasm_message({"`", subject.as_qubit_register().name, "` is qubits; a `switch` reads an integer"}));
    case ExprResultKind::NotKnown:
        return qasm_error(context, "Q116", statement.subject.span, subject.as_not_known().reason);
    }
    return FlowSignal::Normal;
}

}  // namespace vop::qasm
