// Coded diagnostics, the scope stack, names, warnings and the joins of paths on measured bits.
#include <algorithm>
#include <stdexcept>

#include "core/saturating.hpp"
#include "qasm/elab/context.hpp"

namespace vop::qasm {

// ---------------------------------------------------------------------------------------
// Diagnostics.

Diagnostic qasm_diagnostic(std::string_view text, std::string_view code, const Span& span, std::string_view message) {
    return qasm_diagnostic_owned(text, code, span, std::string(message));
}

Diagnostic qasm_diagnostic_owned(std::string_view text, std::string_view code, const Span& span,
                                 std::string message) {
    return Diagnostic{std::move(message), diagnostic_position(text, span.line, span.column, span.start, span.end),
                      code};
}

Diagnostic qasm_error(const ElabContext& context, std::string_view code, const Span& span, std::string message) {
    return qasm_diagnostic_owned(context.text, code, span, std::move(message));
}

Diagnostic qasm_range_step_zero(std::string_view text, const Span& span) {
    return qasm_diagnostic(text, "Q313", span, "a range's step is not 0");
}

Diagnostic qasm_program_error(std::string_view code, std::string message) {
    return Diagnostic{std::move(message), std::nullopt, code};
}

Span annotation_span(const StatementAnnotation& annotation) {
    return Span{annotation.line, annotation.column, annotation.start, annotation.end};
}

// ---------------------------------------------------------------------------------------
// Names.

namespace {

// The lowest scope index a lookup may see besides the global scope.
std::size_t lookup_floor(const ElabContext& context) {
    // Outside a call the floor is 0 and every open scope can be seen; inside one it is the index
    // of the innermost call's own scope, which hides the caller's locals from the body.
    return context.call_frames.empty() ? 0 : context.call_frames.back().scope_base;
}

}  // namespace

// Binds in the innermost scope and silently replaces what the name held there; a binding of the
// same name further out stays, hidden until this scope is popped. Refusing a double declaration is
// left to qasm_check_new_name.
void scope_bind(ScopeStack& scopes, std::string_view name, Binding binding) {
    if (scopes.empty()) throw std::logic_error("a scope");
    Scope& scope = scopes.back();
    auto found = scope.find(name);
    if (found != scope.end()) {
        found->second = std::move(binding);
    } else {
        scope.emplace(std::string(name), std::move(binding));
    }
}

// Searches from the innermost scope out to the floor, then the global scope. With 5 scopes open
// and a call whose scope_base is 3, it tries levels 4 and 3, skips 2 and 1, and ends at 0. Null
// means the name is bound nowhere it may see.
Binding* scope_lookup_mut(ElabContext& context, std::string_view name) {
    const std::size_t floor = lookup_floor(context);
    for (std::size_t level = context.scopes.size(); level > floor;) {
        --level;
        auto found = context.scopes[level].find(name);
        if (found != context.scopes[level].end()) return &found->second;
    }
    // With a floor of 0 the loop has already searched the global scope.
    if (floor > 0 && !context.scopes.empty()) {
        auto found = context.scopes.front().find(name);
        if (found != context.scopes.front().end()) return &found->second;
    }
    return nullptr;
}

const Binding* scope_lookup(const ElabContext& context, std::string_view name) {
    // The cast only shares the search, which changes nothing in the context; the result is const
    // again.
    return scope_lookup_mut(const_cast<ElabContext&>(context), name);
}

QasmStatus qasm_check_new_name(const ElabContext& context, const Identifier& name, std::string_view what) {
    const std::string& text = name.text;
    if (qasm_is_reserved_name(text)) {
        return qasm_error(context, "Q106", name.span,
                          "`" + text + "` is a word of the language; give the " + std::string(what) + " another name");
    }
    // Inside a call this check is skipped, so a body's local may take a name listed in name_kinds.
    if (context.call_frames.empty()) {
        auto kind = context.name_kinds.find(text);
        if (kind != context.name_kinds.end()) {
            return qasm_error(context, "Q101", name.span,
                              "`" + text + "` is also " + std::string(kind->second) + "; give the " +
                                  std::string(what) + " another name");
        }
    }
    // Only the innermost scope counts here, so this check lets a block reuse a name of an
    // enclosing one.
    if (!context.scopes.empty() && context.scopes.back().count(text) != 0) {
        return qasm_error(context, "Q101", name.span, text + " is declared twice");
    }
    return {};
}

void qasm_warn(ElabContext& context, std::string_view code, const Span& span, std::string message) {
    Diagnostic warning = qasm_diagnostic_owned(context.text, code, span, std::move(message));
    // The key joins code, place and message, so the same warning met again, as when a subroutine's
    // body is expanded for a second call, is listed once. A warning with no position leaves the
    // middle part empty.
    std::string key(code);
    key += '\n';
    if (warning.position) {
        key += std::to_string(warning.position->line) + ':' + std::to_string(warning.position->column) + ':' +
               std::to_string(warning.position->length);
    }
    key += '\n';
    key += warning.message;
    if (context.warning_keys.insert(std::move(key)).second) context.warnings.push_back(std::move(warning));
}

// ---------------------------------------------------------------------------------------
// Blocks and joins.

QasmResult<FlowSignal> qasm_elab_scoped_block(ElabContext& context, std::span<const Statement> statements) {
    context.scopes.emplace_back();
    QasmResult<FlowSignal> outcome = qasm_elab_statements(context, statements);
    // Popped on a diagnostic as well as on success, so the block's names do not outlive it.
    context.scopes.pop_back();
    return outcome;
}

// Folds the paths into the first one's stack, level by level: a variable keeps its value only if
// each path that has the variable holds an equal one. With x = 1 on one path and x = 2 on another,
// x loses its value and gets the reason below, while its binding and type stay. No states give an
// empty stack; a single one comes back cut to `depth`.
ScopeStack qasm_merge_scope_states(std::vector<ScopeStack> states, std::size_t depth) {
    if (states.empty()) return {};
    for (ScopeStack& state : states) {
        // Scopes past `depth` belong to blocks the join lies outside of, so their names cannot be
        // used after it.
        if (state.size() > depth) state.resize(depth);
    }
    ScopeStack result = std::move(states.front());
    for (std::size_t other_index = 1; other_index < states.size(); ++other_index) {
        const ScopeStack& other = states[other_index];
        const std::size_t levels = std::min(result.size(), other.size());
        for (std::size_t level = 0; level < levels; ++level) {
            for (auto& [name, binding] : result[level]) {
                auto there = other[level].find(name);
                if (there == other[level].end()) continue;
                if (!binding.is_variable() || !there->second.is_variable()) continue;
                VariableBinding& mine = binding.as_variable();
                // Already unknown, from this path or an earlier join, so the first reason is kept.
                if (!mine.value) continue;
                const VariableBinding& theirs = there->second.as_variable();
                // A value missing on the other path fails this test too, and clears ours.
                if (theirs.value && classical_values_equal(*mine.value, *theirs.value)) continue;
                mine.value.reset();
                mine.reason = "`" + name + "` is assigned differently on the paths of a condition on measured bits";
            }
        }
    }
    return result;
}

namespace {

// A binding's node, its name and what it holds. Register lists and the elements of arrays
// are shared by the copies, not copied; bits values are copied.
constexpr std::uint64_t binding_overhead = 64;

std::uint64_t held_value_bytes(const ClassicalValue& value) {
    // An array counts as an empty one, 32 bytes, because its elements are shared with the original
    // stack.
    return value.kind() == ValueKind::Array ? qasm_value_bytes(ClassicalValue::array({})) : qasm_value_bytes(value);
}

std::uint64_t copied_value_bytes(const ScopeStack& scopes) {
    std::uint64_t total = 0;
    for (const Scope& scope : scopes) {
        for (const auto& [name, binding] : scope) {
            (void)name;
            if (!binding.is_variable() || !binding.as_variable().value) continue;
            const ClassicalValue& value = *binding.as_variable().value;
            if (value.kind() == ValueKind::Bits) total += qasm_value_bytes(value);
        }
    }
    return total;
}

QasmResult<HeldScopes> hold_stack(ElabContext& context, ScopeStack scopes, const Span& span);

}  // namespace

// Estimates what keeping a copy of the stack costs. One scope holding a variable `x` whose value
// is neither bits nor an array counts 64 + 64 + 1 + 32 = 161 bytes; a reason adds its length.
std::uint64_t qasm_scope_stack_bytes(const ScopeStack& scopes) {
    std::uint64_t total = 0;
    for (const Scope& scope : scopes) {
        total += binding_overhead;
        for (const auto& [name, binding] : scope) {
            total += binding_overhead + name.size();
            if (!binding.is_variable()) continue;
            const VariableBinding& variable = binding.as_variable();
            if (variable.value) total += held_value_bytes(*variable.value);
            if (variable.reason) total += variable.reason->size();
        }
    }
    return total;
}

namespace {

// Checks the room and charges the steps before held_bytes grows, so a refused stack is not
// counted. The figure added is kept in the HeldScopes, for qasm_release_scopes to give back
// exactly.
QasmResult<HeldScopes> hold_stack(ElabContext& context, ScopeStack scopes, const Span& span) {
    const std::uint64_t bytes = qasm_scope_stack_bytes(scopes);
    // The minimum keeps the subtraction from wrapping when held_bytes is already past the limit;
    // the room is then 0.
    if (bytes > qasm_held_byte_limit - std::min(context.held_bytes, qasm_held_byte_limit)) {
        return qasm_held_too_much(context, span);
    }
    if (auto charged = qasm_charge_value_steps(context, copied_value_bytes(scopes), span); !charged) {
        return std::move(charged).take_diagnostic();
    }
    context.held_bytes += bytes;
    return HeldScopes{std::move(scopes), bytes};
}

}  // namespace

QasmResult<HeldScopes> qasm_hold_scopes(ElabContext& context, const Span& span) {
    return hold_stack(context, context.scopes, span);
}

ScopeStack qasm_release_scopes(ElabContext& context, HeldScopes& held) {
    // Zeroing `bytes` afterwards makes a second release of the same state subtract nothing.
    context.held_bytes = sat_sub(context.held_bytes, held.bytes);
    held.bytes = 0;
    return std::move(held.scopes);
}

// Makes the next step to be written the place where the paths meet: `jumps` are patched to it, and
// the held states are merged with the current scopes, which go last and set the depth. With no
// held states the scopes stay as they are. Both lists end empty, ready for another join.
void qasm_join_paths(ElabContext& context, std::vector<std::uint64_t>& jumps, std::vector<HeldScopes>& states) {
    qasm_patch_jumps(context.steps, jumps, context.steps.size());
    if (!states.empty()) {
        std::vector<ScopeStack> paths;
        paths.reserve(states.size() + 1);
        for (HeldScopes& held : states) paths.push_back(qasm_release_scopes(context, held));
        paths.push_back(std::move(context.scopes));
        const std::size_t depth = paths.back().size();
        context.scopes = qasm_merge_scope_states(std::move(paths), depth);
    }
    jumps.clear();
    states.clear();
}

void qasm_join_continues(ElabContext& context) {
    if (context.loop_stack.empty()) throw std::logic_error("in a loop");
    LoopFrame& frame = context.loop_stack.back();
    qasm_join_paths(context, frame.continue_jumps, frame.continue_states);
}

// Adds one branch's ending to the record. A branch that left by a signal only lowers
// smallest_signal and adds no scopes here; one that ran to its end has its scopes merged into
// fall_through, the single state kept for all such branches.
QasmStatus qasm_record_branch_outcome(ElabContext& context, FlowSignal signal, BranchMerge& record,
                                      const Span& span) {
    if (signal != FlowSignal::Normal) {
        record.smallest_signal = std::min(record.smallest_signal, static_cast<std::uint8_t>(signal));
        return {};
    }
    if (record.fall_through) {
        std::vector<ScopeStack> both;
        // The old state is released before the merged one is held, so its bytes are not counted
        // twice against the limit.
        both.push_back(qasm_release_scopes(context, *record.fall_through));
        both.push_back(context.scopes);
        record.fall_through.reset();
        auto held = hold_stack(context, qasm_merge_scope_states(std::move(both), context.scopes.size()), span);
        if (!held) return std::move(held).take_diagnostic();
        record.fall_through = std::move(*held);
        return {};
    }
    auto held = qasm_hold_scopes(context, span);
    if (!held) return std::move(held).take_diagnostic();
    record.fall_through = std::move(*held);
    return {};
}

}  // namespace vop::qasm
