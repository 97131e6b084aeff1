/*
 * Turns the operand expressions of gate calls, barriers, delays and measurements into lists of
 * qubit or bit numbers, and splits those lists into single applications for a broadcast. An
 * operand is first tried as one of two plain forms read straight from its binding; whatever that
 * declines goes to the evaluator, so the diagnostics for failing operands come from the slower
 * path. For a call, the operands are resolved first, then the broadcast length is checked, and
 * after that broadcast_qubits may index the lists. Nothing is kept between calls except what the
 * context holds.
 */
#include "qasm/elab/gate_operands.hpp"

#include <string>

#include "qasm/parse.hpp"

namespace vop::qasm {

namespace {

// Short lists compare each qubit with those before it; longer ones keep a mark per qubit of the
// program (a qubit past the marks still compares with all before it).
std::optional<std::uint32_t> first_repeat(const std::vector<std::uint32_t>& qubits, std::uint32_t qubit_count) {
    // At 32 entries the pairwise scan costs at most 496 comparisons and allocates nothing, while
    // the marks need a zeroed byte for every qubit of the program.
    if (qubits.size() <= 32) {
        for (std::size_t i = 1; i < qubits.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                // The qubit reported is the one whose second mention comes first: for 4, 7, 7, 4
                // that is 7, found at i = 2.
                if (qubits[j] == qubits[i]) return qubits[i];
            }
        }
        return std::nullopt;
    }
    std::vector<std::uint8_t> seen(qubit_count, 0);
    for (std::size_t i = 0; i < qubits.size(); ++i) {
        const std::uint32_t q = qubits[i];
        // This bound protects the index into the marks. A qubit at or past qubit_count has no
        // mark, so it falls through to the scan below.
        if (q < qubit_count) {
            if (seen[q] != 0) return q;
            seen[q] = 1;
            continue;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (qubits[j] == q) return q;
        }
    }
    return std::nullopt;
}

// An operand's root name that no visible scope binds (and that is no physical qubit).
std::optional<std::string_view> undeclared_root(const ElabContext& context, const Expression& operand) {
    const std::optional<std::string_view> root = qasm_expr_root_name(operand);
    // An expression with no root name has nothing to report as undeclared, so the evaluator judges
    // it.
    if (!root) return std::nullopt;
    if (scope_lookup(context, *root) != nullptr || qasm_physical_qubit(*root)) return std::nullopt;
    return root;
}

// The two operands nearly every gate call writes, `q` and `q[3]` on a qubit register in scope:
// the binding's list and the written position (none for `q`). Anything else, and every case
// that would fail, goes through the evaluator, which gives the same qubits and the diagnostics.
struct DirectOperand {
    // Borrowed from the binding, not copied: use it before the scope can change, and copy the
    // entries before handing them on.
    const std::vector<std::uint32_t>* entries = nullptr;
    // Null stands for the whole register. When set, it has already been checked to lie below the
    // length of the list, so the users index without a second check.
    const Expression::IntegerLiteral* position = nullptr;
};

std::optional<DirectOperand> direct_operand(const ElabContext& context, const Expression& operand) {
    // The evaluator enters up to three levels for these forms; near the bound it decides.
    if (context.nesting_depth + 3 >= qasm_depth_limit) return std::nullopt;
    const Expression* base = &operand;
    const Expression::IntegerLiteral* position = nullptr;
    if (const auto* index = std::get_if<Expression::Index>(&operand.payload)) {
        // An index with several items selects more than one position or dimension, which the
        // evaluator has to work out.
        if (index->items().size() != 1) return std::nullopt;
        position = std::get_if<Expression::IntegerLiteral>(&index->items()[0].payload);
        // A computed index such as `q[i]` is not a literal and needs evaluation.
        if (position == nullptr) return std::nullopt;
        base = &index->base();
    }
    const auto* name = std::get_if<Expression::Name>(&base->payload);
    // An index on top of another index, such as `q[0:3][1]`, has no plain name as its base and is
    // declined here.
    if (name == nullptr) return std::nullopt;
    const Binding* binding = scope_lookup(context, name->text);
    // The order matters: as_qubits is asked for only once the binding is known to hold qubits, and
    // its list may still be null.
    if (binding == nullptr || !binding->is_qubits() || !binding->as_qubits().qubits) return std::nullopt;
    const std::vector<std::uint32_t>& entries = *binding->as_qubits().qubits;
    // On a register of 4, `q[4]` is declined here rather than reported, so that the evaluator
    // words the error. The comparison is done before the position is narrowed to an index.
    if (position != nullptr && position->value() >= entries.size()) return std::nullopt;
    return DirectOperand{&entries, position};
}

std::optional<std::vector<std::uint32_t>> direct_qubits(const ElabContext& context, const Expression& operand) {
    const auto direct = direct_operand(context, operand);
    if (!direct) return std::nullopt;
    // The return copies the list, so the caller may move from its result without emptying the
    // register's own list.
    if (direct->position == nullptr) return *direct->entries;
    return std::vector<std::uint32_t>{(*direct->entries)[static_cast<std::size_t>(direct->position->value())]};
}

}  // namespace

