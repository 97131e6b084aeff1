/*
 * Turns gate calls into ops of the program. A call statement evaluates its arguments once and
 * resolves its operands. Each application is then either written straight through, for a standard
 * gate without modifiers, or expanded into body steps that its modifiers change and
 * qasm_write_gate_steps writes out. The context carries the shared state: the op list with its
 * lines and steps, the timing entries, the nesting counter and the running limits. An error
 * returns at once and leaves in the context whatever was written before it.
 */
#include "qasm/elab/gate_calls.hpp"

#include <string>

#include "core/angle_reduction.hpp"
#include "qasm/elab/controlled_steps.hpp"
#include "qasm/elab/derivative_rows.hpp"
#include "qasm/elab/gate_definitions.hpp"
#include "qasm/elab/gate_expand.hpp"
#include "qasm/elab/gate_operands.hpp"
#include "qasm/elab/gate_params.hpp"
#include "qasm/elab/gate_powers.hpp"
#include "qasm/elab/gate_standard.hpp"
#include "qasm/elab/subroutines.hpp"

namespace vop::qasm {

namespace {

// Errors about one modifier point at that modifier and not at the whole call, so a call with
// several shows which one is meant.
Span modifier_span(const GateModifier& modifier) {
    return Span{modifier.line, modifier.column, modifier.start, modifier.end};
}

// The qubits a gate takes of its own, before the controls its modifiers add; for a name that
// resolves to nothing, the refusal of that name. A program's definition wins over a library name.
QasmResult<std::size_t> own_qubit_count(const ElabContext& context, std::string_view name, const Span& span) {
    // A phase acts on no qubit of its own, so `ctrl @ gphase(a) q;` takes 0 + 1 qubits.
    if (name == "gphase") return std::size_t{0};
    // The definition's count holds even under a standard name: a definition with another number of
    // qubits is never taken for the built-in gate, so this is the count its expansion checks as
    // well.
    if (const auto found = context.gate_definitions.find(std::string(name)); found != context.gate_definitions.end()) {
        return found->second->qubits.size();
    }
    if (const auto standard = gate_kind_from_name(name)) return std::size_t{gate_arity(standard->kind)};
    if (const auto shape = qasm_extra_gate_shape(name)) return std::size_t{shape->qubits};
    return unresolved_gate_diagnostic(context, name, span);
}

Diagnostic too_many_controls(const ElabContext& context, const GateModifier& modifier, std::uint32_t limit) {
    std::string message = "modifiers add at most " + std::to_string(limit) + " controls here";
    // The hint is given only under the limit of 16; with whole controls the limit is already 255
    // and there is no wider form to point to.
    if (!context.controls_whole) {
        message +=
            ", written in standard gates; a job on the state vector holds a gate under as many as 255 as one, and on "
            "the bit-exact method with \"options\": {\"controls\": \"whole\"}";
    }
    return qasm_error(context, "Q208", modifier_span(modifier), std::move(message));
}

// The second half of qasm_prepare_gate_call, its arguments evaluated.
QasmResult<PreparedGateCall> qasm_prepare_call_operands(ElabContext& context, GateArguments arguments,
                                                        const Statement::GateCall& call, const Span& span) {
    auto operands = qasm_resolve_call_operands(context, call.operands);
    if (!operands) return std::move(operands).take_diagnostic();
    auto applications = qasm_broadcast_length(context, *operands, span);
    if (!applications) return std::move(applications).take_diagnostic();
    // The number of applications was worked out above from the operand lists, before they are
    // moved into the result here.
    return PreparedGateCall{std::move(arguments.params), std::move(arguments.rows), std::move(*operands),
                            *applications};
}

// One application of a standard gate written without modifiers: its qubits distinct (Q109),
// the depth bound, its shape and parameters (Q104, Q117), then the op.
template <typename Params>
QasmStatus write_standard_gate(ElabContext& context, std::string_view name, GateName standard, Params&& params,
                               std::vector<std::uint32_t> qubits, const Span& span) {
    // The checks stand in the order of qasm_elab_gate_call (repeated qubit, depth, then shape), so
    // a call with two mistakes gets the same error whichever path it takes.
    if (const auto repeat = repeated_gate_qubit(qubits)) {
        return qasm_error(context, "Q109", span, "qubit " + std::to_string(*repeat) + " named twice in one gate");
    }
    // The counter is only tested, not raised, because no definition is expanded below this call.
    if (context.nesting_depth >= qasm_depth_limit) return qasm_too_deep_here(context, span);
    // Forwarding lets a caller with a single application give up its vector, while the broadcast
    // loop passes a span whose values are still there for the next application.
    auto gate = standard_gate(context, name, standard, std::forward<Params>(params), std::move(qubits), span);
    if (!gate) return std::move(gate).take_diagnostic();
    Op& op = gate->op;
    return qasm_emit_gate(context, op.kind, std::move(op.params), std::move(op.qubits), span);
}

// A step's angles as they are written: after `pow` and `inv` they are final, so each is
// reduced modulo 4π (past 2^20) before the lowering computes with it; a power may have left
// one that is not finite (Q117). A phase without controls is dropped and not looked at.
QasmStatus settle_step_angles(const ElabContext& context, BodyStep& step, const Span& span) {
    if (auto* op = std::get_if<Op>(&step.action)) {
        // Finiteness is tested before the reduction, so reduce_gate_angle is only ever handed
        // finite values here.
        for (double& p : op->params) {
            if (!gate_parameter_finite(p)) {
                return qasm_error(context, "Q117", span,
                                  std::string(gate_kind_qasm_name(op->kind)) + " has a parameter that is not finite");
            }
            // The period is 4π and not 2π because rx(θ + 2π) is -rx(θ), and that sign shows once
            // the gate is controlled.
            p = reduce_gate_angle(p);
        }
    } else if (auto* phase = std::get_if<GlobalPhase>(&step.action); phase != nullptr && !step.controls.empty()) {
        if (!gate_parameter_finite(phase->angle)) return gphase_not_finite_diagnostic(context, span);
        phase->angle = reduce_gate_angle(phase->angle);
    }
    return {};
}

}  // namespace

// Compares each qubit with those before it and returns at the first match: for 3, 5, 3, 5 the
// third entry meets the first and the result is 3. An empty list or a single qubit has no repeat.
std::optional<std::uint32_t> repeated_gate_qubit(std::span<const std::uint32_t> qubits) {
    for (std::size_t i = 1; i < qubits.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (qubits[j] == qubits[i]) return qubits[i];
        }
    }
    return std::nullopt;
}

