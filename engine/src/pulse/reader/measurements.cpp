/*
 * Turns one measurement into a call of the `measure` calibration. The operand gives the physical
 * qubit, and the target, if any, is resolved to one place in the program's flat list of bits. That
 * place depends on `reader.registers`, which the declarations read earlier have filled. The call
 * is then handed to apply_calibration, as a gate call is.
 */
#include <cmath>

#include "pulse/reader/execution.hpp"
#include "pulse/reader/program.hpp"

namespace vop::pulse {

namespace {

// A linear search by exact name; null when no register has it, which both callers below turn into
// a Q102 refusal.
const BitRegister* register_named(const PulseReader& reader, std::string_view name) {
    for (const BitRegister& r : reader.registers) {
        if (r.name == name) return &r;
    }
    return nullptr;
}

}  // namespace

QasmStatus pulse_measure(PulseReader& reader, const Expression& operand, const Expression* target, const Span& span) {
    auto qubits = read_physical_qubits(reader.text, std::span<const Expression>(&operand, 1));
    if (!qubits) return std::move(qubits).take_diagnostic();
    std::optional<std::uint64_t> bit;
    if (target != nullptr) {
        if (target->kind() == qasm::ExpressionKind::Name) {
            const std::string name(std::get<Expression::Name>(target->payload).text.view());
            const BitRegister* r = register_named(reader, name);
            if (r == nullptr) return pulse_diagnostic(reader.text, target->span, "Q102", name + " is not a declared bit");
            // The size alone decides, so `bit[1] c` may be written bare just as `bit c` may.
            if (r->size != 1) {
                return pulse_diagnostic(reader.text, target->span, "Q321",
                                        name + " is " + std::to_string(r->size) +
                                            " bits: measure one qubit into one bit (`" + name + "[0] = measure $0;`)");
            }
            bit = r->first;
        } else if (target->kind() == qasm::ExpressionKind::Index) {
            const auto& index = std::get<Expression::Index>(target->payload);
            if (index.items().size() != 1 || index.base().kind() != qasm::ExpressionKind::Name) {
                return pulse_diagnostic(reader.text, target->span, "Q460",
                                        "a measurement in a pulse run is written to one bit");
            }
            const std::string name(std::get<Expression::Name>(index.base().payload).text.view());
            const BitRegister* r = register_named(reader, name);
            if (r == nullptr) {
                return pulse_diagnostic(reader.text, index.base().span, "Q102", name + " is not a declared bit register");
            }
            const Expression& at = index.items()[0];
            auto v = eval_cal_expr(reader, at, Bound{});
            if (!v) return std::move(v).take_diagnostic();
            // Written so that NaN and infinity fail too: infinity less its own truncation is NaN,
            // which is not equal to 0. A negative index is refused, not counted from the end.
            const bool whole = v->kind == CalKindOfValue::Number && v->x >= 0.0 && v->x - std::trunc(v->x) == 0.0 &&
                               v->x < static_cast<double>(r->size);
            if (!whole) {
                return pulse_diagnostic(reader.text, at.span, "Q107",
                                        name + " has bits 0 to " + std::to_string(r->size - 1));
            }
            // With `bit a; bit[3] c;`, `c` starts at 1, so `c[2]` is bit 3 of the schedule.
            bit = r->first + static_cast<std::uint64_t>(v->x);
        } else {
            return pulse_diagnostic(reader.text, target->span, "Q460", "a measurement in a pulse run is written to a bit");
        }
    }
    return apply_calibration(reader, "measure", *qubits, {}, bit, span);
}

}  // namespace vop::pulse
