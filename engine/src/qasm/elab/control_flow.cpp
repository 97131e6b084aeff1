// The walker's arms for `if`, `for` and `while`. A condition known on reading decides the
// statement then; one on measured bits becomes forward jumps around the body, with the
// classical state followed along every path and merged where the paths join. Loops are
// unrolled, a `while` on measured bits at most as often as its annotation allows.
#include <string>

#include "qasm/elab/arms.hpp"
#include "qasm/elab/conditions.hpp"
#include "qasm/elab/loop_values.hpp"
#include "qasm/elab/message.hpp"

namespace vop::qasm {

namespace {

// Compared after the pass counter is raised, so pass 1000000 still runs and the next one is
// refused with Q312. The limit also holds under an annotation: with N = 2000000 and a condition
// that stays true on reading, the error comes before the bound does.
constexpr std::uint64_t while_pass_limit = 1000000;

// The branches of one `if` while they are read, and what is given back on every way out.
struct IfState {
    ElabContext& context;
    // `before` is held from the first branch on measured bits onward, and `fall_through`, when
    // set, is the state with which the statement after the `if` is reached. Both are held states
    // that must be released exactly once.
    BranchMerge record;
    // How much this `if` has added to `measured_condition_depth`. It goes back to zero as soon as
    // that amount is subtracted, so the destructor cannot take it away twice.
    std::uint32_t measured_branches = 0;

