// Subroutine calls, expanded in place: the arguments bound to the parameters in a scope of
// the body's own, the body walked, the paths of its `return`s under conditions on measured
// bits joined, `mutable` arrays written back, and the returned value or bits given back.
#include "qasm/elab/subroutines.hpp"

#include <map>
#include <stdexcept>
#include <string>

#include "qasm/elab/assignment.hpp"
#include "qasm/elab/gate_operands.hpp"
#include "qasm/elab/message.hpp"

namespace vop::qasm {

namespace {

// A `mutable` array argument, copied back to the caller's variable after the body.
struct WriteBack {
    // Both pointers borrow: the name belongs to the subroutine's definition and the expression to
    // the caller's argument list, and both must outlive the call being expanded. The name finds
    // the parameter in the body's scope; the expression says which variable, or which part of it,
    // takes the value.
    const Text* parameter;
    const Expression* argument;
};

// The caller's variable a `mutable` argument names: `a`, or the root of `a[1]`.
const Expression::Name* written_back_name(const Expression& argument) {
    if (const auto* name = std::get_if<Expression::Name>(&argument.payload)) return name;
    // Only one index step is followed: when the base is itself an index, the result is null and
    // the argument is refused with Q110.
    if (const auto* index = std::get_if<Expression::Index>(&argument.payload)) {
        return std::get_if<Expression::Name>(&index->base().payload);
    }
    return nullptr;
}

ValueType subroutines_bit_type(std::uint32_t width) {
    ValueType type;
    type.kind = ValueTypeKind::Bit;
    type.width = width;
    return type;
}

// A bit parameter accepts two things. A value is converted to bit[width] and becomes a variable of
// the body; a register of bits is bound by its entries, so the body works on the caller's own
// bits. Qubits and values not known on reading are refused.
QasmStatus bind_bits_parameter(ElabContext& context, std::string_view subroutine, const SubroutineParameter& parameter,
                               const Expression& argument, Scope& scope) {
    // Without a designator the parameter is one bit wide; a designator is evaluated with the
    // caller's names, since the body's scope is not open yet.
    std::uint32_t width = 1;
    if (parameter.type.designator) {
        auto size = qasm_eval_size_or_index(context, *parameter.type.designator);
        if (!size) return std::move(size).take_diagnostic();
        width = *size;
    }
    auto result = qasm_eval_expr(context, argument);
    if (!result) return std::move(result).take_diagnostic();
    switch (result->kind()) {
    case ExprResultKind::Value: {
        auto converted = qasm_coerce_value(context, std::move(result->as_value()), subroutines_bit_type(width),
                                           parameter.name.text, argument.span);
        if (!converted) return std::move(converted).take_diagnostic();
        scope.insert_or_assign(parameter.name.text,
                               Binding::variable(subroutines_bit_type(width), std::move(*converted), VariableRole::Ordinary));
        return {};
    }
    case ExprResultKind::BitRegister: {
        const BitRegisterResult& bits = result->as_bit_register();
        // A register is not converted, so its size must match exactly: a bit[4] parameter given 3
        // bits is Q104.
        if (bits.size() != width) {
            return qasm_error(context, "Q104", argument.span,
                              qasm_message({subroutine, "'s argument `", parameter.name.text, "` is ",
                                            std::to_string(width), " bit(s), given ", std::to_string(bits.size())}));
        }
        scope.insert_or_assign(parameter.name.text, Binding::bits(bits.entries, true));
        return {};
    }
    case ExprResultKind::QubitRegister:
        return qasm_error(context, "Q110", argument.span,
                          qasm_message({"`", result->as_qubit_register().name, "` is qubits, not bits"}));
    case ExprResultKind::NotKnown: return qasm_error(context, "Q116", argument.span, result->as_not_known().reason);
    }
    return {};
}

// Handles arrays and the classical parameters other than `bit`. The body gets a converted value of
// its own; a `mutable` array acts as a reference only through the entry put in write_backs, which
// write_back carries out after the body.
QasmStatus bind_value_parameter(ElabContext& context, std::string_view subroutine, const SubroutineParameter& parameter,
                                const Expression& argument, Scope& scope, std::vector<WriteBack>& write_backs) {
    auto type = qasm_resolve_type(context, parameter.type);
    if (!type) return std::move(type).take_diagnostic();
    const bool reference = parameter.kind == SubroutineParameterKind::ArrayReference;
    if (reference && parameter.is_mutable != 0) {
        const Expression::Name* root = written_back_name(argument);
        if (root == nullptr) {
            return qasm_error(context, "Q110", argument.span,
                              qasm_message({subroutine, "'s `mutable` argument `", parameter.name.text,
                                            "` is an array the call writes back to: give it an array variable, or one "
                                            "slice or row of one"}));
        }
        const Binding* binding = scope_lookup(context, root->text);
        // An unbound name, or one that is not a variable, passes these role checks and is left to
        // the evaluation below.
        if (binding != nullptr && binding->is_variable()) {
            const VariableRole role = binding->as_variable().role;
            if (role == VariableRole::Constant || role == VariableRole::Input || role == VariableRole::LoopVariable) {
                return qasm_error(context, "Q127", argument.span,
                                  qasm_message({"`", root->text, "` cannot be assigned, and ", subroutine, "'s `",
                                                parameter.name.text, "` is `mutable`: the call could change it"}));
            }
            // The role given at the end of this function to an array reference that is not
            // `mutable` is met here when the body passes that parameter on to another call.
            if (role == VariableRole::ReadonlyArray) {
                return qasm_error(context, "Q131", argument.span,
                                  qasm_message({"`", root->text, "` is a `readonly` array argument, and ", subroutine,
                                                "'s `", parameter.name.text, "` is `mutable`: the call could change it"}));
            }
        }
        write_backs.push_back(WriteBack{&parameter.name.text, &argument});
    }
    auto value = qasm_eval_known(context, argument);
    if (!value) return std::move(value).take_diagnostic();
    auto converted = qasm_coerce_value(context, std::move(*value), *type, parameter.name.text, argument.span);
    if (!converted) return std::move(converted).take_diagnostic();
    const VariableRole role = reference && parameter.is_mutable == 0 ? VariableRole::ReadonlyArray : VariableRole::Ordinary;
    scope.insert_or_assign(parameter.name.text, Binding::variable(std::move(*type), std::move(*converted), role));
    return {};
}

// The body's name is bound to the qubits the argument resolves to in the caller, so its gates act
// on those directly. A parameter without a size takes exactly one qubit; one of size 2 given three
// is Q104.
QasmStatus bind_qubit_parameter(ElabContext& context, std::string_view subroutine, const SubroutineParameter& parameter,
                                const Expression& argument, Scope& scope) {
    auto qubits = qasm_resolve_operand(context, argument);
    if (!qubits) return std::move(qubits).take_diagnostic();
    std::uint32_t expected = 1;
    if (parameter.size) {
        auto size = qasm_eval_size_or_index(context, *parameter.size);
        if (!size) return std::move(size).take_diagnostic();
        expected = *size;
    }
    if (qubits->size() != expected) {
        return qasm_error(context, "Q104", argument.span,
                          qasm_message({subroutine, "'s argument `", parameter.name.text, "` is ",
                                        std::to_string(expected), " qubit(s), given ", std::to_string(qubits->size())}));
    }
    scope.insert_or_assign(parameter.name.text, Binding::qubits(make_register_list(std::move(*qubits))));
    return {};
}

// The scope is built apart from the context and opened only once it is complete, so every argument
// and size is read with the caller's names and none can see a parameter bound before it. There
// must be no more arguments than parameters; qasm_inline_subroutine checks the counts first.
QasmResult<Scope> bind_arguments(ElabContext& context, const SubroutineDefinition& definition,
                                 std::span<const Expression> arguments, std::vector<WriteBack>& write_backs) {
    Scope scope;
    const std::string& name = definition.name.text;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const SubroutineParameter& parameter = definition.parameters[i];
        const Expression& argument = arguments[i];
        // Without this test, insert_or_assign would let a second parameter of the same name
        // replace the first.
        if (scope.count(parameter.name.text) != 0) {
            return qasm_error(context, "Q101", parameter.name.span, parameter.name.text + " is declared twice");
        }
        QasmStatus bound;
        if (parameter.kind == SubroutineParameterKind::Qubit) {
            bound = bind_qubit_parameter(context, name, parameter, argument, scope);
        } else {
            if (parameter.kind == SubroutineParameterKind::Classical && parameter.type.kind == ClassicalTypeKind::Bit) {
                bound = bind_bits_parameter(context, name, parameter, argument, scope);
            } else {
                bound = bind_value_parameter(context, name, parameter, argument, scope, write_backs);
            }
        }
        if (!bound) return std::move(bound).take_diagnostic();
    }
    return scope;
}

// The caller's variable takes the final value of a `mutable` parameter, whole or in part.
QasmStatus write_back(ElabContext& context, const WriteBack& entry, const VariableBinding& parameter) {
    const Expression& argument = *entry.argument;
    // Not null here, because bind_value_parameter records only arguments with a root name.
    const std::string& root = written_back_name(argument)->text;
    Binding* binding = qasm_assignment_binding(context, root);
    if (binding == nullptr || !binding->is_variable()) return {};
    VariableBinding& caller = binding->as_variable();
    // One unknown side makes the caller's whole variable unknown, even when the argument was a
    // single row of it. The parameter's reason is preferred to the general one.
    if (!parameter.value || !caller.value) {
        caller.value.reset();
        caller.reason = parameter.reason ? parameter.reason
                                         : std::optional<std::string>("`" + root + "` is not known on reading");
        return {};
    }
    const ValueType type = caller.type;
    if (const auto* index = std::get_if<Expression::Index>(&argument.payload)) {
        ClassicalValue current = std::move(*caller.value);
        auto updated = qasm_assign_indexed(context, std::move(current), index->items(), *parameter.value, type, root,
                                           argument.span);
        if (!updated) return std::move(updated).take_diagnostic();
        Binding* again = qasm_assignment_binding(context, root);
        again->as_variable().value = std::move(*updated);
        return {};
    }
    auto converted = qasm_coerce_value(context, *parameter.value, type, root, argument.span);
    if (!converted) return std::move(converted).take_diagnostic();
    Binding* again = qasm_assignment_binding(context, root);
    again->as_variable().value = std::move(*converted);
    again->as_variable().reason.reset();
    return {};
}

// Bits a call returns that are the body's own local bits now name the destination's bits, in
// every step the body wrote and in the record of measured bits.
QasmStatus move_into_destination(ElabContext& context, const SubroutineFrame& frame, const RegisterRef& returned,
                                 const RegisterList& destination, std::string_view name, const Span& span) {
    // Local bits are numbered upward from local_bit_base, so those made during this call start at
    // the count taken on entry: with 3 before it, at local_bit_base + 3. A lower number is a
    // program bit or a local made before the call, which must not be renamed.
    const std::uint32_t first_own = local_bit_base + frame.local_bit_count_at_entry;
    bool own = returned.size() == destination->size();
    for (std::size_t i = 0; own && i < returned.size(); ++i) own = (*returned.entries)[i] >= first_own;
    if (!own) {
        return qasm_error(context, "Q319", span,
                          qasm_message({name, " returns a bit it did not measure itself; return `measure q` or a bit it "
                                              "declared"}));
    }
    std::map<std::uint32_t, std::uint32_t> renamed;
    for (std::size_t i = 0; i < returned.size(); ++i) renamed[(*returned.entries)[i]] = (*destination)[i];
    auto rename = [&renamed](std::uint32_t& bit) {
        if (auto found = renamed.find(bit); found != renamed.end()) bit = found->second;
    };
    // Steps written before the call cannot name bits that did not exist yet, so the renaming
    // starts at the entry count.
    for (std::size_t s = frame.step_count_at_entry; s < context.steps.size(); ++s) {
        Step& step = context.steps[s];
        if (auto* measure = std::get_if<Step::Measure>(&step.payload)) {
            const std::uint32_t before = measure->bit;
            rename(measure->bit);
            // The destination can itself be a local bit, when the call stands inside another body;
            // only a program bit makes a pair. If qubit 2 was measured into a local that becomes
            // program bit 0, the pair of qubit 2 and bit 0 is recorded, unless qubit 2 has a pair
            // already.
            if (measure->bit != before && measure->bit < local_bit_base) {
                // The qubit's first measurement into a program bit, if it had none.
                bool paired = false;
                for (const MeasurementPair& pair : context.measurement_pairs) paired = paired || pair.qubit == measure->qubit;
                if (!paired) context.measurement_pairs.push_back(MeasurementPair{measure->qubit, measure->bit});
            }
        } else if (auto* jump = std::get_if<Step::JumpIf>(&step.payload)) {
            // Conditions inside the body may have read the local bits, so their jumps must follow
            // the renaming too.
            for (std::uint32_t& bit : jump->bits) rename(bit);
        }
    }
    for (const auto& [local, target] : renamed) {
        // The measured mark moves from the local to its destination, which then no longer counts
        // as set on reading.
        if (context.measured_bits.erase(local) != 0) {
            context.measured_bits.insert(target);
            context.bits_set_on_reading.erase(target);
        }
    }
    return {};
}

// Undoes the increment of nesting_depth on every way out of qasm_inline_subroutine, the early
// diagnostics included.
struct DepthGuard {
    ElabContext& context;
    ~DepthGuard() { --context.nesting_depth; }
};

}  // namespace

