// Conditions on measured bits: a condition is decided on reading when it can be, and otherwise
// becomes a tree of comparisons of measured bits with numbers, which the emitters write as
// forward jumps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/elab/context.hpp"

namespace vop::qasm {

// An owned tree. Leaving `qasm_condition` or `qasm_resolve_condition`: every bit of a
// Compare is measured and there is at least one; And and Or hold two members or more and no
// Constant; Not never holds a Constant.
struct Condition {
    enum class Kind : std::uint8_t { Constant = 0, Compare = 1, Not = 2, And = 3, Or = 4 };

    Kind kind = Kind::Constant;
    bool constant = false;             // Constant
    std::vector<std::uint32_t> bits;   // Compare: the first listed bit least significant
    std::uint64_t value = 0;           // Compare
    bool equal = true;                 // Compare: holds when (bits == value) == equal
    std::vector<Condition> members;    // Not (one), And, Or

    static Condition known(bool holds) {
        Condition c;
        c.constant = holds;
        return c;
    }
    static Condition compare(std::vector<std::uint32_t> bits, std::uint64_t value, bool equal) {
        Condition c;
        c.kind = Kind::Compare;
        c.bits = std::move(bits);
        c.value = value;
        c.equal = equal;
        return c;
    }
    bool is_constant() const { return kind == Kind::Constant; }
};

// The condition of an `if`, a `while` or a `switch` case, classified once on reading.
QasmResult<Condition> qasm_condition(ElabContext& context, const Expression& expression);

// `qasm_condition` one level deeper on the shared nesting counter (Q006 past 256 levels).
QasmResult<Condition> qasm_guarded_condition(ElabContext& context, const Expression& expression);

// One operand: Q302 for a name nothing binds (the built-in constants aside), else what the
// evaluator gives.
QasmResult<ExprResult> qasm_condition_operand(ElabContext& context, const Expression& expression);

// The bits, read as an unsigned number, against `number` with `op` ("<", "<=", "==", …).
QasmResult<Condition> qasm_compare_bits(ElabContext& context, const std::vector<std::uint32_t>& bits,
                                        std::string_view op, Int128 number, const Span& span);

// Holds when the bits, read as a number, are below `number` (not yet resolved).
Condition qasm_bits_less_than(const std::vector<std::uint32_t>& bits, Int128 number);

// Bits known on reading folded into the tree.
Condition qasm_resolve_condition(const ElabContext& context, Condition condition);

Condition condition_and_push(Condition left, Condition right);
Condition condition_or_push(Condition left, Condition right);

// `left op right` with op `&&` or `||`; the right operand is read only when the left does not
// decide.
QasmResult<Condition> qasm_condition_logical(ElabContext& context, std::string_view op, Condition left,
                                             const Expression& right);

// The bit register an expression indexes (through any number of index levels), or nothing.
std::optional<std::string> qasm_negated_bits_name(const ElabContext& context, const Expression& expression);

// Append jumps after which control falls through only when the condition fails (`true`
// variant) or holds (`false` variant); every jump still open is listed in `patch`.
void qasm_jump_if_true(ElabContext& context, const Condition& condition, std::vector<std::uint64_t>& patch);
void qasm_jump_if_false(ElabContext& context, const Condition& condition, std::vector<std::uint64_t>& patch);

}  // namespace vop::qasm
