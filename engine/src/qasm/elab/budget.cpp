// The statement budget and the memory estimate of the program under construction. The
// estimate is incremental: each charge counts only what was appended since the last one.
#include <string>

#include "core/saturating.hpp"
#include "qasm/elab/context.hpp"
#include "qasm/elab/request_steps.hpp"

namespace vop::qasm {

namespace {

// Bytes of values made or copied that count as one statement.
constexpr std::uint64_t budget_bytes_a_step = 128;

std::uint64_t op_bytes(const Op& op) { return qasm_gate_bytes(op.qubits.size(), op.params.size()); }

std::uint64_t timing_bytes(const TimingEntry& entry) { return 48 + 4 * entry.qubits.size(); }

Diagnostic budget_past_statements(const ElabContext& context, const Span& span) {
    return qasm_error(context, "Q312", span,
                      "the program unrolls past " + std::to_string(qasm_statement_limit) + " statements");
}

}  // namespace

void qasm_hand_on_gates(ElabContext& context) {
    std::uint64_t added = 0;
    for (std::size_t i = context.ops_mark; i < context.ops.size(); ++i) added += op_bytes(context.ops[i]);
    added += qasm_step_bytes * static_cast<std::uint64_t>(context.steps.size() - context.steps_mark);
    context.handed_on_bytes = sat_add(context.handed_on_bytes, added);
    context.ops_handed_on += context.ops.size();
    context.ops.clear();
    context.op_lines.clear();
    context.steps.clear();
    context.ops_mark = 0;
    context.steps_mark = 0;
}

QasmStatus qasm_charge_statement(ElabContext& context, const Span& span) {
    context.statement_count = sat_add(context.statement_count, 1);
    if (context.statement_count > qasm_statement_limit) return budget_past_statements(context, span);
    // Every program read for one request shares the request's budget.
    if (!charge_request_step()) return qasm_error(context, "Q312", span, request_budget_message);
    std::uint64_t added = context.handed_on_bytes;
    context.handed_on_bytes = 0;
    for (std::size_t i = context.ops_mark; i < context.ops.size(); ++i) added += op_bytes(context.ops[i]);
    added += qasm_step_bytes * static_cast<std::uint64_t>(context.steps.size() - context.steps_mark);
    added += 8 * static_cast<std::uint64_t>(context.measurement_pairs.size() - context.pairs_mark);
    for (std::size_t i = context.timing_mark; i < context.timing.size(); ++i) added += timing_bytes(context.timing[i]);
    context.ops_mark = context.ops.size();
    context.steps_mark = context.steps.size();
    context.pairs_mark = context.measurement_pairs.size();
    context.timing_mark = context.timing.size();
    context.held_bytes = sat_add(context.held_bytes, added);
    if (context.held_bytes > qasm_held_byte_limit) {
        return qasm_held_too_much(context, span);
    }
    // Most statements add less than one step's worth: no call for them.
    if (added < budget_bytes_a_step) return {};
    return qasm_charge_value_steps(context, added, span);
}

QasmStatus qasm_charge_gate_run(ElabContext& context, const Span& span, std::uint64_t count, std::uint64_t bytes,
                                std::uint64_t last_bytes) {
    if (count == 0) return {};
    if (auto first = qasm_charge_statement(context, span); !first) return first;
    // Every later charge of the run adds one statement, one request step and the gate before
    // it, under a step's worth: the limits only grow, so checking them once at the run's end
    // refuses exactly the runs a charge at each statement would.
    context.statement_count = sat_add(context.statement_count, count - 1);
    if (context.statement_count > qasm_statement_limit) return budget_past_statements(context, span);
    if (!charge_request_steps(count - 1)) return qasm_error(context, "Q312", span, request_budget_message);
    context.held_bytes = sat_add(context.held_bytes, bytes - last_bytes);
    if (context.held_bytes > qasm_held_byte_limit) return qasm_held_too_much(context, span);
    context.handed_on_bytes = sat_add(context.handed_on_bytes, last_bytes);
    return {};
}

Diagnostic qasm_held_too_much(const ElabContext& context, const Span& span) {
    return qasm_error(context, "Q130", span,
                      "reading the program would hold more than 512 MiB (its classical values, gates, steps and "
                      "timing together); read it where it can, on your own machine, or make it smaller");
}

QasmStatus qasm_charge_value_steps(ElabContext& context, std::uint64_t bytes, const Span& span) {
    if (bytes < budget_bytes_a_step) return {};
    context.statement_count = sat_add(context.statement_count, bytes / budget_bytes_a_step);
    if (context.statement_count > qasm_statement_limit) {
        return qasm_error(context, "Q312", span,
                          "the program unrolls past " + std::to_string(qasm_statement_limit) +
                              " statements (the values it makes and copies counted with them)");
    }
    return {};
}

}  // namespace vop::qasm
