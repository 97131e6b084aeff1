/*
 * Rewrites a program whose gates may sit whole under many controls into one of standard gates, and
 * turns a program into dense matrices for the state vector. The size of the result is counted and
 * limited first, then each gate is expanded in order while a table notes where every old gate now
 * begins. Timing places, controlled-gate ranges, gate steps and jump targets are all moved through
 * such tables. The matrix path lowers first when it has to, then builds one matrix per gate.
 */
#include "forms/sv_ops.hpp"

#include <stdexcept>

#include "core/saturating.hpp"
#include "qasm/controls.hpp"
#include "qasm/elab/value.hpp"
#include "forms/gate_matrices.hpp"
#include "core/amplitudes.hpp"

namespace vop::qasm {

namespace {

using u128 = unsigned __int128;

Diagnostic sv_ops_refusal(std::string message, std::string_view code) { return Diagnostic{std::move(message), std::nullopt, code}; }

}  // namespace

bool holds_whole_gates(std::span<const Op> ops) {
    for (const Op& op : ops) {
        if (is_whole_gate(op)) return true;
    }
    return false;
}

// The control limit is checked over the whole list before any counting, so Q208 wins over Q210 and
// the counter is asked about 16 controls at most. A one-qubit kind on 17 qubits has 16 controls
// and passes; on 18 it is refused.
QasmResult<u128> lowering_limits(std::span<const Op> ops) {
    for (const Op& op : ops) {
        if (is_whole_gate(op) && op.qubits.size() - gate_arity(op.kind) > max_lowered_controls) {
            return sv_ops_refusal("written in standard gates, modifiers add at most " + std::to_string(max_lowered_controls) +
                               " controls; a job on the state vector holds a gate under as many as 255 as one, and on "
                               "the bit-exact method with \"options\": {\"controls\": \"whole\"}",
                           "Q208");
        }
    }
    // The sum saturates, so a huge count stays above the limit instead of wrapping round to a
    // small one. A total of exactly max_lowered_gates is accepted.
    u128 total = 0;
    for (const Op& op : ops) {
        const u128 count = is_whole_gate(op)
                               ? controlled_gate_count(op.kind, op.params, op.qubits.size() - gate_arity(op.kind))
                               : u128{1};
        total = sat_add_u128(total, count);
    }
    if (total > max_lowered_gates) {
        return sv_ops_refusal(uint128_text(total) + " gates written in standard gates; more than " +
                           std::to_string(max_lowered_gates),
                       "Q210");
    }
    return total;
}

// A list with no whole gate comes back as a plain copy, without consulting the limits.
QasmResult<Program> Program::lowered() const {
    if (!holds_whole_gates(ops)) return *this;
    auto limits = lowering_limits(ops);
    if (!limits) return std::move(limits).take_diagnostic();

    // start[k]: where old gate k begins in the new list; start[ops.size()] is its length.
    std::vector<std::uint64_t> start;
    start.reserve(ops.size() + 1);
    OpListSink sink;
    sink.ops.reserve(static_cast<std::size_t>(*limits));
    // The line table is carried over gate by gate only when it runs parallel to the gates;
    // otherwise it is copied unchanged below.
    const bool lines = op_lines.size() == ops.size();
    std::vector<std::uint64_t> new_lines;
    if (lines) new_lines.reserve(static_cast<std::size_t>(*limits));
    for (std::size_t k = 0; k < ops.size(); ++k) {
        const Op& op = ops[k];
        start.push_back(sink.ops.size());
        if (is_whole_gate(op)) {
            const std::span<const std::uint32_t> qubits = op.qubits;
            // The last qubit is the target and those before it are the controls. A failure here is
            // an internal error because the limits have already passed.
            const Status written =
                decompose_controlled_gate(sink, op.kind, op.params, qubits.first(qubits.size() - 1), qubits.back());
            if (!written) throw std::logic_error(written.error());
        } else {
            sink.ops.push_back(op);
        }
        if (lines) new_lines.resize(sink.ops.size(), op_lines[k]);
    }
    // The closing entry gives the last gate a length and lets a position just past the gates be
    // moved too.
    start.push_back(sink.ops.size());

    Program out;
    // The new program is filled member by member, so a member added to Program must be carried
    // over here as well.
    out.ops = std::move(sink.ops);
    out.measurements = measurements;
    out.outputs = outputs;
    out.calibrations = calibrations;
    out.num_qubits = num_qubits;
    out.num_bits = num_bits;
    out.op_lines = lines ? std::move(new_lines) : op_lines;
    out.warnings = warnings;

    // If the middle of three gates becomes five, start is 0, 1, 6, 7: position 2 moves to 6, the
    // end position 3 moves to 7, and a range from 1 to 2 becomes 1 to 6.
    const auto gate_position = [&](std::uint64_t p) {
        if (p >= start.size()) throw std::logic_error("internal error: a gate position lies past the gates");
        return start[p];
    };
    out.timing = timing;
    for (TimingEntry& entry : out.timing) entry.place = gate_position(entry.place);
    out.controlled_gates = controlled_gates;
    for (ControlledGateEntry& entry : out.controlled_gates) {
        entry.start = gate_position(entry.start);
        entry.end = gate_position(entry.end);
    }

    // Two passes are needed because a jump may point forward: the step map must be complete before
    // any target is moved. A gate step grows into one step per new gate, and a jump to it lands on
    // the first of them.
    if (steps) {
        // step_map[s]: where old step s begins; step_map[steps->size()] is the new step count.
        std::vector<std::uint64_t> step_map;
        step_map.reserve(steps->size() + 1);
        std::uint64_t counter = 0;
        for (const Step& step : *steps) {
            step_map.push_back(counter);
            if (const auto* gate = std::get_if<Step::Gate>(&step.payload)) {
                counter += gate_position(gate->op + 1) - gate_position(gate->op);
            } else {
                counter += 1;
            }
        }
        // Lets a jump target the position just past the last step.
        step_map.push_back(counter);
        const auto step_position = [&](std::uint64_t target) {
            if (target >= step_map.size()) throw std::logic_error("internal error: a jump lies past the steps");
            return step_map[target];
        };

        std::vector<Step> new_steps;
        new_steps.reserve(counter);
        for (const Step& step : *steps) {
            if (const auto* gate = std::get_if<Step::Gate>(&step.payload)) {
                for (std::uint64_t g = gate_position(gate->op); g < gate_position(gate->op + 1); ++g) {
                    new_steps.push_back(Step{Step::Gate{g}});
                }
            } else if (const auto* jump = std::get_if<Step::JumpIf>(&step.payload)) {
                Step::JumpIf moved = *jump;
                moved.target = step_position(jump->target);
                new_steps.push_back(Step{std::move(moved)});
            } else if (const auto* go = std::get_if<Step::Goto>(&step.payload)) {
                new_steps.push_back(Step{Step::Goto{step_position(go->target)}});
            } else {
                // Other steps are copied as they are, so a new step kind that holds a gate or step
                // position needs its own branch above.
                new_steps.push_back(step);
            }
        }
        out.steps = std::move(new_steps);
    }
    return out;
}

// The call on the lowered program goes one level deep as long as lowering leaves no whole gate.
// The first gate without a matrix ends the work with its error, and no partial list is returned.
Result<std::vector<SvOp>> Program::sv_ops() const {
    if (holds_whole_gates(ops)) {
        auto standard = lowered();
        if (!standard) return fail(diagnostic_text(standard.diagnostic()));
        return standard->sv_ops();
    }
    std::vector<SvOp> out;
    out.reserve(ops.size());
    for (const Op& op : ops) {
        auto matrix = gate_dense_matrix(op);
        if (!matrix) return std::move(matrix).take_error();
        out.push_back(std::move(*matrix));
    }
    return out;
}

}  // namespace vop::qasm