// Expands one call at the end of context.steps and answers the returned value or bits, or an empty
// optional when nothing is returned. The body is walked under a frame and scope of its own and its
// paths are joined; both are then removed, and only after that are `mutable` arrays written back
// and returned bits moved into `destination`. The name must be a defined subroutine: an unknown
// one throws.
QasmResult<std::optional<ExprResult>> qasm_inline_subroutine(ElabContext& context, std::string_view name,
                                                             std::span<const Expression> arguments,
                                                             const Span& span,
                                                             std::optional<RegisterList> destination) {
    if (context.nesting_depth >= qasm_depth_limit) return qasm_too_deep_here(context, span);
    ++context.nesting_depth;
    DepthGuard depth_guard{context};

    const auto found = context.subroutines.find(std::string(name));
    if (found == context.subroutines.end()) throw std::logic_error("a subroutine the caller named");
    const SubroutineDefinition& definition = *found->second;
    // Since bodies are expanded in place, a subroutine that calls itself would run into this bound
    // instead of being expanded without end.
    if (context.subroutine_depth >= qasm_definition_depth_limit) {
        return qasm_error(context, "Q209", span, "subroutine calls nest deeper than 32");
    }
    if (arguments.size() != definition.parameters.size()) {
        return qasm_error(context, "Q104", span,
                          qasm_message({name, " takes ", std::to_string(definition.parameters.size()),
                                        " arguments, given ", std::to_string(arguments.size())}));
    }
    std::vector<WriteBack> write_backs;
    auto scope = bind_arguments(context, definition, arguments, write_backs);
    if (!scope) return std::move(scope).take_diagnostic();
    std::optional<ValueType> return_type;
    // Resolved while the caller's scopes are still current. Like the checks above, a failure here
    // leaves no frame or scope to undo.
    if (definition.return_type) {
        auto type = qasm_resolve_type(context, *definition.return_type);
        if (!type) return std::move(type).take_diagnostic();
        return_type = std::move(*type);
    }

    const std::size_t base = context.scopes.size();
    const std::size_t frames = context.call_frames.size();
    SubroutineFrame entry;
    entry.return_type = std::move(return_type);
    // The index the body's scope is about to take: a lookup goes no lower, apart from the global
    // scope.
    entry.scope_base = base;
    entry.measured_depth_at_entry = context.measured_condition_depth;
    // This count and the local bit count below mark where the call's own steps and bits begin;
    // move_into_destination relies on both.
    entry.step_count_at_entry = context.steps.size();
    entry.destination = std::move(destination);
    entry.local_bit_count_at_entry = context.local_bit_count;
    context.call_frames.push_back(std::move(entry));
    context.scopes.push_back(std::move(*scope));
    ++context.subroutine_depth;

    QasmResult<FlowSignal> walked = FlowSignal::Normal;
    for (const Statement& statement : definition.body) {
        walked = qasm_elab_guarded(context, statement);
        if (!walked || *walked != FlowSignal::Normal) break;
    }
    --context.subroutine_depth;
    if (context.call_frames.size() != frames + 1 || context.scopes.size() < base + 1) {
        throw std::logic_error("the subroutine's frame and scope");
    }
    SubroutineFrame frame = std::move(context.call_frames.back());
    if (!walked) {
        // States held for returns met before the failure still count in held_bytes, so they are
        // given back before the frame goes.
        for (HeldScopes& held : frame.scope_states) qasm_release_scopes(context, held);
        context.call_frames.pop_back();
        context.scopes.resize(base);
        return std::move(walked).take_diagnostic();
    }
    const FlowSignal signal = *walked;

    // The recorded return jumps land on the step right after the body, whose number is known only
    // now.
    qasm_patch_jumps(context.steps, frame.return_jumps, context.steps.size());
    if (!frame.scope_states.empty()) {
        std::vector<ScopeStack> paths;
        paths.reserve(frame.scope_states.size() + 1);
        for (HeldScopes& held : frame.scope_states) paths.push_back(qasm_release_scopes(context, held));
        // The scopes as the walk left them are one more path, unless it ended in a return without
        // plain_return set.
        if (signal != FlowSignal::Return || frame.plain_return) paths.push_back(std::move(context.scopes));
        // Merged down to the body's own scope, so the `mutable` parameters are joined too.
        context.scopes = qasm_merge_scope_states(std::move(paths), base + 1);
    }
    // Copied out before the body's scope is cut, because the write-back must run with the frame
    // and scope gone, when the names in the arguments mean the caller's variables again.
    std::vector<VariableBinding> final_values;
    final_values.reserve(write_backs.size());
    for (const WriteBack& entry : write_backs) final_values.push_back(context.scopes[base].at(*entry.parameter).as_variable());
    context.call_frames.pop_back();
    context.scopes.resize(base);

    for (std::size_t i = 0; i < write_backs.size(); ++i) {
        if (auto done = write_back(context, write_backs[i], final_values[i]); !done) {
            return std::move(done).take_diagnostic();
        }
    }
    if (signal == FlowSignal::End) {
        return qasm_error(context, "Q005", span, "`end` inside a subroutine ends the program; write it at the top level");
    }
    if (!frame.returned_bits) {
        if (frame.return_value) return std::optional<ExprResult>(ExprResult::value(std::move(*frame.return_value)));
        return std::optional<ExprResult>();
    }
    const RegisterRef& returned = *frame.returned_bits;
    const std::string label(name);
    // Nothing needs renaming when no destination was given or the returned bits already equal the
    // destination's.
    if (!frame.destination || *returned.entries == **frame.destination) {
        return std::optional<ExprResult>(ExprResult::bit_register(returned.entries, label));
    }
    if (auto moved = move_into_destination(context, frame, returned, *frame.destination, name, span); !moved) {
        return std::move(moved).take_diagnostic();
    }
    return std::optional<ExprResult>(ExprResult::bit_register(*frame.destination, label));
}

}  // namespace vop::qasm