// Goes over the modifiers twice. The forward pass only counts controls, since their qubits lead
// the list and must be cut off before the gate is expanded; the backward pass applies `inv` and
// `pow` to the expanded steps. Controls can wait until the end wherever they were written, because
// the inverse or power of a controlled gate is the controlled inverse or power: `inv @ ctrl @ s`
// equals `ctrl @ inv @ s`.
QasmResult<std::vector<BodyStep>> qasm_elab_gate_call(ElabContext& context, std::span<const GateModifier> modifiers,
                                                      std::string_view name, std::span<const double> params,
                                                      std::span<const std::uint32_t> qubits, const Span& span,
                                                      std::uint32_t depth) {
    // Controls added by `ctrl @` and `negctrl @`, in written order.
    const std::uint32_t limit = context.controls_whole ? 255 : 16;
    // One entry per added control, 1 for `ctrl` and 0 for `negctrl`: `ctrl(2) @ negctrl @ x` gives
    // 1, 1, 0, and the first three qubits of the call are the controls.
    std::vector<std::uint8_t> polarities;
    Int128 total = 0;
    for (const GateModifier& modifier : modifiers) {
        if (modifier.kind != GateModifierKind::Control) continue;
        context.controls_form_used = true;
        Int128 count = 1;
        if (modifier.count()) {
            auto written = qasm_eval_int(context, *modifier.count());
            if (!written) return std::move(written).take_diagnostic();
            count = *written;
        }
        // Zero and negative counts must be refused before the cast to std::size_t below, which
        // would turn -1 into a huge length.
        if (count <= 0) {
            return qasm_error(context, "Q207", modifier_span(modifier), "a control modifier adds at least one control");
        }
        // Compared with the room left rather than by adding, so a huge written count cannot
        // overflow the sum. The total never passes the limit, so the difference is never negative:
        // with 15 of 16 used, `ctrl @` still fits and `ctrl(2) @` is refused.
        if (count > Int128(limit) - total) return too_many_controls(context, modifier, limit);
        polarities.insert(polarities.end(), static_cast<std::size_t>(count), modifier.positive != 0 ? 1 : 0);
        total += count;
    }
    const std::size_t added = polarities.size();
    // With controls the count has to be right before the list is split, as subspan(added) needs at
    // least that many qubits; `ctrl(2) @ cx` takes 2 + 2 = 4. Without controls nothing is cut off
    // and the expansion checks the count itself.
    if (added > 0) {
        auto own = own_qubit_count(context, name, span);
        if (!own) return std::move(own).take_diagnostic();
        if (qubits.size() != *own + added) {
            return qasm_error(context, "Q104", span,
                              std::string(name) + " under " + std::to_string(added) + " added control(s) takes " +
                                  std::to_string(*own + added) + " qubits, given " + std::to_string(qubits.size()));
        }
    }
    // The whole list is searched, controls and targets together, so a control that is also a
    // target is refused too.
    if (const auto repeat = repeated_gate_qubit(qubits)) {
        return qasm_error(context, "Q109", span, "qubit " + std::to_string(*repeat) + " named twice in one gate");
    }

    if (context.nesting_depth >= qasm_depth_limit) return qasm_too_deep_here(context, span);
    // Raised only around the expansion, where calls inside a body nest, and lowered before the
    // result is looked at, so an error leaves the counter balanced.
    ++context.nesting_depth;
    auto expanded = qasm_inline_gate_definition(context, name, params, qubits.subspan(added), span, depth);
    --context.nesting_depth;
    if (!expanded) return std::move(expanded).take_diagnostic();
    std::vector<BodyStep> steps = std::move(*expanded);

    // The modifier next to the name acts first.
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
        // `inv @ pow(2) @ t` therefore squares t first and inverts the result. Control modifiers
        // match neither branch and are handled after the loop.
        if (modifier->kind == GateModifierKind::Inverse) {
            steps = qasm_gate_inverse(std::move(steps));
        } else if (modifier->kind == GateModifierKind::Power) {
            // The exponent is evaluated only when its turn comes, so an error in the gate itself
            // or in a power nearer the name is reported first.
            auto exponent = qasm_known_gate_exponent(context, *modifier->exponent());
            if (!exponent) return std::move(exponent).take_diagnostic();
            auto powered = qasm_gate_power(context.text, std::move(steps), *exponent, modifier_span(*modifier));
            if (!powered) return std::move(powered).take_diagnostic();
            steps = std::move(*powered);
        }
    }

    if (added > 0) {
        const std::vector<ControlPair> controls = control_pairs(qubits.first(added), polarities);
        // Steps may already hold controls from calls inside a definition's body; the outer ones go
        // in front of them. Every step gets them, global phases included, since a phase under a
        // control is no longer global.
        for (BodyStep& step : steps) step.controls.insert(step.controls.begin(), controls.begin(), controls.end());
    }
    return steps;
}

