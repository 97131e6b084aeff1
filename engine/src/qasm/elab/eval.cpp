// Expression evaluation on reading: the nesting guard around every node, names and the
// built-in constants, index expressions and calls; every other kind goes to its own file.
#include <string>

#include "core/bits.hpp"
#include "qasm/elab/context.hpp"
#include "qasm/elab/derivative_rows.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/subroutines.hpp"
#include "qasm/elab/value.hpp"
#include "qasm/library.hpp"

namespace vop::qasm {

namespace {

// The doubles are built from their bit patterns, so no decimal text is parsed or rounded. The
// ASCII name and the symbol give the same bits, and a name that is neither yields nothing, which
// lets eval_name go on to its next lookup.
std::optional<double> builtin_constant(std::string_view name) {
    if (name == "pi" || name == "π") return bits_double(0x400921FB54442D18ull);
    if (name == "tau" || name == "τ") return bits_double(0x401921FB54442D18ull);
    if (name == "euler" || name == "ℯ") return bits_double(0x4005BF0A8B145769ull);
    return std::nullopt;
}

// A copy of a value read from a variable; bits and arrays are charged by their size.
QasmResult<ExprResult> copied_value(ElabContext& context, const ClassicalValue& value, const Span& span) {
    if (value.kind() == ValueKind::Bits || value.kind() == ValueKind::Array) {
        // The charge comes before the copy, so a refused charge returns its diagnostic with
        // nothing copied. Other kinds of value skip the charge.
        QasmStatus charged = qasm_charge_value_steps(context, qasm_value_bytes(value), span);
        if (!charged) return std::move(charged).take_diagnostic();
    }
    return ExprResult::value(value);
}

// The order of lookups decides what a name means: built-in constants first, then physical qubits,
// then followed inputs, and the scopes last. A variable bound as `pi` would therefore not be
// reached here, since the constant answers before scope_lookup runs.
QasmResult<ExprResult> eval_name(ElabContext& context, const Expression& expression) {
    const std::string& name = std::get<Expression::Name>(expression.payload).text;
    if (std::optional<double> constant = builtin_constant(name)) return ExprResult::value(ClassicalValue::real(*constant));
    if (std::optional<std::uint32_t> physical = qasm_physical_qubit(name)) {
        // Physical qubits count from zero, so the index must stay below the count: with 5 qubits
        // `$4` passes and `$5` gives Q107.
        if (*physical >= context.qubit_count)
            return qasm_error(context, "Q107", expression.span,
                              qasm_message({"$", std::to_string(*physical), " is outside the program's ",
                                            std::to_string(context.qubit_count), " qubits"}));
        return ExprResult::qubit_register(make_register_list({*physical}), name);
    }
    // While inputs are followed, a name that has a row may be read by the ordinary lookup only
    // during the evaluation of a gate's argument, when the counter is not zero. Elsewhere it is
    // diverted here, before its binding is looked at, so the plain value is not handed out without
    // its row.
    if (context.followed_inputs && context.gate_argument_evaluations == 0 && qasm_name_row(context, name)) {
        return followed_name_read_elsewhere(context, name, expression.span);
    }
    const Binding* binding = scope_lookup(context, name);
    if (binding == nullptr) return qasm_error(context, "Q102", expression.span, qasm_message({"unknown name ", name}));
    // Registers come back as lists of entries under their name, not as values. Bits are turned
    // into a value later, by qasm_result_value, once a caller needs one.
    if (binding->is_qubits()) return ExprResult::qubit_register(binding->as_qubits().qubits, name);
    if (binding->is_bits()) return ExprResult::bit_register(binding->as_bits().bits, name);
    const VariableBinding& variable = binding->as_variable();
    // A variable without a value is not an error at this point: the reason travels in the result,
    // and qasm_eval_known makes a Q116 of it if a value is required.
    if (!variable.value) return ExprResult::not_known(variable.reason ? *variable.reason : qasm_message({"`", name, "` is not known on reading"}));
    return copied_value(context, *variable.value, expression.span);
}

bool is_set_or_range(const Expression& item) {
    return item.kind() == ExpressionKind::BracedList || item.kind() == ExpressionKind::Range;
}

// The element of a known array variable reached through `positions`, or null when the
// variable is not a known array all the way down. Looked up afresh each time, since an
// index expression may itself change the scopes.
const ClassicalValue* array_element(const ElabContext& context, std::string_view name,
                                    std::span<const std::uint64_t> positions) {
    const Binding* binding = scope_lookup(context, name);
    if (binding == nullptr || !binding->is_variable() || !binding->as_variable().value) return nullptr;
    const ClassicalValue* current = &*binding->as_variable().value;
    // Each position goes one level deeper, so {1, 0} on [[1, 2], [3, 4]] reaches 3, and no
    // positions at all give the variable's own value. The bound is tested again here because the
    // array may have changed since the position was worked out.
    for (std::uint64_t p : positions) {
        if (current->kind() != ValueKind::Array || p >= current->as_array().size()) return nullptr;
        current = &current->as_array()[p];
    }
    return current;
}

// `a[i][j]` of a known array read without copying the array; nothing when the base is
// not such an array, and the caller evaluates the index the ordinary way.
std::optional<QasmResult<ExprResult>> read_in_place(ElabContext& context, const Expression::Index& index,
                                                    const Expression& expression) {
    const Expression& base = index.base();
    if (base.kind() != ExpressionKind::Name) return std::nullopt;
    // A set or a range can pick several elements, which a single pointer to one element can't
    // express, so such an index is left to the ordinary path.
    for (const Expression& item : index.items())
        if (is_set_or_range(item)) return std::nullopt;
    const std::string& name = std::get<Expression::Name>(base.payload).text;
    // eval_name lets a constant win over a variable of the same name; without this test `pi[0]`
    // would read a variable here that the ordinary path never sees.
    if (builtin_constant(name)) return std::nullopt;
    std::vector<std::uint64_t> positions;
    for (const Expression& item : index.items()) {
        // This pointer serves only to read the length. It must not be used after the index below
        // is evaluated, because that may change the scopes and leave it dangling.
        const ClassicalValue* current = array_element(context, name, positions);
        if (current == nullptr || current->kind() != ValueKind::Array) return std::nullopt;
        const std::uint64_t length = current->as_array().size();
        QasmResult<std::vector<std::uint64_t>> at =
            qasm_index_positions(context, "the array", length, std::span<const Expression>(&item, 1), expression.span);
        if (!at) return QasmResult<ExprResult>(std::move(at).take_diagnostic());
        // front() relies on a plain index yielding at least one position when it succeeds.
        positions.push_back(at->front());
    }
    // The last lookup happens after all the indices have been evaluated, so the element is taken
    // from the array as it then stands.
    const ClassicalValue* element = array_element(context, name, positions);
    if (element == nullptr) return std::nullopt;
    return copied_value(context, *element, expression.span);
}

QasmResult<ExprResult> eval_index(ElabContext& context, const Expression& expression) {
    const auto& index = std::get<Expression::Index>(expression.payload);
    // Tried first because evaluating the base by name copies the whole array and charges for it.
    // In place, reading one integer out of a thousand copies that integer alone.
    if (std::optional<QasmResult<ExprResult>> in_place = read_in_place(context, index, expression))
        return std::move(*in_place);
    QasmResult<ExprResult> base = qasm_eval_expr(context, index.base());
    if (!base) return base;
    ExprResult& result = *base;
    switch (result.kind()) {
    case ExprResultKind::Value: {
        QasmResult<ClassicalValue> value = qasm_index_value(context, result.as_value(), index.items(), expression.span);
        if (!value) return std::move(value).take_diagnostic();
        return ExprResult::value(std::move(value).value());
    }
    case ExprResultKind::BitRegister:
    case ExprResultKind::QubitRegister: {
        const bool bits = result.kind() == ExprResultKind::BitRegister;
        // The casts to the shared base are needed for the conditional to compile, as its two arms
        // are different result types.
        const RegisterRef& reg = bits ? static_cast<const RegisterRef&>(result.as_bit_register())
                                      : static_cast<const RegisterRef&>(result.as_qubit_register());
        QasmResult<std::vector<std::uint64_t>> positions =
            qasm_index_positions(context, reg.name, reg.size(), index.items(), expression.span);
        if (!positions) return std::move(positions).take_diagnostic();
        // Indexing a register gives a smaller register, still without values: entries {4, 5, 6} at
        // position {1} leave {5}. The old name is kept, so later messages speak of the register
        // that was written.
        RegisterList picked = register_entries_at(reg.entries, *positions);
        return bits ? ExprResult::bit_register(std::move(picked), reg.name)
                    : ExprResult::qubit_register(std::move(picked), reg.name);
    }
    // A base that is not known stays so and keeps its reason; the index items are not evaluated on
    // this path.
    case ExprResultKind::NotKnown: return base;
    }
    return base;
}

// The program's own subroutines are looked up before externs and built-in functions, so a
// subroutine sharing a built-in's name is the one that runs.
QasmResult<ExprResult> eval_call(ElabContext& context, const Expression& expression) {
    const auto& call = std::get<Expression::Call>(expression.payload);
    const std::string& name = call.name().text;
    if (context.subroutines.count(name) != 0) {
        auto returned = qasm_inline_subroutine(context, name, call.arguments(), expression.span);
        if (!returned) return std::move(returned).take_diagnostic();
        // The outer result tells whether inlining worked, the inner optional whether anything was
        // returned. A missing value is an error here because the call stands where an expression
        // needs one.
        if (!*returned) return qasm_error(context, "Q110", expression.span, qasm_message({name, " returns no value"}));
        return std::move(**returned);
    }
    if (context.extern_names.count(name) != 0)
        return qasm_error(context, "Q125", expression.span,
                          qasm_message({name, " is an `extern`: its body is outside the program, so the reader cannot run it"}));
    if (qasm_is_builtin_function(name)) return qasm_eval_builtin(context, name, call.arguments(), expression);
    // Gates are looked up only to choose the message: a known gate gets Q110 with a hint on how to
    // apply it, and any other name falls through to Q102.
    if (context.gate_definitions.count(name) != 0 || gate_kind_from_name(name))
        return qasm_error(context, "Q110", expression.span,
                          qasm_message({name, " is a gate: apply it to qubits, as `", name, "(…) q;`"}));
    return qasm_error(context, "Q102", call.name().span, qasm_message({"unknown function ", name}));
}

// Picks the evaluator by kind. It is meant to be entered through qasm_eval_expr alone, since it
// does not look at the nesting depth itself.
QasmResult<ExprResult> eval_node(ElabContext& context, const Expression& expression) {
    switch (expression.kind()) {
    case ExpressionKind::IntegerLiteral:
    case ExpressionKind::FloatLiteral:
    case ExpressionKind::ImaginaryLiteral:
    case ExpressionKind::BooleanLiteral:
    case ExpressionKind::DurationLiteral:
    case ExpressionKind::StringLiteral:
    case ExpressionKind::Measure:
    case ExpressionKind::Range:
    case ExpressionKind::DurationOf: {
        // The literal evaluator returns a bare ClassicalValue, so success and failure are both
        // repacked into this function's result type.
        QasmResult<ClassicalValue> value = qasm_eval_literal(context, expression);
        if (!value) return std::move(value).take_diagnostic();
        return ExprResult::value(std::move(value).value());
    }
    case ExpressionKind::Name: return eval_name(context, expression);
    case ExpressionKind::Index: return eval_index(context, expression);
    case ExpressionKind::Unary: {
        const auto& unary = std::get<Expression::Unary>(expression.payload);
        return qasm_unary_op(context, unary.op(), unary.operand(), expression.span);
    }
    case ExpressionKind::Binary: {
        const auto& binary = std::get<Expression::Binary>(expression.payload);
        if (binary.op() == "&&" || binary.op() == "||")
            return qasm_eval_logical(context, binary.op(), binary.left(), binary.right());
        return qasm_eval_binary(context, binary.op(), binary.left(), binary.right(), expression.span);
    }
    case ExpressionKind::OperatorChain:
        return qasm_eval_operator_run(context, std::get<Expression::OperatorChain>(expression.payload), expression);
    case ExpressionKind::Call: return eval_call(context, expression);
    case ExpressionKind::Cast: {
        const auto& cast = std::get<Expression::Cast>(expression.payload);
        return qasm_eval_cast(context, cast.type(), cast.operand(), expression.span);
    }
    case ExpressionKind::BracedList:
        return qasm_eval_array_literal(context, std::get<Expression::BracedList>(expression.payload).items,
                                       expression.span);
    case ExpressionKind::Concatenation: return qasm_eval_concat(context, expression);
    }
    // The switch has no default label, so a compiler can warn when a new kind lacks a case; such a
    // kind would end up here with a diagnostic.
    return qasm_error(context, "Q110", expression.span, "this expression has no value");
}

}  // namespace

// Operands come back through this function, so the counter measures how deep the recursion is. The
// test precedes the increment: at one below the limit a node is still evaluated, but an operand
// evaluated through here is refused. Gate bodies use the same counter, so statements and
// expressions share one allowance.
QasmResult<ExprResult> qasm_eval_expr(ElabContext& context, const Expression& expression) {
    if (context.nesting_depth >= qasm_depth_limit) return qasm_too_deep_here(context, expression.span);
    ++context.nesting_depth;
    QasmResult<ExprResult> result = eval_node(context, expression);
    // Errors travel as returned results, so this line runs for them too and the counter is back at
    // its old value before the caller sees either outcome. An early return added above it would
    // leak a level.
    --context.nesting_depth;
    return result;
}

}  // namespace vop::qasm
