// Conditions on measured bits: classification on reading, comparisons of bits with numbers,
// folding of bits known on reading, and the forward jumps a condition compiles to.
#include "qasm/elab/conditions.hpp"

#include <limits>

#include "qasm/elab/message.hpp"

namespace vop::qasm {

namespace {

// Turns an expression into a Condition, a tree of constants, comparisons of bits, Not, And and Or,
// and such a tree into jump steps. qasm_condition takes the logical operators apart, guarding the
// depth as it recurses, and leaves comparisons to `comparison` and single operands to
// plain_operand. Comparisons of bits pass through qasm_resolve_condition, which replaces bits not
// measured by their known values, so constants fold while the tree is built. qasm_jump_if_true and
// qasm_jump_if_false walk the finished tree, append steps and collect in `patch` the steps whose
// targets the caller must still set.
constexpr std::uint32_t condition_bit_limit = 64;

// These names have a meaning without being declared, so qasm_condition_operand must let them
// through when the scope lookup finds nothing.
bool is_builtin_constant_name(std::string_view name) {
    return name == "pi" || name == "π" || name == "tau" || name == "τ" || name == "euler" || name == "ℯ";
}

bool is_comparison(std::string_view op) {
    return op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=";
}

// A constant is flipped rather than wrapped, so no Not made here holds a constant. A Not has
// exactly one member, which the code that reads it takes with front().
Condition negated(Condition condition) {
    if (condition.is_constant()) return Condition::known(!condition.constant);
    Condition result;
    result.kind = Condition::Kind::Not;
    result.members.push_back(std::move(condition));
    return result;
}

Diagnostic not_bit_register(const ElabContext& context, std::string_view name, const Span& span) {
    return qasm_error(context, "Q302", span,
                      qasm_message({"`", name, "` is not a bit register; a condition reads measured bits"}));
}

// A known value on one side of a comparison with bits, as the number the bits are compared with.
QasmResult<Int128> compared_number(const ElabContext& context, const ClassicalValue& value,
                                   std::string_view bits_name, const Span& span) {
    if (std::optional<Int128> n = qasm_value_as_integer(value)) return *n;
    return qasm_error(context, "Q110", span,
                      qasm_message({"`", bits_name, "` is compared with a number, not ", value_kind_word(value)}));
}

// Gives the operator that keeps the meaning when the two sides change places. `==` and `!=` read
// the same both ways and come back unchanged.
std::string_view mirrored(std::string_view op) {
    if (op == "<") return ">";
    if (op == ">") return "<";
    if (op == "<=") return ">=";
    if (op == ">=") return "<=";
    return op;
}

QasmResult<Condition> comparison(ElabContext& context, std::string_view op, const Expression& left_expression,
                                 const Expression& right_expression, const Span& span) {
    QasmResult<ExprResult> left = qasm_condition_operand(context, left_expression);
    if (!left) return std::move(left).take_diagnostic();
    QasmResult<ExprResult> right = qasm_condition_operand(context, right_expression);
    if (!right) return std::move(right).take_diagnostic();
    const ExprResultKind l = left->kind();
    const ExprResultKind r = right->kind();
    using K = ExprResultKind;
    // Qubits and operands not known on reading are turned away first, so that past these tests
    // each side is a value or a bit register. When one side is a qubit register and the other is
    // not known, the reason of the unknown side is reported.
    if (l == K::NotKnown) return qasm_error(context, "Q116", span, left->as_not_known().reason);
    if (l == K::QubitRegister) {
        if (r == K::NotKnown) return qasm_error(context, "Q116", span, right->as_not_known().reason);
        return not_bit_register(context, left->as_qubit_register().name, span);
    }
    if (r == K::QubitRegister) return not_bit_register(context, right->as_qubit_register().name, span);
    if (r == K::NotKnown) return qasm_error(context, "Q116", span, right->as_not_known().reason);
    if (l == K::Value && r == K::Value) {
        // Two known values are decided now by the ordinary operator, so the comparison needs no
        // step. A result without a truth value counts as false.
        QasmResult<ClassicalValue> decided =
            qasm_binary_op(context, op, std::move(left->as_value()), std::move(right->as_value()), span);
        if (!decided) return std::move(decided).take_diagnostic();
        return Condition::known(qasm_value_truth(*decided).value_or(false));
    }
    if (l == K::BitRegister && r == K::BitRegister) {
        return qasm_error(context, "Q306", span,
                          qasm_message({"`", left->as_bit_register().name,
                                        "` is compared with other measured bits; compare measured bits with a number"}));
    }
    if (l == K::Value) {
        const BitRegisterResult& bits = right->as_bit_register();
        QasmResult<Int128> number = compared_number(context, left->as_value(), bits.name, left_expression.span);
        if (!number) return std::move(number).take_diagnostic();
        // qasm_compare_bits takes the bits as the left side, so with the number first the operator
        // is mirrored: `3 < c` is handed over as `c > 3`.
        return qasm_compare_bits(context, *bits.entries, mirrored(op), *number, span);
    }
    const BitRegisterResult& bits = left->as_bit_register();
    QasmResult<Int128> number = compared_number(context, right->as_value(), bits.name, right_expression.span);
    if (!number) return std::move(number).take_diagnostic();
    return qasm_compare_bits(context, *bits.entries, op, *number, span);
}

// A condition that is one operand: a known value's truth, one bit, or a refusal.
QasmResult<Condition> plain_operand(ElabContext& context, const Expression& expression) {
    QasmResult<ExprResult> operand = qasm_condition_operand(context, expression);
    if (!operand) return std::move(operand).take_diagnostic();
    switch (operand->kind()) {
    case ExprResultKind::Value: {
        const ClassicalValue& value = operand->as_value();
        if (std::optional<bool> truth = qasm_value_truth(value)) return Condition::known(*truth);
        return qasm_error(context, "Q110", expression.span,
                          qasm_message({"a condition is true or false, not ", value_kind_word(value)}));
    }
    case ExprResultKind::BitRegister: {
        const BitRegisterResult& bits = operand->as_bit_register();
        // One bit stands for the comparison of that bit with 1. Resolving it at once makes it a
        // constant if the bit is not among the measured ones.
        if (bits.size() == 1) return qasm_resolve_condition(context, Condition::compare({bits.entries->front()}, 1, true));
        return qasm_error(context, "Q303", expression.span,
                          qasm_message({"compare the register `", bits.name, "` with a number, as `", bits.name,
                                        " == 3`"}));
    }
    case ExprResultKind::QubitRegister:
        return not_bit_register(context, operand->as_qubit_register().name, expression.span);
    case ExprResultKind::NotKnown: return qasm_error(context, "Q116", expression.span, operand->as_not_known().reason);
    }
    return Condition::known(false);
}

// Resolves the members in order and folds the constants among them. One absorbing constant decides
// the whole list, and the opposite constant is dropped: an And of true, x and true becomes x
// itself. If nothing is kept, the result is true for And and false for Or. A list returned from
// here therefore has at least two members.
Condition resolve_list(const ElabContext& context, Condition condition) {
    const bool is_and = condition.kind == Condition::Kind::And;
    const bool absorbing = !is_and;  // false absorbs an And, true an Or
    std::vector<Condition> kept;
    for (Condition& member : condition.members) {
        Condition resolved = qasm_resolve_condition(context, std::move(member));
        if (resolved.is_constant()) {
            if (resolved.constant == absorbing) return Condition::known(absorbing);
            continue;
        }
        kept.push_back(std::move(resolved));
    }
    if (kept.empty()) return Condition::known(!absorbing);
    if (kept.size() == 1) return std::move(kept.front());
    Condition result;
    result.kind = condition.kind;
    result.members = std::move(kept);
    return result;
}

// Extends the left list when it is already of this kind, so `a && b && c` becomes one And of three
// members and not a nested pair. That keeps the recursion over the tree shallow for long chains. A
// list on the right stays nested as one member, and the order of the operands is kept.
Condition pushed(Condition left, Condition right, Condition::Kind kind) {
    if (left.kind == kind) {
        left.members.push_back(std::move(right));
        return left;
    }
    Condition result;
    result.kind = kind;
    result.members.push_back(std::move(left));
    result.members.push_back(std::move(right));
    return result;
}

// The index is recorded before the push, when the size of `steps` is still the place the new step
// will take. The target stays open until the jumps in `patch` are patched. With `negate` set the
// jump is taken when the bits differ from the value.
void append_jump(ElabContext& context, const Condition& compare, bool negate, std::vector<std::uint64_t>& patch) {
    patch.push_back(context.steps.size());
    context.steps.push_back(Step{Step::JumpIf{compare.bits, compare.value, negate, jump_target_open}});
}

// An unconditional jump is put in `patch` too, since its target is no more known here than that of
// a conditional one.
void append_goto(ElabContext& context, std::vector<std::uint64_t>& patch) {
    patch.push_back(context.steps.size());
    context.steps.push_back(Step{Step::Goto{}});
}

}  // namespace

// Bounds the recursion, so that deeply nested conditions end in a diagnostic and not in an
// exhausted stack. Errors come back as results, so the depth is lowered again for them too.
// Recursive calls on parts of a condition should come through here rather than call qasm_condition
// directly.
QasmResult<Condition> qasm_guarded_condition(ElabContext& context, const Expression& expression) {
    if (context.nesting_depth >= qasm_depth_limit) return qasm_too_deep_here(context, expression.span);
    ++context.nesting_depth;
    QasmResult<Condition> result = qasm_condition(context, expression);
    --context.nesting_depth;
    return result;
}

// A bare name that is not declared is refused here, with a message that speaks of conditions,
// before the general evaluator sees it. Any other form, such as `c[0]`, goes straight to the
// evaluator.
QasmResult<ExprResult> qasm_condition_operand(ElabContext& context, const Expression& expression) {
    if (const auto* name = std::get_if<Expression::Name>(&expression.payload)) {
        if (scope_lookup(context, name->text) == nullptr && !is_builtin_constant_name(name->text)) {
            return not_bit_register(context, name->text, expression.span);
        }
    }
    return qasm_eval_expr(context, expression);
}

// Matches the outermost operator: `!`, then `&&` and `||`, then comparisons, then a flat chain of
// logical operators. Whatever matches none of these, arithmetic included, is taken as a single
// operand.
QasmResult<Condition> qasm_condition(ElabContext& context, const Expression& expression) {
    if (const auto* unary = std::get_if<Expression::Unary>(&expression.payload); unary != nullptr && unary->op() == "!") {
        QasmResult<Condition> inner = qasm_guarded_condition(context, unary->operand());
        if (!inner) return inner;
        return negated(std::move(*inner));
    }
    if (const auto* binary = std::get_if<Expression::Binary>(&expression.payload)) {
        if (binary->op() == "&&" || binary->op() == "||") {
            QasmResult<Condition> left = qasm_guarded_condition(context, binary->left());
            if (!left) return left;
            return qasm_condition_logical(context, binary->op(), std::move(*left), binary->right());
        }
        if (is_comparison(binary->op())) {
            // Catches `!c == 3`, where the negation applies to `c` and not to the comparison, and
            // suggests `c != 3`. It does so only when the negated operand names bits; other left
            // sides go on to be compared as usual.
            if (binary->op() == "==" || binary->op() == "!=") {
                const auto* negation = std::get_if<Expression::Unary>(&binary->left().payload);
                if (negation != nullptr && negation->op() == "!") {
                    if (std::optional<std::string> name = qasm_negated_bits_name(context, negation->operand())) {
                        return qasm_error(context, "Q305", expression.span,
                                          qasm_message({"write `", *name, " != v` rather than negating a comparison"}));
                    }
                }
            }
            return comparison(context, binary->op(), binary->left(), binary->right(), expression.span);
        }
    }
    if (const auto* run = std::get_if<Expression::OperatorChain>(&expression.payload);
        run != nullptr && !run->rest().empty() && (run->rest().front().op == "&&" || run->rest().front().op == "||")) {
        QasmResult<Condition> result = qasm_guarded_condition(context, run->first());
        if (!result) return result;
        // Folds from the left, with the condition so far as the left side of the next operator.
        // Looping instead of recursing means the length of the chain does not add to the nesting
        // depth; the charge for each operand bounds the length instead.
        for (const ChainPair& pair : run->rest()) {
            if (auto charged = qasm_charge_statement(context, pair.operand.span); !charged) {
                return std::move(charged).take_diagnostic();
            }
            result = qasm_condition_logical(context, pair.op, std::move(*result), pair.operand);
            if (!result) return result;
        }
        return result;
    }
    return plain_operand(context, expression);
}

// The orderings all come down to "less than": `<=` is less than number + 1, `>` negates that, and
// `>=` negates `<`. An ordering accepts a number outside the register's range, so `c < 100` on 3
// bits is simply true, while `==` and `!=` refuse such a number.
QasmResult<Condition> qasm_compare_bits(ElabContext& context, const std::vector<std::uint32_t>& bits,
                                        std::string_view op, Int128 number, const Span& span) {
    const std::size_t n = bits.size();
    if (n > condition_bit_limit) return qasm_error(context, "Q307", span, "a condition reads at most 64 bits");
    const Int128 limit = Int128(1) << n;  // n <= 64
    const Int128 largest = std::numeric_limits<Int128>::max();
    // Less than number + 1, the addition kept within 128 bits.
    auto at_most = [&]() { return number == largest ? Condition::known(true) : qasm_bits_less_than(bits, number + 1); };
    Condition result;
    if (op == "<") {
        result = qasm_bits_less_than(bits, number);
    } else if (op == "<=") {
        result = at_most();
    } else if (op == ">") {
        result = negated(at_most());
    } else if (op == ">=") {
        result = negated(qasm_bits_less_than(bits, number));
    } else {
        // Past this check the number lies in 0 to 2^n - 1 with n at most 64, so the cast below
        // loses nothing.
        if (number < 0 || number >= limit) {
            return qasm_error(context, "Q304", span,
                              qasm_message({int128_text(number), " does not fit in ", std::to_string(n), " bits"}));
        }
        result = Condition::compare(bits, static_cast<std::uint64_t>(number), op == "==");
    }
    return qasm_resolve_condition(context, std::move(result));
}

// The bits are below the number exactly when, at some place where the number has a 1, they have a
// 0 and agree with it at each higher place. Each such place gives one comparison, and these are
// joined by Or. For 3 bits and 6, binary 110, place 2 off covers 0 to 3, and place 2 on with place
// 1 off covers 4 and 5. At most 64 bits may come in, so that `v` holds the whole number.
Condition qasm_bits_less_than(const std::vector<std::uint32_t>& bits, Int128 number) {
    const std::size_t n = bits.size();
    if (number <= 0) return Condition::known(false);
    if (number >= (Int128(1) << n)) return Condition::known(true);
    const auto v = static_cast<std::uint64_t>(number);
    std::optional<Condition> result;
    for (std::size_t f = n; f-- > 0;) {
        if (((v >> f) & 1u) == 0) continue;
        // The comparison starts at place f, so the number is shifted down to match, and clearing
        // its lowest bit asks for a 0 at f itself. With 6 and f = 1, the shifted 3 becomes 2: bit
        // 1 off, bit 2 on.
        Condition term = Condition::compare(std::vector<std::uint32_t>(bits.begin() + static_cast<std::ptrdiff_t>(f), bits.end()),
                                            (v >> f) & ~std::uint64_t{1}, true);
        result = result ? condition_or_push(std::move(*result), std::move(term)) : std::move(term);
    }
    // The number is at least 1 and below 2^n here, so the loop met at least one set bit and
    // `result` holds a condition.
    return std::move(*result);
}

// Folds what is already known, going by the sets of measured bits and of bits set on reading as
// they stand at the time of the call.
Condition qasm_resolve_condition(const ElabContext& context, Condition condition) {
    switch (condition.kind) {
    case Condition::Kind::Constant: return condition;
    case Condition::Kind::Compare: {
        std::vector<std::uint32_t> kept;
        std::uint64_t value = 0;
        for (std::size_t k = 0; k < condition.bits.size(); ++k) {
            const std::uint32_t b = condition.bits[k];
            const bool wanted = k < 64 && ((condition.value >> k) & 1u) != 0;
            // Measured bits stay in the comparison but move down to close the gaps left by known
            // ones, and their wanted values move with them. For bits 4, 5 and 6 compared with 6,
            // where 5 is not measured but set on reading, bit 5 agrees and drops out, leaving bits
            // 4 and 6 compared with 2.
            if (context.measured_bits.count(b) != 0) {
                if (wanted) value |= std::uint64_t{1} << kept.size();
                kept.push_back(b);
                continue;
            }
            const bool on_reading = context.bits_set_on_reading.count(b) != 0;
            // One known bit that differs settles the matter whatever the measured bits turn out to
            // be: `==` is false and `!=` is true.
            if (on_reading != wanted) return Condition::known(!condition.equal);
        }
        // Each bit was known and agreed with the value, so equality holds.
        if (kept.empty()) return Condition::known(condition.equal);
        return Condition::compare(std::move(kept), value, condition.equal);
    }
    // Goes through `negated` again, so that a member that has become a constant is flipped instead
    // of staying inside a Not.
    case Condition::Kind::Not: return negated(qasm_resolve_condition(context, std::move(condition.members.front())));
    case Condition::Kind::And:
    case Condition::Kind::Or: return resolve_list(context, std::move(condition));
    }
    return condition;
}

Condition condition_and_push(Condition left, Condition right) {
    return pushed(std::move(left), std::move(right), Condition::Kind::And);
}

Condition condition_or_push(Condition left, Condition right) {
    return pushed(std::move(left), std::move(right), Condition::Kind::Or);
}

// Joins a finished left side with a right side still to be read. If the left alone decides the
// result, the right is not evaluated, so an error in it goes unreported: a false left with `&&`
// returns at once. If the left is the constant that changes nothing, the result is the right side
// alone.
QasmResult<Condition> qasm_condition_logical(ElabContext& context, std::string_view op, Condition left,
                                             const Expression& right) {
    const bool is_and = op == "&&";
    const bool absorbing = !is_and;
    if (left.is_constant()) {
        if (left.constant == absorbing) return left;
        return qasm_guarded_condition(context, right);
    }
    QasmResult<Condition> other = qasm_guarded_condition(context, right);
    if (!other) return other;
    // The left depends on measured bits here, yet a constant on the right can still decide the
    // result or drop out, so no constant enters the list.
    if (other->is_constant()) {
        if (other->constant == absorbing) return std::move(*other);
        return left;
    }
    return is_and ? condition_and_push(std::move(left), std::move(*other))
                  : condition_or_push(std::move(left), std::move(*other));
}

// Looks through the indexing, so that `c` and `c[0]` both give `c`. The result is empty when the
// innermost expression is not a name, or the name is not bound to bits.
std::optional<std::string> qasm_negated_bits_name(const ElabContext& context, const Expression& expression) {
    const Expression* current = &expression;
    while (const auto* index = std::get_if<Expression::Index>(&current->payload)) current = &index->base();
    const auto* name = std::get_if<Expression::Name>(&current->payload);
    if (name == nullptr) return std::nullopt;
    const Binding* binding = scope_lookup(context, name->text);
    if (binding == nullptr || !binding->is_bits()) return std::nullopt;
    return name->text;
}

// Appends steps that jump when the condition holds and otherwise fall through to the step after
// them. The indices of the jumps left open go into `patch`. Not hands its member to
// qasm_jump_if_false, so negation costs no step of its own, and an Or jumps at the first member
// that holds.
void qasm_jump_if_true(ElabContext& context, const Condition& condition, std::vector<std::uint64_t>& patch) {
    switch (condition.kind) {
    case Condition::Kind::Constant:
        if (condition.constant) append_goto(context, patch);
        return;
    case Condition::Kind::Compare: append_jump(context, condition, !condition.equal, patch); return;
    case Condition::Kind::Not: qasm_jump_if_false(context, condition.members.front(), patch); return;
    case Condition::Kind::Or:
        for (const Condition& member : condition.members) qasm_jump_if_true(context, member, patch);
        return;
    case Condition::Kind::And: {
        // An And may jump to the caller's target only from its last member; an earlier one that
        // fails must skip the others. For `a && b` starting at step 0, each side being one
        // comparison, step 0 jumps to step 2 if `a` fails and step 1 jumps to the caller's target
        // if `b` holds.
        std::vector<std::uint64_t> local;
        for (std::size_t i = 0; i + 1 < condition.members.size(); ++i) {
            qasm_jump_if_false(context, condition.members[i], local);
        }
        qasm_jump_if_true(context, condition.members.back(), patch);
        // The end of the group is known only once the last member's steps are appended, so this
        // must come after them.
        qasm_patch_jumps(context.steps, local, context.steps.size());
        return;
    }
    }
}

// The counterpart of qasm_jump_if_true: it jumps when the condition fails and falls through when
// it holds. And and Or change roles, since an And fails as soon as one member does, while an Or
// fails only when all of them do.
void qasm_jump_if_false(ElabContext& context, const Condition& condition, std::vector<std::uint64_t>& patch) {
    switch (condition.kind) {
    case Condition::Kind::Constant:
        if (!condition.constant) append_goto(context, patch);
        return;
    case Condition::Kind::Compare: append_jump(context, condition, condition.equal, patch); return;
    case Condition::Kind::Not: qasm_jump_if_true(context, condition.members.front(), patch); return;
    case Condition::Kind::And:
        for (const Condition& member : condition.members) qasm_jump_if_false(context, member, patch);
        return;
    case Condition::Kind::Or: {
        // A member that holds makes the Or true, so it skips the remaining ones and lands just
        // behind the group, where control falls through. Only the last member, reached when the
        // earlier ones have failed, jumps to the caller's target. The list must not be empty, as
        // its last member is read unchecked.
        std::vector<std::uint64_t> local;
        for (std::size_t i = 0; i + 1 < condition.members.size(); ++i) {
            qasm_jump_if_true(context, condition.members[i], local);
        }
        qasm_jump_if_false(context, condition.members.back(), patch);
        qasm_patch_jumps(context.steps, local, context.steps.size());
        return;
    }
    }
}

}  // namespace vop::qasm