QasmResult<std::vector<std::uint32_t>> qasm_resolve_operand(ElabContext& context, const Expression& operand) {
    if (auto direct = direct_qubits(context, operand)) {
        // The plain path needs the same check as the evaluated one, because a whole list is taken
        // from the binding as it stands.
        if (const auto repeat = first_repeat(*direct, context.qubit_count)) {
            return qasm_error(context, "Q109", operand.span,
                              "qubit " + std::to_string(*repeat) + " named twice in one reference");
        }
        return std::move(*direct);
    }
    // Tested before evaluation so that a missing register gets a message that shows how to declare
    // it.
    if (const auto root = undeclared_root(context, operand)) {
        const std::string name(*root);
        return qasm_error(context, "Q102", operand.span,
                          "no qubit register named " + name + "; declare it first, e.g. `qubit[2] " + name + ";`");
    }
    QasmResult<ExprResult> evaluated = qasm_eval_expr(context, operand);
    if (!evaluated) return std::move(evaluated).take_diagnostic();
    std::vector<std::uint32_t> qubits;
    switch (evaluated->kind()) {
        case ExprResultKind::BitRegister:
            return qasm_error(context, "Q110", operand.span,
                              "`" + evaluated->as_bit_register().name + "` is a bit register, not qubits");
        case ExprResultKind::QubitRegister: {
            const RegisterList& entries = evaluated->as_qubit_register().entries;
            // A register with a null list counts as one without qubits: the result is an empty
            // list, not an error.
            if (entries) qubits = *entries;
            break;
        }
        default:
            return qasm_error(context, "Q110", operand.span, "expected qubits");
    }
    if (const auto repeat = first_repeat(qubits, context.qubit_count)) {
        return qasm_error(context, "Q109", operand.span,
                          "qubit " + std::to_string(*repeat) + " named twice in one reference");
    }
    return qubits;
}

// Builds no vector and reports no error; a caller that gets nothing must fall back to
// qasm_resolve_operand. No check for repeats is needed, since the answer is a single qubit.
std::optional<std::uint32_t> qasm_direct_qubit(const ElabContext& context, const Expression& operand) {
    const auto direct = direct_operand(context, operand);
    if (!direct) return std::nullopt;
    const std::vector<std::uint32_t>& entries = *direct->entries;
    if (direct->position == nullptr) {
        // A bare name stands for one qubit only when its register has exactly one; wider or empty
        // registers are declined.
        if (entries.size() != 1) return std::nullopt;
        return entries.front();
    }
    return entries[static_cast<std::size_t>(direct->position->value())];
}

QasmResult<std::vector<std::uint32_t>> qasm_resolve_gate_operands(ElabContext& context,
                                                                  std::span<const Expression> operands) {
    // With no operand the result is 0, 1, up to qubit_count - 1, and it is empty for a program
    // without qubits.
    if (operands.empty()) {
        std::vector<std::uint32_t> all(context.qubit_count);
        for (std::uint32_t q = 0; q < context.qubit_count; ++q) all[q] = q;
        return all;
    }
    // One operand cannot overlap another, and qasm_resolve_operand already refuses a repeat inside
    // it, so the marks are not needed.
    if (operands.size() == 1) return qasm_resolve_operand(context, operands.front());
    std::vector<std::uint32_t> collected;
    std::vector<std::uint8_t> seen(context.qubit_count, 0);
    for (const auto& operand : operands) {
        auto qubits = qasm_resolve_operand(context, operand);
        if (!qubits) return std::move(qubits).take_diagnostic();
        for (const std::uint32_t q : *qubits) {
            if (q < context.qubit_count) {
                // A repeat across operands is dropped, where one inside an operand is still an
                // error. With two qubits, operands `q[1], q` give 1, 0: the first mention fixes
                // the place.
                if (seen[q] != 0) continue;
                seen[q] = 1;
            } else {
                bool again = false;
                // A qubit without a mark is compared with everything collected so far.
                for (const std::uint32_t earlier : collected) again = again || earlier == q;
                if (again) continue;
            }
            collected.push_back(q);
        }
    }
    return collected;
}