// The op, its line and its step are appended together after the last check, so a refused gate
// leaves none of the three behind.
QasmStatus qasm_emit_gate(ElabContext& context, GateKind kind, std::vector<double>&& params,
                          std::vector<std::uint32_t>&& qubits, const Span& span) {
    // Searched for each op as well as for each call, because a step of an expanded definition
    // brings its own qubit list.
    for (std::size_t i = 0; i < qubits.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (qubits[j] == qubits[i]) {
                return qasm_error(context, "Q109", span,
                                  "qubit " + std::to_string(qubits[i]) + " named twice in one gate");
            }
        }
        // A gate on a qubit already marked as measured makes the program dynamic. An index past
        // the end of the table counts as not measured.
        if (qubits[i] < context.measured_qubits.size() && context.measured_qubits[qubits[i]] != 0) {
            context.dynamic = true;
        }
    }
    // The op about to be added is not counted yet, hence `>=`: with 1,999,999 present one more
    // fits, with 2,000,000 it is refused.
    if (qasm_op_count(context) >= qasm_gate_limit) {
        return qasm_error(context, "Q210", span, "more than " + std::to_string(qasm_gate_limit) + " gates");
    }
    // More qubits than the kind's own arity means that controls are held in the op itself: an x
    // under 3 controls has 4 qubits against an arity of 1 and adds 4 to the sum. The sum has its
    // own bound because the number of gates alone would not limit the length of such lists.
    if (qubits.size() > gate_arity(kind)) {
        context.whole_gate_qubits += qubits.size();
        if (context.whole_gate_qubits > qasm_gate_limit) {
            return qasm_error(context, "Q210", span,
                              "gates held whole on more than " + std::to_string(qasm_gate_limit) + " qubits in all");
        }
    }
    // Must come before the list is moved into the op, after which nothing would be left to mark.
    for (const std::uint32_t q : qubits) {
        if (q < context.qubits_in_gates.size()) context.qubits_in_gates[q] = 1;
    }
    // Read before the op is appended, so the count of ops so far is the new op's index.
    const std::uint64_t index = qasm_op_count(context);
    // Made in place: no op built apart, moved in and destroyed, for every gate.
    Op& op = context.ops.emplace_back();
    op.kind = kind;
    op.qubits = std::move(qubits);
    op.params = std::move(params);
    // Lines run parallel to the ops, one entry each in the same order; an op added without its
    // line would shift those that follow.
    context.op_lines.push_back(context.current_line);
    context.steps.push_back(Step{Step::Gate{index}});
    return {};
}