    // Gives back whatever is still owed. After an error that is the depth and each held state in
    // the record; after `finish_measured_if` it is at most the one state that function did not
    // use, such as `before` when some path fell through.
    ~IfState() {
        context.measured_condition_depth -= measured_branches;
        if (record.before) qasm_release_scopes(context, *record.before);
        if (record.fall_through) qasm_release_scopes(context, *record.fall_through);
    }
};

// A branch walked in a scope of its own after a branch on measured bits, its ending recorded.
QasmStatus walk_recorded(ElabContext& context, std::span<const Statement> body, IfState& state, const Span& span) {
    auto outcome = qasm_elab_scoped_block(context, body);
    if (!outcome) return std::move(outcome).take_diagnostic();
    return qasm_record_branch_outcome(context, *outcome, state.record, span);
}

// Closes an `if` that had at least one branch on measured bits. Call it once, after each path has
// been recorded: `before` is dereferenced without a test and is set only when such a branch was
// met.
ArmResult finish_measured_if(IfState& state) {
    ElabContext& context = state.context;
    context.measured_condition_depth -= state.measured_branches;
    state.measured_branches = 0;
    // The next step to be written is the first one after the `if`. With 12 steps written so far,
    // each end jump is pointed at step 12.
    qasm_patch_jumps(context.steps, state.record.end_jumps, context.steps.size());
    if (state.record.fall_through) {
        context.scopes = qasm_release_scopes(context, *state.record.fall_through);
        state.record.fall_through.reset();
        return FlowSignal::Normal;
    }
    // No path reaches the end of the `if`; each leaves by a jump or a return of its own. The
    // scopes go back to what they were before the first measured branch, and the caller gets the
    // smallest signal recorded, so its order against `FlowSignal::Break` decides whether a
    // surrounding loop goes on.
    context.scopes = qasm_release_scopes(context, *state.record.before);
    state.record.before.reset();
    return static_cast<FlowSignal>(state.record.smallest_signal);
}

// The type a loop variable without a written type takes from its value.
ValueType type_of_value(const ClassicalValue& value) {
    ValueType type;
    switch (value.kind()) {
    case ValueKind::Integer: type.kind = ValueTypeKind::Int; break;
    case ValueKind::Float: type.kind = ValueTypeKind::Float; break;
    case ValueKind::Angle:
        type.kind = ValueTypeKind::Angle;
        // Angles and bits take their width from the value itself; integers and floats get no
        // width, so the loop variable is unsized.
        type.width = value.as_angle().width;
        break;
    case ValueKind::Bool: type.kind = ValueTypeKind::Bool; break;
    case ValueKind::Complex: type.kind = ValueTypeKind::Complex; break;
    case ValueKind::Bits:
        type.kind = ValueTypeKind::Bit;
        type.width = static_cast<std::uint32_t>(value.as_bits().size());
        break;
    case ValueKind::Duration: type.kind = ValueTypeKind::Duration; break;
    case ValueKind::Array: {
        type.kind = ValueTypeKind::Array;
        // Only the outer length goes here, and inner arrays describe themselves through `element`.
        // The value {{1,2,3},{4,5,6}} gives sizes {2} with an element type of sizes {3} over Int.
        // The first element stands for the rest, and an empty array gets a default element type.
        type.sizes.push_back(value.as_array().size());
        type.element = Owned<ValueType>(value.as_array().empty() ? ValueType{} : type_of_value(value.as_array().front()));
        break;
    }
    }
    return type;
}

// Pops the loop's frame on every way out.
struct LoopFrameGuard {
    ElabContext& context;
    bool popped = false;
    // Hands the frame and the states in it to the caller, who must then join or release them. The
    // flag keeps the destructor from popping an outer loop's frame, so call this once at most.
    LoopFrame pop() {
        popped = true;
        LoopFrame frame = std::move(context.loop_stack.back());
        context.loop_stack.pop_back();
        return frame;
    }
    ~LoopFrameGuard() {
        if (popped) return;
        // Only reached when the loop is left by an error. The states carried by `break` and
        // `continue` paths live in the frame, so they are released before it is dropped.
        LoopFrame& frame = context.loop_stack.back();
        for (HeldScopes& held : frame.break_states) qasm_release_scopes(context, held);
        for (HeldScopes& held : frame.continue_states) qasm_release_scopes(context, held);
        context.loop_stack.pop_back();
    }
};

void push_loop_frame(ElabContext& context) {
    LoopFrame frame;
    frame.frame_count_at_entry = context.call_frames.size();
    // Taken before any pass raises the depth, so the frame keeps the level outside the loop even
    // while a `while` on measured bits goes one deeper with each pass.
    frame.measured_depth_at_entry = context.measured_condition_depth;
    context.loop_stack.push_back(std::move(frame));
}

// After a loop: its `break` jumps land here and the states they carried are merged.
void join_breaks(ElabContext& context, LoopFrameGuard& guard) {
    LoopFrame frame = guard.pop();
    qasm_join_paths(context, frame.break_jumps, frame.break_states);
}

// `break` and `continue` are used up by the loop they belong to, so the statement after it is
// reached normally. Only `Return` and `End` travel further out.
FlowSignal loop_outcome(FlowSignal signal) {
    return signal == FlowSignal::Return || signal == FlowSignal::End ? signal : FlowSignal::Normal;
}

// The N of `@vop.max_iterations N`: an unsigned decimal of 64 bits, an optional leading `+`.
std::optional<std::uint64_t> iteration_bound(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    // A lone `+` leaves an empty text and is refused below, as is `+ 5`, because the blank after
    // the sign is no digit.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(ch - '0');
        // Tests before multiplying, so `n` cannot wrap. The largest value is 18446744073709551615:
        // with n = 1844674407370955161 a last digit 5 passes, while a 6 lowers the quotient to
        // 1844674407370955160 and is refused.
        if (n > (~std::uint64_t{0} - digit) / 10) return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

void warn_bound_reached(ElabContext& context, const Statement& statement, std::uint64_t bound) {
    qasm_warn(context, "Q311", statement.span,
              qasm_message({"this `while` runs at most ", std::to_string(bound),
                            " times, as declared: a run that still meets its condition then stops looping"}));
}

}  // namespace

// For `if (c[0]) A else if (c[1]) B else C` on measured bits the steps are: jump to L1 if c[0] is
// false, A, go to the end, L1: jump to L2 if c[1] is false, B, go to the end, L2: C. Branches
// known to be false leave no steps, and one known to be true ends the chain.
ArmResult qasm_elab_if(ElabContext& context, const Statement::If& statement) {
    IfState state{context, {}, 0};
    const std::size_t count = statement.branches.size();
    for (std::size_t i = 0; i < count; ++i) {
        const IfBranch& branch = statement.branches[i];
        if (i > 0) {
            // Each `else if` is charged as a statement of its own, so a long chain costs in
            // proportion to its length.
            if (auto charged = qasm_charge_statement(context, branch.condition.span); !charged) {
                return std::move(charged).take_diagnostic();
            }
        }
        auto condition = qasm_guarded_condition(context, branch.condition);
        if (!condition) return std::move(condition).take_diagnostic();
        if (condition->is_constant()) {
            if (!condition->constant) continue;
            if (state.measured_branches == 0) {
                // Decided on reading: the body shares the enclosing scope.
                return qasm_elab_statements(context, branch.body);
            }
            // True on reading but reached only when the earlier measured conditions failed, so
            // this body plays the part of `else`. The branches after it are not read.
            if (auto done = walk_recorded(context, branch.body, state, branch.condition.span); !done) {
                return std::move(done).take_diagnostic();
            }
            return finish_measured_if(state);
        }

        context.dynamic = true;
        std::vector<std::uint64_t> skip;
        qasm_jump_if_false(context, *condition, skip);
        // `start` is the state the next branch begins from. It is held separately from `before`,
        // which serves the whole `if` and is taken only once.
        auto start = qasm_hold_scopes(context, branch.condition.span);
        if (!start) return std::move(start).take_diagnostic();
        if (state.measured_branches == 0) {
            auto before = qasm_hold_scopes(context, branch.condition.span);
            if (!before) return std::move(before).take_diagnostic();
            state.record.before = std::move(*before);
        }
        // Stays raised for the remaining branches and the `else` body, because reaching them also
        // depends on measured bits. The second measured branch is walked two levels deep; the
        // whole amount is subtracted at the end.
        ++context.measured_condition_depth;
        ++state.measured_branches;
        auto walked = walk_recorded(context, branch.body, state, branch.condition.span);
        if (!walked) {
            // `start` belongs to no guard, so this error path must release it by hand; the rest is
            // given back by the destructor of `state`.
            qasm_release_scopes(context, *start);
            return std::move(walked).take_diagnostic();
        }
        // With nothing written after this body, its end is already the end of the `if` and needs
        // no jump.
        const bool last = i + 1 == count && !statement.else_body;
        if (!last) {
            // The index is read before the push, so it names the `Goto` itself. Its target is
            // filled in by `finish_measured_if`.
            state.record.end_jumps.push_back(context.steps.size());
            context.steps.push_back(Step{Step::Goto{}});
        }
        // Must follow the `Goto`: a false condition has to land on the next branch's test, not on
        // the jump that leaves the `if`.
        qasm_patch_jumps(context.steps, skip, context.steps.size());
        // Undoes on reading what the body did to the variables, since the next path runs only if
        // this body did not.
        context.scopes = qasm_release_scopes(context, *start);
        if (last) {
            // Without an `else`, the run in which no condition held is a path too, and its
            // unchanged state takes part in the merge.
            if (auto done = qasm_record_branch_outcome(context, FlowSignal::Normal, state.record, branch.condition.span);
                !done) {
                return std::move(done).take_diagnostic();
            }
            return finish_measured_if(state);
        }
    }
    if (state.measured_branches == 0) {
        if (statement.else_body) return qasm_elab_statements(context, *statement.else_body);
        return FlowSignal::Normal;
    }
    // Reached with an `else`, or when the chain ends in conditions known to be false, as in `if
    // (c[0]) A else if (false) B`. In the second case the path that took no branch is recorded as
    // falling through.
    const Span& span = statement.branches.back().condition.span;
    if (statement.else_body) {
        if (auto done = walk_recorded(context, *statement.else_body, state, span); !done) {
            return std::move(done).take_diagnostic();
        }
    } else if (auto done = qasm_record_branch_outcome(context, FlowSignal::Normal, state.record, span); !done) {
        return std::move(done).take_diagnostic();
    }
    return finish_measured_if(state);
}

ArmResult qasm_elab_for(ElabContext& context, const Statement& statement, const Statement::For& loop) {
    auto values = qasm_loop_values(context, *loop.iterable);
    if (!values) return std::move(values).take_diagnostic();
    std::optional<ValueType> declared;
    if (loop.loop_type) {
        auto type = qasm_resolve_type(context, *loop.loop_type);
        if (!type) return std::move(type).take_diagnostic();
        declared = std::move(*type);
    }
    push_loop_frame(context);
    LoopFrameGuard guard{context};
    FlowSignal signal = FlowSignal::Normal;
    // The values and their number are fixed before the first pass, so assignments in the body
    // cannot change how often it runs. With no values the body is not walked and the outcome is
    // `Normal`.
    const std::uint64_t passes = loop_value_count(*values);
    for (std::uint64_t k = 0; k < passes; ++k) {
        if (auto charged = qasm_charge_statement(context, statement.span); !charged) {
            return std::move(charged).take_diagnostic();
        }
        ClassicalValue value = loop_value_at(*values, k);
        // A fresh scope for each pass holds both the loop variable and what the body declares, so
        // names from one pass do not clash with the next.
        context.scopes.emplace_back();
        // The lambda gathers each early return in one place, so the scope pushed above is popped
        // on failure as well as on success.
        ArmResult outcome = [&]() -> ArmResult {
            ValueType type;
            if (declared) {
                auto converted = qasm_coerce_value(context, std::move(value), *declared, loop.variable.text,
                                                   loop.variable.span);
                if (!converted) return std::move(converted).take_diagnostic();
                value = std::move(*converted);
                type = *declared;
            } else {
                type = type_of_value(value);
            }
            if (auto checked = qasm_check_new_name(context, loop.variable, "integer"); !checked) {
                return std::move(checked).take_diagnostic();
            }
            scope_bind(context.scopes, loop.variable.text,
                       Binding::variable(std::move(type), std::move(value), VariableRole::LoopVariable));
            return qasm_elab_statements(context, loop.body);
        }();
        context.scopes.pop_back();
        if (!outcome) return outcome;
        // Paths that took `continue` in this pass meet here, so the next pass starts from the
        // merged state.
        qasm_join_continues(context);
        signal = *outcome;
        if (signal >= FlowSignal::Break) break;
    }
    join_breaks(context, guard);
    return loop_outcome(signal);
}

ArmResult qasm_elab_while(ElabContext& context, const Statement& statement, const Statement::While& loop) {
    std::optional<std::uint64_t> bound;
    for (const StatementAnnotation& annotation : statement.annotations) {
        if (annotation.name != "vop.max_iterations") continue;
        // The last annotation of this name wins, but a malformed one is an error even when another
        // is well formed.
        bound = iteration_bound(annotation.text);
        if (!bound) {
            return qasm_error(context, "Q004", annotation_span(annotation),
                              "write `@vop.max_iterations N`, N a whole number");
        }
    }
    push_loop_frame(context);
    LoopFrameGuard guard{context};
    const std::uint32_t depth_at_entry = context.measured_condition_depth;
    // One group of jumps for each pass on measured bits, taken when that pass's condition fails;
    // `exit_states` holds the state at each of those points.
    std::vector<std::uint64_t> exit_jumps;
    std::vector<HeldScopes> exit_states;
    std::uint64_t passes = 0;
    FlowSignal signal = FlowSignal::Normal;
    // Errors are stored here and the loop is left by `break`, because the depth and `exit_states`
    // have no guard and are given back after the loop.
    ArmResult failed = FlowSignal::Normal;
    while (true) {
        // Read again for each pass from the current state, so a condition may be constant in one
        // pass and depend on measured bits in another.
        auto condition = qasm_guarded_condition(context, loop.condition);
        if (!condition) {
            failed = std::move(condition).take_diagnostic();
            break;
        }
        if (condition->is_constant()) {
            if (!condition->constant) break;
            // Tested before the pass is counted: with N = 3 the passes at 0, 1 and 2 run and the
            // fourth test warns. N = 0 warns without walking the body.
            if (bound && passes >= *bound) {
                warn_bound_reached(context, statement, *bound);
                break;
            }
        } else {
            if (!bound) {
                failed = qasm_error(context, "Q310", statement.span,
                                    "this `while` reads measured bits, so the reader cannot bound it: write it as a "
                                    "`for` over a range, or add `@vop.max_iterations N` before it to run it at most "
                                    "N times");
                break;
            }
            // No further test is written, so a run that went through all N passes simply continues
            // after the loop.
            if (passes >= *bound) {
                warn_bound_reached(context, statement, *bound);
                break;
            }
            context.dynamic = true;
            auto held = qasm_hold_scopes(context, statement.span);
            if (!held) {
                failed = std::move(held).take_diagnostic();
                break;
            }
            exit_states.push_back(std::move(*held));
            qasm_jump_if_false(context, *condition, exit_jumps);
            // Not lowered between passes: pass three is reached only if the conditions of passes
            // one and two held, so it lies three levels deep.
            ++context.measured_condition_depth;
        }
        ++passes;
        if (passes > while_pass_limit) {
            failed = qasm_error(context, "Q312", statement.span,
                                qasm_message({"this `while` runs ", std::to_string(while_pass_limit),
                                              " times on reading and its condition still holds; write it as a `for` "
                                              "over a range, or give it a condition that ends"}));
            break;
        }
        if (auto charged = qasm_charge_statement(context, statement.span); !charged) {
            failed = std::move(charged).take_diagnostic();
            break;
        }
        ArmResult outcome = qasm_elab_scoped_block(context, loop.body);
        if (!outcome) {
            failed = std::move(outcome);
            break;
        }
        qasm_join_continues(context);
        signal = *outcome;
        if (signal >= FlowSignal::Break) break;
    }
    context.measured_condition_depth = depth_at_entry;
    if (!failed) {
        for (HeldScopes& held : exit_states) qasm_release_scopes(context, held);
        return failed;
    }
    // A failed test in any pass lands just behind the last pass written.
    qasm_patch_jumps(context.steps, exit_jumps, context.steps.size());
    LoopFrame& frame = context.loop_stack.back();
    // Leaving by a failed test is treated like a `break`. With N = 2 on measured bits, the states
    // after zero and one pass are merged with the one after two.
    for (HeldScopes& held : exit_states) frame.break_states.push_back(std::move(held));
    join_breaks(context, guard);
    return loop_outcome(signal);
}

}  // namespace vop::qasm