QasmResult<RegisterList> qasm_resolve_bit_target(ElabContext& context, const Expression& target) {
    if (const std::optional<std::string_view> root = qasm_expr_root_name(target)) {
        const Binding* binding = scope_lookup(context, *root);
        const std::string name(*root);
        if (binding == nullptr) {
            return qasm_error(context, "Q102", target.span,
                              "no bit register named " + name + "; declare it first, e.g. `bit[2] " + name + ";`");
        }
        // Asked before evaluation, so that a declared variable gets this explanation instead of
        // the general one for values that are not bits.
        if (binding->is_variable()) {
            return qasm_error(context, "Q128", target.span,
                              "`" + name + "` is " + qasm_type_text(binding->as_variable().type) +
                                  ", not bits: a measurement writes bits, and the reader holds no other value that "
                                  "a measurement sets at run time");
        }
    }
    QasmResult<ExprResult> evaluated = qasm_eval_expr(context, target);
    if (!evaluated) return std::move(evaluated).take_diagnostic();
    switch (evaluated->kind()) {
        case ExprResultKind::BitRegister: {
            RegisterList bits = evaluated->as_bit_register().entries;
            // A null list is replaced by an empty one, so a successful result can be dereferenced.
            if (!bits) bits = make_register_list({});
            return bits;
        }
        case ExprResultKind::QubitRegister:
            return qasm_error(context, "Q110", target.span,
                              "`" + evaluated->as_qubit_register().name + "` is qubits, not bits");
        default:
            return qasm_error(context, "Q110", target.span, "expected bits");
    }
}

QasmResult<std::vector<std::vector<std::uint32_t>>> qasm_resolve_call_operands(ElabContext& context,
                                                                               std::span<const Expression> operands) {
    std::vector<std::vector<std::uint32_t>> resolved;
    resolved.reserve(operands.size());
    for (const Expression& operand : operands) {
        auto qubits = qasm_resolve_operand(context, operand);
        // The first operand that fails ends the call with its diagnostic, and the lists resolved
        // before it are discarded.
        if (!qubits) return std::move(qubits).take_diagnostic();
        resolved.push_back(std::move(*qubits));
    }
    return resolved;
}

QasmResult<std::size_t> qasm_broadcast_length(const ElabContext& context,
                                              std::span<const std::vector<std::uint32_t>> operands,
                                              const Span& call) {
    // A call without operands still applies once, which is what a gate with no targets needs.
    if (operands.empty()) return std::size_t{1};
    std::size_t length = 0;
    for (const auto& qubits : operands) length = qubits.size() > length ? qubits.size() : length;
    for (const auto& qubits : operands) {
        // Lengths 1, 3, 3 give 3 applications, while 2 and 3 are refused. An empty list beside a
        // list of one is refused as well; if every list is empty the length is 0 and the call
        // applies to nothing.
        if (qubits.size() != 1 && qubits.size() != length) {
            return qasm_error(context, "Q108", call, "registers of different lengths in one gate call");
        }
    }
    return length;
}

// Needs operands that passed qasm_broadcast_length and a k below the length it returned, since
// operand[k] is not checked. Operands 5 and 0, 1, 2 at k = 2 give 5, 2: the single qubit is reused
// for each k.
std::vector<std::uint32_t> broadcast_qubits(std::span<const std::vector<std::uint32_t>> operands, std::size_t k) {
    std::vector<std::uint32_t> qubits;
    qubits.reserve(operands.size());
    for (const auto& operand : operands) qubits.push_back(operand.size() == 1 ? operand.front() : operand[k]);
    return qubits;
}

std::vector<Expression> join_call_arguments(std::span<const Expression> arguments,
                                            std::span<const Expression> operands) {
    std::vector<Expression> joined;
    joined.reserve(arguments.size() + operands.size());
    joined.insert(joined.end(), arguments.begin(), arguments.end());
    joined.insert(joined.end(), operands.begin(), operands.end());
    return joined;
}

}  // namespace vop::qasm