QasmStatus qasm_write_gate_steps(ElabContext& context, std::vector<BodyStep> steps, const Span& span) {
    for (BodyStep& step : steps) {
        if (auto settled = settle_step_angles(context, step, span); !settled) return settled;
        // A barrier inside a controlled gate was given the controls along with the other steps,
        // but it has no controlled form; it goes to its own branch below and covers only the
        // qubits it names.
        if (!step.controls.empty() && !std::holds_alternative<BarrierStep>(step.action)) {
            if (auto done = emit_controlled_step(context, step, span); !done) return done;
        } else if (auto* op = std::get_if<Op>(&step.action)) {
            if (auto done = qasm_emit_gate(context, op->kind, std::move(op->params), std::move(op->qubits), span); !done) {
                return done;
            }
        } else if (auto* barrier = std::get_if<BarrierStep>(&step.action)) {
            // A barrier is no op, so its place is kept as the number of ops before it: after three
            // gates the entry holds 3 and stands between ops 2 and 3.
            context.timing.push_back(
                TimingEntry{TimingKind::Barrier, std::move(barrier->qubits), std::nullopt, qasm_op_count(context)});
        }
        // A global phase with no control is seen by no measurement and is dropped.
    }
    return {};
}

QasmResult<PreparedGateCall> qasm_prepare_gate_call(ElabContext& context, const Statement::GateCall& call,
                                                    const Span& span) {
    auto arguments = qasm_gate_arguments_with_rows(context, call.parameters);
    if (!arguments) return std::move(arguments).take_diagnostic();
    return qasm_prepare_call_operands(context, std::move(*arguments), call, span);
}

