// The walker's arms for classical statements: declarations of variables, constants, inputs,
// outputs and bit registers; assignments; calls standing as statements. Classical values
// live only on reading; bits are written at run time by measurement alone.
#include <string>

#include "qasm/elab/arms.hpp"
#include "qasm/elab/assignment.hpp"
#include "qasm/elab/gate_operands.hpp"
#include "qasm/elab/subroutines.hpp"

namespace vop::qasm {

namespace {

// Both tests are needed, since a block adds a scope and a call adds a frame. The body of an `if`
// decided by its first true condition shares the enclosing scope, so a declaration there can still
// count as top level.
bool is_top_level(const ElabContext& context) { return context.scopes.size() == 1 && context.call_frames.empty(); }

ValueType bit_type(std::uint32_t width) {
    ValueType type;
    type.kind = ValueTypeKind::Bit;
    type.width = width;
    return type;
}

const Expression::Call* as_call(const Expression& expression) {
    return std::get_if<Expression::Call>(&expression.payload);
}

Diagnostic no_value_returned(const ElabContext& context, const Span& span, std::string_view name) {
    return qasm_error(context, "Q110", span, std::string(name) + " returns no value");
}

Diagnostic extern_call_refusal(const ElabContext& context, const Span& span, std::string_view name) {
    return qasm_error(context, "Q125", span,
                      std::string(name) + " is an `extern`: its body is outside the program, so the reader cannot run it");
}

// Bits known on reading given to bits: Q319 under a condition on measured bits or into bits a
// measurement wrote.
QasmStatus set_known_bits(ElabContext& context, const Statement& statement, std::string_view name,
                          const RegisterList& bits, ClassicalValue value, const Span& span) {
    bool into_measured = false;
    // One measured bit among the targets is enough to refuse the whole assignment.
    for (const std::uint32_t b : *bits) into_measured = into_measured || context.measured_bits.count(b) != 0;
    // A value set on reading would hold for each run alike, whereas these bits, or the reaching of
    // this statement, differ from run to run. The test comes before the conversion, so Q319 is
    // reported ahead of a type mismatch.
    if (context.measured_condition_depth != 0 || into_measured) {
        return qasm_error(context, "Q319", statement.span,
                          "only measurement results may be assigned to bits that a measurement has written, or "
                          "under a condition on measured bits");
    }
    auto converted =
        qasm_coerce_value(context, std::move(value), bit_type(static_cast<std::uint32_t>(bits->size())), name, span);
    if (!converted) return std::move(converted).take_diagnostic();
    qasm_set_bits_on_reading(context, *bits, *converted);
    return {};
}

// A subroutine's result given to bits: its bits were written in place; a value is set on
// reading. Nothing when the expression is no call of a subroutine or an `extern`.
std::optional<QasmStatus> call_into_bits(ElabContext& context, const Statement& statement, std::string_view name,
                                         const RegisterList& bits, const Expression& value) {
    // The result has three forms: nothing means the caller should go on and treat the value as
    // something else, an engaged failure is an error to return, and an engaged success means the
    // bits are already set.
    const Expression::Call* call = as_call(value);
    if (call == nullptr) return std::nullopt;
    const std::string& callee = call->name().text;
    if (context.subroutines.count(callee) != 0) {
        // The target bits are handed to the inliner so that measured results can go straight into
        // them.
        auto returned = qasm_inline_subroutine(context, callee, call->arguments(), value.span, bits);
        if (!returned) return QasmStatus(std::move(returned).take_diagnostic());
        if (!*returned) return QasmStatus(no_value_returned(context, value.span, callee));
        // The returned result is no value on reading, so there is nothing left to store.
        if (!(*returned)->is_value()) return QasmStatus();
        return set_known_bits(context, statement, name, bits, std::move((*returned)->as_value()), value.span);
    }
    if (context.extern_names.count(callee) != 0) return QasmStatus(extern_call_refusal(context, value.span, callee));
    // Other calls, such as those of built-in functions, are left to ordinary evaluation.
    return std::nullopt;
}

// The initial value of a bit register: a subroutine's result, a measurement, or bits known on
// reading.
QasmStatus initialise_bits(ElabContext& context, const Statement& statement, const std::string& name,
                           const RegisterList& bits, const Expression& value) {
    // Calls are tried before evaluation because a subroutine has to be inlined with the target
    // bits at hand.
    if (std::optional<QasmStatus> called = call_into_bits(context, statement, name, bits, value)) return std::move(*called);
    if (const auto* measured = std::get_if<Expression::Measure>(&value.payload)) {
        auto qubits = qasm_resolve_operand(context, *measured->operand);
        if (!qubits) return std::move(qubits).take_diagnostic();
        return qasm_measure_into_bits(context, *qubits, *bits, statement.span);
    }
    auto result = qasm_eval_value(context, value);
    if (!result) return std::move(result).take_diagnostic();
    // Registers and results not known on reading are both refused here, since a bit can only start
    // from a known value or a measurement.
    if (!result->is_value()) {
        return qasm_error(context, "Q319", value.span,
                          "a bit's initial value is a measurement or a value known on reading");
    }
    // The value is fitted to the register's full width before any bit is set, so a failed
    // conversion leaves the bits as they were.
    auto converted = qasm_coerce_value(context, std::move(result->as_value()),
                                       bit_type(static_cast<std::uint32_t>(bits->size())), name, value.span);
    if (!converted) return std::move(converted).take_diagnostic();
    qasm_set_bits_on_reading(context, *bits, *converted);
    return {};
}

ArmResult declare_bit_register(ElabContext& context, const Statement& statement,
                               const Statement::ClassicalDeclaration& declaration) {
    if (declaration.qualifier == Qualifier::Input) {
        return qasm_error(context, "Q115", statement.span, "only `int` and `uint` are read here, not `bit`");
    }
    auto type = qasm_resolve_type(context, *declaration.type);
    if (!type) return std::move(type).take_diagnostic();
    // `bit c` without a size is a register of one bit.
    const std::uint32_t width = type->width.value_or(1);
    // Four bytes for each bit number plus a flat 32, so a width of 100 costs 432. The product is
    // formed in 64 bits and charged before the list is built, so an enormous width is refused
    // before memory is taken for it.
    if (auto charged = qasm_charge_value_memory(context, true, 4 * std::uint64_t{width} + 32, statement.span);
        !charged) {
        return std::move(charged).take_diagnostic();
    }
    const Identifier& name = declaration.name;
    RegisterList bits;
    if (!is_top_level(context)) {
        if (auto checked = qasm_check_new_name(context, name, "register"); !checked) {
            return std::move(checked).take_diagnostic();
        }
        // Registers in blocks and subroutines get their bits from `qasm_local_bits`; the numbering
        // by `bit_count` below is for top-level ones.
        bits = qasm_local_bits(context, width);
    } else {
        if (qasm_is_reserved_name(name.text)) {
            return qasm_error(context, "Q106", name.span,
                              "`" + name.text + "` is a word of the language; give the register another name");
        }
        if (scope_lookup(context, name.text) != nullptr) {
            return qasm_error(context, "Q101", name.span, name.text + " is declared twice");
        }
        // Top-level registers are numbered in the order they are declared. With `bit_count` at 5,
        // a width of 3 takes bits 5, 6 and 7 and leaves the count at 8.
        const std::uint32_t first = context.bit_count;
        const std::uint32_t next = first + width;
        // An unsigned sum that wraps comes out below its start: 4294967290 + 10 gives 4. The test
        // stands before the count is stored, so a refused register leaves it unchanged.
        if (next < first) return qasm_too_many_bits(context.text, statement.span);
        context.bit_count = next;
        context.bits_declared = true;
        std::vector<std::uint32_t> numbers(width);
        for (std::uint32_t k = 0; k < width; ++k) numbers[k] = first + k;
        bits = make_register_list(std::move(numbers));
    }
    // The binding holds bit numbers, not a value, so it can be made before the initial value is
    // read; that value is then written through the same list.
    scope_bind(context.scopes, name.text, Binding::bits(bits));
    if (declaration.qualifier == Qualifier::Output) {
        context.output_declarations.emplace_back(name.text, statement.span);
    }
    if (declaration.value) {
        if (auto done = initialise_bits(context, statement, name.text, bits, *declaration.value); !done) {
            return std::move(done).take_diagnostic();
        }
    }
    return FlowSignal::Normal;
}

ArmResult declare_variable(ElabContext& context, const Statement& statement,
                           const Statement::ClassicalDeclaration& declaration) {
    auto type = qasm_resolve_type(context, *declaration.type);
    if (!type) return std::move(type).take_diagnostic();
    const Identifier& name = declaration.name;
    // Decides both how the name check words its error and whether an `input` of this type is
    // accepted.
    const bool integer = type->kind == ValueTypeKind::Int || type->kind == ValueTypeKind::Uint;
    if (auto checked = qasm_check_new_name(context, name, integer ? "integer" : "variable"); !checked) {
        return std::move(checked).take_diagnostic();
    }
    VariableRole role = VariableRole::Ordinary;
    std::optional<ClassicalValue> value;
    // Set when the initial value exists but is not known on reading. The variable is then declared
    // with an empty `value`, and the binding keeps the explanation.
    std::optional<std::string> reason;
    switch (declaration.qualifier) {
    case Qualifier::None:
    case Qualifier::Output: {
        role = declaration.qualifier == Qualifier::Output ? VariableRole::Output : VariableRole::Ordinary;
        if (declaration.value) {
            // Evaluated before the name is bound, so an initial value cannot see the variable it
            // belongs to.
            auto result = qasm_eval_value(context, *declaration.value);
            if (!result) return std::move(result).take_diagnostic();
            switch (result->kind()) {
            case ExprResultKind::Value: {
                auto converted = qasm_coerce_value(context, std::move(result->as_value()), *type, name.text,
                                                   declaration.value->span);
                if (!converted) return std::move(converted).take_diagnostic();
                value = std::move(*converted);
                break;
            }
            case ExprResultKind::BitRegister:
                return qasm_measured_bits_error(context, result->as_bit_register().name, declaration.value->span);
            case ExprResultKind::QubitRegister:
                return qasm_qubits_not_value(context, result->as_qubit_register().name, declaration.value->span);
            // Not an error: the declaration stands and only the knowledge of its value is missing.
            case ExprResultKind::NotKnown: reason = result->as_not_known().reason; break;
            }
        } else if (type->kind == ValueTypeKind::Stretch) {
            // A `stretch` without a value has no length yet, so it becomes a symbolic duration
            // that carries its own name.
            value = ClassicalValue::duration(DurationValue{DurationForm::Symbolic, 0, name.text});
        } else {
            const TypeBytes size = qasm_type_bytes(*type);
            // Charged from the type alone, before the default value is built, so a huge array is
            // refused before it takes memory. Written initial values do not pass through this
            // charge.
            if (auto charged = qasm_charge_value_memory(context, size.known, size.bytes, statement.span); !charged) {
                return std::move(charged).take_diagnostic();
            }
            value = qasm_default_value(*type);
        }
        break;
    }
    case Qualifier::Const: {
        role = VariableRole::Constant;
        if (!declaration.value) {
            return qasm_error(context, "Q004", statement.span, "the constant " + name.text + " needs a value");
        }
        // Unlike an ordinary initial value, a constant's must be known on reading, so there is no
        // branch for an unknown one.
        auto known = qasm_eval_known(context, *declaration.value);
        if (!known) return std::move(known).take_diagnostic();
        auto converted = qasm_coerce_value(context, std::move(*known), *type, name.text, declaration.value->span);
        if (!converted) return std::move(converted).take_diagnostic();
        value = std::move(*converted);
        break;
    }
    case Qualifier::Input: {
        role = VariableRole::Input;
        const std::string keyword(qasm_type_keyword(declaration.type->kind));
        if (!integer) {
            return qasm_error(context, "Q115", statement.span, "only `int` and `uint` are read here, not `" + keyword + "`");
        }
        // The type is tested before the value is looked up, so an input of an unsupported type
        // reports Q115 even when no value was given for it.
        auto given = context.inputs.find(name.text);
        if (given == context.inputs.end()) {
            return qasm_error(context, "Q114", statement.span,
                              "the program takes `input " + keyword + " " + name.text + "`; give " + name.text +
                                  " a value");
        }
        // Noted before the conversion, so the name counts as declared even if the given number
        // does not fit its type.
        context.declared_inputs.insert(name.text);
        // The number given from outside goes through the same conversion to the declared type as a
        // value written in the program.
        auto converted = qasm_coerce_value(context, ClassicalValue::integer(given->second), *type, name.text,
                                           statement.span);
        if (!converted) return std::move(converted).take_diagnostic();
        value = std::move(*converted);
        break;
    }
    }
    // Outputs are listed only once their initial value has been accepted, in the order of their
    // declarations.
    if (declaration.qualifier == Qualifier::Output) {
        context.output_declarations.emplace_back(name.text, statement.span);
    }
    // `type` and `value` are moved from here, so nothing after this line may read them.
    scope_bind(context.scopes, name.text, Binding::variable(std::move(*type), std::move(value), role, std::move(reason)));
    return FlowSignal::Normal;
}

// The root name of an assignment's target: a name, or the name an index is applied to.
const Text* target_name(const Expression& target) {
    if (const auto* name = std::get_if<Expression::Name>(&target.payload)) return &name->text;
    if (const auto* index = std::get_if<Expression::Index>(&target.payload)) {
        // Only an index applied directly to a name is followed. Anything else gives null, which
        // `qasm_elab_assignment` reports as Q110.
        if (const auto* base = std::get_if<Expression::Name>(&index->base().payload)) return &base->text;
    }
    return nullptr;
}

ArmResult assign_bits(ElabContext& context, const Statement& statement, const Statement::Assignment& assignment,
                      const std::string& name, const Binding* binding) {
    // `binding` is null when an unknown name is given a measurement; the target is then left to
    // `qasm_resolve_bit_target`.
    if (binding != nullptr && binding->as_bits().subroutine_argument) {
        return qasm_error(context, "Q319", assignment.target.span,
                          "`" + name + "` is a subroutine's argument: it is read, not written");
    }
    auto bits = qasm_resolve_bit_target(context, assignment.target);
    if (!bits) return std::move(bits).take_diagnostic();
    const Expression& value = *assignment.value;
    const bool plain = assignment.op == "=";
    if (plain) {
        // Tried ahead of evaluation for the same reason as in an initial value: the subroutine
        // needs the target bits while it is inlined.
        if (std::optional<QasmStatus> called = call_into_bits(context, statement, name, *bits, value)) {
            if (!*called) return std::move(*called).take_diagnostic();
            return FlowSignal::Normal;
        }
        if (const auto* measured = std::get_if<Expression::Measure>(&value.payload)) {
            auto qubits = qasm_resolve_operand(context, *measured->operand);
            if (!qubits) return std::move(qubits).take_diagnostic();
            auto done = qasm_measure_into_bits(context, *qubits, **bits, statement.span);
            if (!done) return std::move(done).take_diagnostic();
            return FlowSignal::Normal;
        }
    }
    // Compound assignments come here directly. Their value is still evaluated, so an error inside
    // it is reported before the general refusal below.
    auto result = qasm_eval_value(context, value);
    if (!result) return std::move(result).take_diagnostic();
    if (plain && result->is_value()) {
        auto done = set_known_bits(context, statement, name, *bits, std::move(result->as_value()), statement.span);
        if (!done) return std::move(done).take_diagnostic();
        return FlowSignal::Normal;
    }
    // Left over are compound operators, other registers and values not known on reading, for
    // instance `c = d` with d a measured register.
    return qasm_error(context, "Q319", statement.span, "only measurement results may be assigned to bits");
}

// Whether evaluating the index items can read nothing but literals and names other than `name`.
bool index_reads_other_names(std::span<const Expression> items, std::string_view name) {
    // A short list of harmless forms; anything else counts as a possible read of the name. For
    // target `a`, the index in `a[i]` passes and the one in `a[a[0]]` does not. `a[i+1]` fails
    // too, which costs only a copy.
    for (const Expression& item : items) {
        switch (item.kind()) {
        case ExpressionKind::IntegerLiteral: break;
        case ExpressionKind::Name:
            if (std::get<Expression::Name>(item.payload).text == name) return false;
            break;
        case ExpressionKind::Range: {
            const auto& range = std::get<Expression::Range>(item.payload);
            // A range may omit any of its three parts, as in `a[:3]`, so each is tested for
            // presence first.
            for (const Owned<Expression>* part : {&range.start(), &range.step(), &range.end()}) {
                if (*part && !index_reads_other_names(std::span<const Expression>(&**part, 1), name)) return false;
            }
            break;
        }
        case ExpressionKind::BracedList:
            if (!index_reads_other_names(std::get<Expression::BracedList>(item.payload).items, name)) return false;
            break;
        default: return false;
        }
    }
    return true;
}

ArmResult assign_variable(ElabContext& context, const Statement& statement, const Statement::Assignment& assignment,
                          const std::string& name) {
    const Expression& target = assignment.target;
    const Expression& value_expression = *assignment.value;
    const auto* index = std::get_if<Expression::Index>(&target.payload);

    // A placeholder, since the variable needs some value to start with; both branches below
    // replace it or return.
    QasmResult<ExprResult> result = ExprResult::not_known("");
    if (const Expression::Call* call = as_call(value_expression);
        call != nullptr && context.subroutines.count(call->name().text) != 0) {
        // Inlined here without target bits, so only a result that is a value on reading can be
        // used.
        auto returned = qasm_inline_subroutine(context, call->name().text, call->arguments(), value_expression.span);
        if (!returned) return std::move(returned).take_diagnostic();
        if (!*returned) return no_value_returned(context, value_expression.span, call->name().text);
        if (!(*returned)->is_value()) {
            return qasm_measured_bits_error(context, call->name().text, value_expression.span);
        }
        result = std::move(**returned);
    } else {
        result = qasm_eval_value(context, value_expression);
        if (!result) return std::move(result).take_diagnostic();
    }
    switch (result->kind()) {
    case ExprResultKind::Value: break;
    case ExprResultKind::BitRegister:
        return qasm_measured_bits_error(context, result->as_bit_register().name, value_expression.span);
    case ExprResultKind::QubitRegister:
        return qasm_qubits_not_value(context, result->as_qubit_register().name, value_expression.span);
    case ExprResultKind::NotKnown: {
        // The entire variable becomes unknown, even if the target is one element or the operator
        // is compound: after `a[2] = x` with x unknown, nothing of `a` is known. The caller has
        // made sure the name is bound.
        VariableBinding& variable = scope_lookup_mut(context, name)->as_variable();
        variable.value.reset();
        variable.reason = result->as_not_known().reason;
        return FlowSignal::Normal;
    }
    }
    ClassicalValue value = std::move(result->as_value());

    if (assignment.op != "=") {
        const VariableBinding& variable = scope_lookup(context, name)->as_variable();
        // Combining with an unknown left side stays unknown, so the variable and its recorded
        // reason are left alone.
        if (!variable.value) return FlowSignal::Normal;
        // Copied, because the old value must stay in the variable until the new one has been
        // computed and converted.
        ClassicalValue left = *variable.value;
        if (index != nullptr) {
            // For `a[1] += 2` only the element takes part in the operation; the result is written
            // back to the same index further down.
            auto part = qasm_index_value(context, left, index->items(), target.span);
            if (!part) return std::move(part).take_diagnostic();
            left = std::move(*part);
        }
        // Drops the final `=`, so `+=` becomes `+` and `<<=` becomes `<<`.
        const std::string_view op = std::string_view(assignment.op).substr(0, assignment.op.size() - 1);
        // A left shift depends on how many bits the declared `uint` has, which the bare value does
        // not tell. Other operators, and shifts of targets without such a width, go through
        // `qasm_binary_op`.
        const std::optional<std::uint32_t> width = op == "<<" ? declared_uint_width(context, target) : std::nullopt;
        if (width) {
            auto shifted = qasm_shift_left_sized(context, ExprResult::value(std::move(left)),
                                                 ExprResult::value(std::move(value)), *width, statement.span);
            if (!shifted) return std::move(shifted).take_diagnostic();
            if (!shifted->is_value()) {
                return qasm_error(context, "Q116", statement.span, "not known on reading: `" + name + "`");
            }
            value = std::move(shifted->as_value());
        } else {
            auto combined = qasm_binary_op(context, op, std::move(left), std::move(value), statement.span);
            if (!combined) return std::move(combined).take_diagnostic();
            value = std::move(*combined);
        }
    }

    VariableBinding& variable = qasm_assignment_binding(context, name)->as_variable();
    // A copy, so that the type stays valid however the binding is looked up or changed below.
    const ValueType type = variable.type;
    QasmResult<ClassicalValue> converted = ClassicalValue();
    if (index != nullptr) {
        // An element can only be replaced inside a whole that is known; assigning the full
        // variable is how it becomes known again.
        if (!variable.value) {
            return qasm_error(context, "Q116", statement.span,
                              "`" + name + "` is not known on reading, so one of its elements cannot be set");
        }
        // An array shared with a state kept for a join is copied by the write: a value made.
        if (variable.value->kind() == ValueKind::Array && variable.value->shares_array()) {
            // The whole array is charged, not just the element, because the write duplicates all
            // of it.
            const std::uint64_t bytes = qasm_value_bytes(*variable.value);
            if (auto charged = qasm_charge_value_memory(context, true, bytes, statement.span); !charged) {
                return std::move(charged).take_diagnostic();
            }
        }
        VariableBinding& target = qasm_assignment_binding(context, name)->as_variable();
        // Index items that cannot read the variable let its value move instead of being copied.
        ClassicalValue current = index_reads_other_names(index->items(), name) ? std::move(*target.value)
                                                                                : *target.value;
        converted = qasm_assign_indexed(context, std::move(current), index->items(), std::move(value), type, name,
                                        statement.span);
        if (!converted) return std::move(converted).take_diagnostic();
    } else {
        // A plain target takes the declared type of the variable, whatever type the value had.
        converted = qasm_coerce_value(context, std::move(value), type, name, statement.span);
        if (!converted) return std::move(converted).take_diagnostic();
    }
    VariableBinding& stored = qasm_assignment_binding(context, name)->as_variable();
    stored.value = std::move(*converted);
    // A known value must not keep the explanation from a time when it was unknown.
    stored.reason.reset();
    return FlowSignal::Normal;
}

}  // namespace

ArmResult qasm_elab_classical_declaration(ElabContext& context, const Statement& statement,
                                          const Statement::ClassicalDeclaration& declaration) {
    // A `const bit` is a value fixed on reading and takes no bit numbers, so it is declared like
    // any other constant.
    if (declaration.type->kind == ClassicalTypeKind::Bit && declaration.qualifier != Qualifier::Const) {
        return declare_bit_register(context, statement, declaration);
    }
    return declare_variable(context, statement, declaration);
}

ArmResult qasm_elab_assignment(ElabContext& context, const Statement& statement,
                               const Statement::Assignment& assignment) {
    const Text* root = target_name(assignment.target);
    if (root == nullptr) {
        return qasm_error(context, "Q110", assignment.target.span,
                          "an assignment's target is a variable or a register's bits");
    }
    // An own copy, so the name does not depend on the expression it was read from.
    const std::string name = *root;
    const Binding* binding = scope_lookup(context, name);
    const bool measured_value = assignment.value->kind() == ExpressionKind::Measure;
    // An unknown name given a measurement is sent along too, so the error for it comes from
    // resolving it as a bit target.
    if ((binding != nullptr && binding->is_bits()) || (binding == nullptr && measured_value)) {
        return assign_bits(context, statement, assignment, name, binding);
    }
    // The name is bound at this point, since unknown ones with a measurement were sent to
    // `assign_bits`; the complaint is about its kind.
    if (measured_value) {
        return qasm_error(context, "Q128", assignment.value->span,
                          "`" + name + "` is not a bit: a measurement gives bits");
    }
    if (binding == nullptr) return qasm_error(context, "Q102", assignment.target.span, "unknown name " + name);
    if (binding->is_qubits()) {
        return qasm_error(context, "Q110", assignment.target.span, "`" + name + "` is qubits; qubits are changed by gates");
    }
    // Names that may not be written are refused before the right side is evaluated, so a
    // subroutine called there is not inlined for nothing.
    switch (binding->as_variable().role) {
    case VariableRole::ReadonlyArray:
        return qasm_error(context, "Q131", assignment.target.span,
                          "`" + name +
                              "` is a `readonly` array argument: a reference to the caller's array, which this "
                              "subroutine reads and does not change; declare it `mutable` to write it");
    case VariableRole::Constant:
        return qasm_error(context, "Q127", assignment.target.span, "`" + name + "` is a constant; it cannot be assigned");
    case VariableRole::Input:
        return qasm_error(context, "Q127", assignment.target.span, "`" + name + "` is an input; it cannot be assigned");
    case VariableRole::LoopVariable:
        return qasm_error(context, "Q127", assignment.target.span,
                          "`" + name + "` is a loop's variable; it cannot be assigned");
    case VariableRole::Ordinary:
    case VariableRole::Output: break;
    }
    return assign_variable(context, statement, assignment, name);
}

ArmResult qasm_elab_call_statement(ElabContext& context, const Statement& statement, const Statement::Call& call) {
    if (context.subroutines.count(call.name.text) != 0) {
        // The result is dropped, so a subroutine that returns nothing is fine here, unlike in an
        // assignment.
        auto returned = qasm_inline_subroutine(context, call.name.text, call.arguments, statement.span);
        if (!returned) return std::move(returned).take_diagnostic();
        return FlowSignal::Normal;
    }
    // Calls of anything but a subroutine are wrapped as an expression, with name and arguments
    // copied, so the usual evaluator checks them. Its result is discarded and only errors are
    // passed on.
    Expression node(Expression::Call{Owned<CallParts>(CallParts{call.name, call.arguments})}, statement.span);
    auto result = qasm_eval_expr(context, node);
    if (!result) return std::move(result).take_diagnostic();
    return FlowSignal::Normal;
}

}  // namespace vop::qasm
