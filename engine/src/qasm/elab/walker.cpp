// The statement walker: the work common to every statement (budget, line, annotations), the
// dispatch to the arms, the depth guard, statement lists, and the flow statements that end
// a block (`break`, `continue`, `return`, `end`).
#include <string>

#include "qasm/elab/arms.hpp"
#include "qasm/elab/context.hpp"
#include "qasm/elab/gate_calls.hpp"
#include "qasm/elab/gate_operands.hpp"

namespace vop::qasm {

namespace {

constexpr std::string_view max_iterations_keyword = "vop.max_iterations";

void warn_annotations(ElabContext& context, const Statement& statement) {
    for (const StatementAnnotation& annotation : statement.annotations) {
        // The iteration annotation is exempt only on a `while`; on any other statement it is
        // reported like the rest. The warning does not stop the statement from being elaborated.
        if (statement.kind() == StatementKind::While && annotation.name == max_iterations_keyword) continue;
        qasm_warn(context, "Q013", annotation_span(annotation),
                  "the annotation `@" + annotation.name + "` is kept, not applied");
    }
}

// `break` and `continue`: the innermost loop of the body being read, and a jump out of it
// when the statement stands under a condition on measured bits inside the loop.
ArmResult elab_loop_exit(ElabContext& context, const Statement& statement, bool is_break) {
    const std::string_view keyword = is_break ? "break" : "continue";
    // The innermost loop must have been entered in the current call. A subroutine called from a
    // loop entered with no frames sees 0 against 1, so its `break` cannot leave the caller's loop.
    if (context.loop_stack.empty() || context.loop_stack.back().frame_count_at_entry != context.call_frames.size()) {
        return qasm_error(context, "Q314", statement.span, std::string("`").append(keyword) + "` outside a loop");
    }
    // Depths are compared relative to the loop. If the whole loop stands under a measured
    // condition, both depths are 1 and the plain signal is enough; a jump is needed only when the
    // condition was opened inside the loop, because the choice is then made at run time.
    if (context.measured_condition_depth > context.loop_stack.back().measured_depth_at_entry) {
        auto held = qasm_hold_scopes(context, statement.span);
        if (!held) return std::move(held).take_diagnostic();
        LoopFrame& frame = context.loop_stack.back();
        // The index is read before the push so that it names the new Goto, whose target is not set
        // here. Jump and held scopes are appended together, so entry i of one list belongs to
        // entry i of the other.
        const std::uint64_t index = context.steps.size();
        context.steps.push_back(Step{Step::Goto{}});
        (is_break ? frame.break_jumps : frame.continue_jumps).push_back(index);
        (is_break ? frame.break_states : frame.continue_states).push_back(std::move(*held));
    }
    // The signal is returned even when a jump was recorded, because statements after this one in
    // the same list cannot run either way.
    return is_break ? FlowSignal::Break : FlowSignal::Continue;
}

// Three forms are handled: a measurement goes straight into bits, another expression is evaluated
// to a value or a bit register, and a bare `return` only ends the call. The result is left on the
// call frame, and the end of the function decides between a jump and a plain return.
ArmResult elab_return(ElabContext& context, const Statement& statement, const Statement::Return& ret) {
    if (context.call_frames.empty()) {
        return qasm_error(context, "Q314", statement.span, "`return` outside a subroutine");
    }
    // Measured against the depth at the call, so a subroutine called under a measured condition
    // can still return a value from its own top level.
    const bool under_measured = context.measured_condition_depth > context.call_frames.back().measured_depth_at_entry;
    if (ret.value && ret.value->kind() == ExpressionKind::Measure) {
        const auto& measured = std::get<Expression::Measure>(ret.value->payload);
        auto qubits = qasm_resolve_operand(context, *measured.operand);
        if (!qubits) return std::move(qubits).take_diagnostic();
        SubroutineFrame& frame = context.call_frames.back();
        // Without a destination, a register as wide as the operand is made and kept on the frame,
        // so a later `return measure` in the same call writes to the same bits.
        if (!frame.destination) frame.destination = qasm_local_bits(context, static_cast<std::uint32_t>(qubits->size()));
        const RegisterList bits = *frame.destination;
        if (auto done = qasm_measure_into_bits(context, *qubits, *bits, statement.span); !done) {
            return std::move(done).take_diagnostic();
        }
        // The frame is looked up again after the measurement, so nothing depends on the earlier
        // reference outlasting that call.
        context.call_frames.back().returned_bits = RegisterRef{bits, std::string()};
    } else if (ret.value) {
        auto result = qasm_eval_expr(context, *ret.value);
        if (!result) return std::move(result).take_diagnostic();
        // Taken only after the expression has been evaluated, since a call inside it may work on
        // `call_frames`.
        SubroutineFrame& frame = context.call_frames.back();
        switch (result->kind()) {
        case ExprResultKind::Value: {
            // A classical value is fixed during elaboration, so it cannot depend on a run-time
            // outcome. Bit registers are not refused here, because their contents are read at run
            // time.
            if (under_measured) {
                return qasm_error(context, "Q315", statement.span,
                                  "a `return` with a value under a condition on measured bits: the value would be "
                                  "known only at run time");
            }
            ClassicalValue value = std::move(result->as_value());
            if (frame.return_type) {
                // The type is copied out and the frame fetched again below, so the conversion does
                // not lean on a reference into `call_frames`.
                const ValueType type = *frame.return_type;
                auto converted = qasm_coerce_value(context, std::move(value), type, "the returned value", ret.value->span);
                if (!converted) return std::move(converted).take_diagnostic();
                value = std::move(*converted);
            }
            context.call_frames.back().return_value = std::move(value);
            break;
        }
        // A register is passed on as it stands, without going through qasm_coerce_value.
        case ExprResultKind::BitRegister: frame.returned_bits = result->as_bit_register(); break;
        case ExprResultKind::QubitRegister:
            return qasm_error(context, "Q110", ret.value->span,
                              "`" + result->as_qubit_register().name + "` is qubits; a subroutine returns a value");
        case ExprResultKind::NotKnown:
            return qasm_error(context, "Q315", ret.value->span, result->as_not_known().reason);
        }
    }
    // Under a measured condition the return becomes a Goto with its scopes held beside it, and the
    // path where the condition fails goes on. Otherwise `plain_return` records that the call
    // returns here unconditionally.
    if (under_measured) {
        auto held = qasm_hold_scopes(context, statement.span);
        if (!held) return std::move(held).take_diagnostic();
        SubroutineFrame& frame = context.call_frames.back();
        frame.return_jumps.push_back(context.steps.size());
        context.steps.push_back(Step{Step::Goto{}});
        frame.scope_states.push_back(std::move(*held));
    } else {
        context.call_frames.back().plain_return = true;
    }
    return FlowSignal::Return;
}

ArmResult elab_end(ElabContext& context) {
    // Compared with zero, not with a loop's or call's entry depth: `end` stops the whole program,
    // so any enclosing measured condition makes it a run-time jump. No scopes are held, unlike for
    // `break` and `return`.
    if (context.measured_condition_depth > 0) {
        context.pending_end_jumps.push_back(context.steps.size());
        context.steps.push_back(Step{Step::Goto{}});
    }
    return FlowSignal::End;
}

// Each `std::get` must name the alternative that belongs to the kind in its case; a mismatch
// throws `std::bad_variant_access`. A new statement kind needs a case here, or it falls to the end
// and is passed over as Normal.
ArmResult dispatch(ElabContext& context, const Statement& statement) {
    const auto& p = statement.payload;
    switch (statement.kind()) {
    case StatementKind::Header: return qasm_elab_version(context, statement, std::get<Statement::Header>(p));
    case StatementKind::Include: return qasm_elab_include(context, statement, std::get<Statement::Include>(p));
    case StatementKind::Calibration:
        return qasm_elab_calibration(context, statement, std::get<Statement::Calibration>(p));
    case StatementKind::Pragma: return qasm_elab_pragma(context, statement, std::get<Statement::Pragma>(p));
    case StatementKind::QubitDeclaration:
        return qasm_elab_qubit_declaration(context, statement, std::get<Statement::QubitDeclaration>(p));
    case StatementKind::ClassicalDeclaration:
        return qasm_elab_classical_declaration(context, statement, std::get<Statement::ClassicalDeclaration>(p));
    case StatementKind::Alias: return qasm_elab_alias(context, std::get<Statement::Alias>(p));
    // These kinds share one arm, which receives the whole statement and tells them apart itself.
    case StatementKind::GateDefinition:
    case StatementKind::OpaqueDefinition:
    case StatementKind::SubroutineDefinition:
    case StatementKind::ExternDeclaration:
    case StatementKind::GateCall: return qasm_elab_gate_statement(context, statement);
    case StatementKind::Measure: return qasm_elab_measure(context, statement, std::get<Statement::Measure>(p));
    case StatementKind::Reset: return qasm_elab_reset(context, std::get<Statement::Reset>(p));
    case StatementKind::Barrier: return qasm_elab_barrier(context, std::get<Statement::Barrier>(p));
    case StatementKind::Delay: return qasm_elab_delay(context, std::get<Statement::Delay>(p));
    case StatementKind::Box: return qasm_elab_box(context, std::get<Statement::Box>(p));
    case StatementKind::Assignment:
        return qasm_elab_assignment(context, statement, std::get<Statement::Assignment>(p));
    case StatementKind::Call: return qasm_elab_call_statement(context, statement, std::get<Statement::Call>(p));
    case StatementKind::If: return qasm_elab_if(context, std::get<Statement::If>(p));
    case StatementKind::For: return qasm_elab_for(context, statement, std::get<Statement::For>(p));
    case StatementKind::While: return qasm_elab_while(context, statement, std::get<Statement::While>(p));
    case StatementKind::Switch: return qasm_elab_switch(context, std::get<Statement::Switch>(p));
    case StatementKind::Break: return elab_loop_exit(context, statement, true);
    case StatementKind::Continue: return elab_loop_exit(context, statement, false);
    case StatementKind::Return: return elab_return(context, statement, std::get<Statement::Return>(p));
    case StatementKind::End: return elab_end(context);
    case StatementKind::Block:
        return qasm_elab_scoped_block(context, std::get<Statement::Block>(p).statements);
    }
    return FlowSignal::Normal;
}

}  // namespace

// Kept apart from the guard so that other code that counts nesting can report the same limit in
// the same words.
Diagnostic qasm_too_deep_here(const ElabContext& context, const Span& span) {
    return qasm_error(context, "Q006", span,
                      "the program nests deeper than " + std::to_string(qasm_depth_limit) +
                          " levels in all through the gates and subroutines it calls (statements, expressions and "
                          "calls together); call fewer levels deep, or nest less in each");
}

QasmResult<FlowSignal> qasm_elab_statement(ElabContext& context, const Statement& statement) {
    // The budget is charged before anything else, so a statement over the limit emits no steps and
    // no annotation warnings. A statement in a loop body is charged each time it is elaborated
    // through here.
    if (auto charged = qasm_charge_statement(context, statement.span); !charged) {
        return std::move(charged).take_diagnostic();
    }
    // Inside a gate body the line stays at the one set before the gate was entered, so it points
    // at the call rather than the definition. Subroutine bodies do move it.
    if (context.call_frames.empty() || !context.call_frames.back().gate_body) {
        context.current_line = statement.span.line;
    }
    if (!statement.annotations.empty()) warn_annotations(context, statement);
    return dispatch(context, statement);
}

QasmResult<FlowSignal> qasm_elab_guarded(ElabContext& context, const Statement& statement) {
    // Tested before the increment, so a refusal leaves the depth unchanged and at most
    // `qasm_depth_limit` levels are open at once.
    if (context.nesting_depth >= qasm_depth_limit) return qasm_too_deep_here(context, statement.span);
    ++context.nesting_depth;
    // The outcome is stored rather than returned at once, so the depth is lowered again on errors
    // and flow signals alike.
    QasmResult<FlowSignal> outcome = qasm_elab_statement(context, statement);
    --context.nesting_depth;
    return outcome;
}

QasmResult<FlowSignal> qasm_elab_statements(ElabContext& context, std::span<const Statement> statements) {
    for (const Statement& statement : statements) {
        QasmResult<FlowSignal> outcome = qasm_elab_guarded(context, statement);
        // The first error or flow signal ends the list and is handed to the caller, so the
        // statements after a `break` or `return` are never elaborated and add no steps. An empty
        // list is Normal.
        if (!outcome || *outcome != FlowSignal::Normal) return outcome;
    }
    return FlowSignal::Normal;
}

}  // namespace vop::qasm