// Tries three ways in turn: a subroutine of that name, a standard gate on directly named qubits,
// and the general path with broadcasting.
QasmResult<FlowSignal> qasm_elab_gate_call_statement(ElabContext& context, const Statement& statement,
                                                     const Statement::GateCall& call) {
    // Most programs define nothing: the empty tables are not hashed into.
    if (call.modifiers().empty() && !context.subroutines.empty() && context.subroutines.count(call.name.text) != 0) {
        // A subroutine call such as `f(0.5) q;` reads like a gate call, so its parameters and
        // operands are joined into one argument list. A value it returns is dropped, as the
        // statement has no use for it.
        const std::vector<Expression> arguments = join_call_arguments(call.parameters, call.operands);
        auto returned = qasm_inline_subroutine(context, call.name.text, arguments, statement.span);
        if (!returned) return std::move(returned).take_diagnostic();
        return FlowSignal::Normal;
    }
    // Without modifiers, a standard name that the program does not define is written straight
    // through: the checks of the general path in the same order, without building its steps (a
    // global phase of the written form, the only other step, is dropped at this level anyway).
    const std::optional<GateName> standard =
        call.modifiers().empty() && (context.gate_definitions.empty() || context.gate_definitions.count(call.name.text) == 0)
            ? gate_kind_from_name(call.name.text)
            : std::nullopt;
    auto arguments = qasm_gate_arguments_with_rows(context, call.parameters);
    if (!arguments) return std::move(arguments).take_diagnostic();
    // A call with no operands is kept out, since its empty list would pass the length test below
    // as a finished application. A written duration needs the timing entry of the general path.
    if (standard && !call.designator() && !call.operands.empty()) {
        // One application on single qubits named directly (`cx q[0], q[1];`): the qubits read
        // straight into the op's list; any other operand takes the general path below.
        std::vector<std::uint32_t> qubits;
        qubits.reserve(call.operands.size());
        for (const Expression& operand : call.operands) {
            const std::optional<std::uint32_t> qubit = qasm_direct_qubit(context, operand);
            // Stopping here leaves the list shorter than the operands, which sends the call to the
            // general path; that path resolves all operands afresh.
            if (!qubit) break;
            qubits.push_back(*qubit);
        }
        // The parameters are moved out only inside this branch, which always returns, so the
        // general path still finds them whole.
        if (qubits.size() == call.operands.size()) {
            if (auto done = write_standard_gate(context, call.name.text, *standard, std::move(arguments->params),
                                                std::move(qubits), statement.span);
                !done) {
                return std::move(done).take_diagnostic();
            }
            return FlowSignal::Normal;
        }
    }
    auto prepared = qasm_prepare_call_operands(context, std::move(*arguments), call, statement.span);
    if (!prepared) return std::move(prepared).take_diagnostic();
    const std::vector<double>& params = prepared->params;
    const std::vector<std::vector<std::uint32_t>>& operands = prepared->operands;
    if (call.designator()) {
        auto duration = qasm_duration(context, *call.designator());
        if (!duration) return std::move(duration).take_diagnostic();
        std::vector<std::uint32_t> all;
        for (const auto& qubits : operands) all.insert(all.end(), qubits.begin(), qubits.end());
        // Recorded before any gate of the call is written, so the op count is the index the call's
        // first op will get. One entry covers the qubits of the whole call, not one per
        // application.
        context.timing.push_back(TimingEntry{TimingKind::GateDuration, std::move(all),
                                             qasm_timing_duration(*duration), qasm_op_count(context)});
    }
    // With r a register of three qubits, `cx q[0], r;` has three applications: q[0] with r[0],
    // then r[1], then r[2].
    for (std::size_t i = 0; i < prepared->applications; ++i) {
        std::vector<std::uint32_t> qubits = broadcast_qubits(operands, i);
        if (standard) {
            if (auto done = write_standard_gate(context, call.name.text, *standard, std::span<const double>(params),
                                                std::move(qubits), statement.span);
                !done) {
                return std::move(done).take_diagnostic();
            }
            continue;
        }
        // Copied and not moved, because the next application needs the rows again;
        // qasm_inline_gate_body pairs them with the parameter names.
        if (context.followed_inputs) context.call_rows = prepared->rows;
        auto steps = qasm_elab_gate_call(context, call.modifiers(), call.name.text, params, qubits, statement.span, 0);
        if (!steps) return std::move(steps).take_diagnostic();
        if (auto written = qasm_write_gate_steps(context, std::move(*steps), statement.span); !written) {
            return std::move(written).take_diagnostic();
        }
    }
    return FlowSignal::Normal;
}

QasmResult<FlowSignal> qasm_elab_gate_statement(ElabContext& context, const Statement& statement) {
    const auto& p = statement.payload;
    switch (statement.kind()) {
        case StatementKind::GateDefinition:
            return qasm_elab_gate_definition(context, statement, std::get<Statement::GateDefinition>(p));
        case StatementKind::OpaqueDefinition:
            return qasm_elab_opaque(context, std::get<Statement::OpaqueDefinition>(p));
        case StatementKind::SubroutineDefinition:
            return qasm_elab_subroutine_definition(context, statement, std::get<Statement::SubroutineDefinition>(p));
        case StatementKind::ExternDeclaration:
            return qasm_elab_extern(context, std::get<Statement::ExternDeclaration>(p));
        case StatementKind::GateCall:
            return qasm_elab_gate_call_statement(context, statement, std::get<Statement::GateCall>(p));
        // Any other kind is refused rather than passed over, so a statement sent here by mistake
        // cannot vanish silently.
        default:
            return qasm_error(context, "Q212", statement.span, "internal error: this statement is not a gate call or a definition");
    }
}

}  // namespace vop::qasm
