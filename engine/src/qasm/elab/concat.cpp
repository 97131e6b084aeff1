// Concatenation of registers (`a ++ b`) and array literals (`{a, b, …}`).
#include <string>

#include "qasm/elab/context.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

namespace {

// Evaluates `++` and array literals, each to a single result. qasm_eval_concat evaluates both
// sides through concat_operand, which sends a nested `++` straight back to it and other operands
// to the general evaluator, and then joins the entries of two registers into a new list.
// qasm_eval_array_literal evaluates its elements in order and gathers them into one array value,
// charging the statement budget as it goes.
QasmResult<ExprResult> concat_operand(ElabContext& context, const Expression& operand) {
    if (operand.kind() == ExpressionKind::Concatenation) return qasm_eval_concat(context, operand);
    return qasm_eval_expr(context, operand);
}

}  // namespace

QasmResult<ExprResult> qasm_eval_concat(ElabContext& context, const Expression& expression) {
    const auto& concat = std::get<Expression::Concatenation>(expression.payload);
    QasmResult<ExprResult> left = concat_operand(context, concat.left());
    if (!left) return left;
    QasmResult<ExprResult> right = concat_operand(context, concat.right());
    if (!right) return right;
    // Registers stay registers here, measured or not.
    const ExprResultKind kind = left->kind();
    // Known values, even those made of bits, fail this test and get the error below.
    if (kind == right->kind() && (kind == ExprResultKind::BitRegister || kind == ExprResultKind::QubitRegister)) {
        const bool bits = kind == ExprResultKind::BitRegister;
        const RegisterRef& l = bits ? static_cast<const RegisterRef&>(left->as_bit_register())
                                    : static_cast<const RegisterRef&>(left->as_qubit_register());
        const RegisterRef& r = bits ? static_cast<const RegisterRef&>(right->as_bit_register())
                                    : static_cast<const RegisterRef&>(right->as_qubit_register());
        std::vector<std::uint32_t> joined;
        joined.reserve(l.size() + r.size());
        // The left entries come first: with 2 on the left and 3 on the right, the right ones take
        // places 2 to 4. A register without an entry list adds nothing.
        if (l.entries) joined.insert(joined.end(), l.entries->begin(), l.entries->end());
        if (r.entries) joined.insert(joined.end(), r.entries->begin(), r.entries->end());
        RegisterList list = make_register_list(std::move(joined));
        // The joined register carries the name of the left operand only.
        return bits ? ExprResult::bit_register(std::move(list), l.name) : ExprResult::qubit_register(std::move(list), l.name);
    }
    return qasm_error(context, "Q110", expression.span, "`++` joins qubits to qubits, or bits to bits");
}

QasmResult<ExprResult> qasm_eval_array_literal(ElabContext& context, std::span<const Expression> elements,
                                               const Span& span) {
    (void)span;
    std::vector<ClassicalValue> items;
    items.reserve(elements.size());
    for (const Expression& element : elements) {
        // Charged before the element is evaluated, so a long literal stops at the limit instead of
        // after its values are made.
        QasmStatus charged = qasm_charge_statement(context, element.span);
        if (!charged) return std::move(charged).take_diagnostic();
        QasmResult<ExprResult> result = qasm_eval_value_operand(context, element);
        // An element without a known value ends the literal and becomes its result.
        if (!result || !result->is_value()) return result;
        items.push_back(std::move(result->as_value()));
    }
    return ExprResult::value(ClassicalValue::array(std::move(items)));
}

}  // namespace vop::qasm
