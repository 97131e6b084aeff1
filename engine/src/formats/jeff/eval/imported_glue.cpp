/*
 * Builds conditions and statements for the jeff reader, and walks finished ones to count qubits or
 * rename measured bits. The makers only wrap their arguments in the matching alternative of
 * Statement. Renumbering changes the tree in place, and the step walk hands each branch condition
 * to the condition walk, so a measurement and the conditions that read it move to the same new
 * bit.
 */
#include "formats/jeff/eval/imported_glue.hpp"

namespace vop::jeff {

Cond cond_constant(bool value) { return Cond::constant(value); }
Cond cond_measured(std::uint32_t bit) { return Cond::bit_of(bit); }

// A negated bit gives nullopt as well: only a bare leaf can stand for its bit number.
std::optional<std::uint32_t> cond_plain_bit(const Cond& cond) {
    if (cond.kind == Cond::Kind::Bit) return cond.bit;
    return std::nullopt;
}

Statement gate_statement(std::string_view name, std::vector<double> params, std::vector<std::uint32_t> controls,
                         std::vector<std::uint32_t> targets, std::uint32_t power, bool inverse) {
    // Gate is filled by position and holds inverse before power, the reverse of this function's
    // parameters.
    return Statement{Statement::Gate{std::string(name), std::move(params), std::move(controls), std::move(targets), inverse, power}};
}

Statement measure_statement(std::uint32_t qubit, std::uint32_t bit) { return Statement{Statement::Measure{qubit, bit}}; }
Statement reset_statement(std::uint32_t qubit) { return Statement{Statement::Reset{qubit}}; }

Statement if_statement(Cond cond, std::vector<Statement> then_steps, std::vector<Statement> else_steps) {
    return Statement{Statement::If{std::move(cond), std::move(then_steps), std::move(else_steps)}};
}

std::uint64_t statement_qubit_references(const Statement& statement) {
    if (const auto* gate = std::get_if<Statement::Gate>(&statement.payload)) {
        // A gate with one control and one target counts 2; a global phase without controls counts
        // 0.
        return gate->controls.size() + gate->targets.size();
    }
    return 1;
}

void renumber_cond_bits(Cond& cond, const std::vector<std::uint32_t>& permutation) {
    // Right spines and negations in a loop, left children by recursion (conditions are bounded).
    Cond* node = &cond;
    while (node) {
        switch (node->kind) {
            case Cond::Kind::Const: node = nullptr; break;
            case Cond::Kind::Bit:
                // A bit past the end of the permutation keeps its number. A leaf is mapped once
                // per walk, so {1, 0} swaps bits 0 and 1.
                if (node->bit < permutation.size()) node->bit = permutation[node->bit];
                node = nullptr;
                break;
            case Cond::Kind::Not: node = node->left.get(); break;
            case Cond::Kind::And:
            case Cond::Kind::Or:
                renumber_cond_bits(*node->left, permutation);
                node = node->right.get();
                break;
        }
    }
}

void renumber_step_bits(std::vector<Statement>& steps, const std::vector<std::uint32_t>& permutation) {
    for (Statement& step : steps) {
        // Gates and resets hold no classical bit and are passed over.
        if (auto* m = std::get_if<Statement::Measure>(&step.payload)) {
            if (m->bit < permutation.size()) m->bit = permutation[m->bit];
        } else if (auto* branch = std::get_if<Statement::If>(&step.payload)) {
            renumber_cond_bits(branch->condition, permutation);
            renumber_step_bits(branch->then_body, permutation);
            renumber_step_bits(branch->else_body, permutation);
        }
    }
}

}  // namespace vop::jeff
