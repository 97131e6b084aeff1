#include "qasm/elab/streamed_calls.hpp"

#include "qasm/elab/gate_calls.hpp"

namespace vop::qasm {

void PlainCallCache::add_names(const PlainCallStretch& stretch) {
    if (stretch.new_names.empty()) return;
    names_.resize(stretch.first_new_name);
    names_.insert(names_.end(), stretch.new_names.begin(), stretch.new_names.end());
}

const std::vector<std::uint32_t>* PlainCallCache::look_up(const ElabContext& context, const PlainCallOperand& operand) {
    if (operand.name_number >= names_.size()) return nullptr;
    const Binding* binding = scope_lookup(context, names_[operand.name_number]);
    const std::vector<std::uint32_t>* qubits = nullptr;
    if (binding != nullptr && binding->is_qubits() && binding->as_qubits().qubits) {
        qubits = binding->as_qubits().qubits.get();
    }
    if (operand.name_number >= registers_.size()) registers_.resize(operand.name_number + 1);
    registers_[operand.name_number] = Row{qubits, true};
    return qubits;
}

namespace {

// One plain call's gate, past the charge of its statement and the checks that hold for its
// whole run, written at `gate`: the walker's steps from its operands on.
bool streamed_calls_one(ElabContext& context, PlainCallCache& cache, const PlainCallStretch& plain,
                        const PlainCall& call, PlainGate& gate) {
    // The standard gate's checks (Q104 for another count of qubits; the name takes no
    // parameters), then the gate's own: a qubit named twice (Q109), a qubit measured before
    // (which makes the program dynamic). A diagnostic's place is not needed: the reading that
    // meets one declines.
    const std::uint32_t arity = gate_arity(call.gate);
    if (call.operand_count != arity) return false;
    gate.kind = call.gate;
    const PlainCallOperand* operands = plain.operands.data() + call.operands_at;
    for (std::uint32_t i = 0; i < arity; ++i) {
        const std::vector<std::uint32_t>* entries = cache.qubits(context, operands[i]);
        if (entries == nullptr || operands[i].position >= entries->size()) return false;
        const std::uint32_t q = (*entries)[operands[i].position];
        for (std::uint32_t j = 0; j < i; ++j) {
            if (gate.qubits[j] == q) return false;
        }
        if (q < context.measured_qubits.size() && context.measured_qubits[q] != 0) return false;
        gate.qubits[i] = q;
    }
    for (std::uint32_t i = 0; i < arity; ++i) {
        if (gate.qubits[i] < context.qubits_in_gates.size()) context.qubits_in_gates[gate.qubits[i]] = 1;
    }
    return true;
}

std::uint64_t streamed_calls_bytes(const PlainCall& call) {
    return qasm_gate_bytes(call.operand_count, 0) + qasm_step_bytes;
}

}  // namespace

bool qasm_streamed_plain_calls(ElabContext& context, PlainCallCache& cache, const PlainCallStretch& plain,
                               std::size_t from, std::size_t to, std::vector<PlainGate>& gates) {
    if (from == to) return true;
    // The walker's direct road: outside every body, far from every depth bound, with nothing
    // the program defines or follows that the name could mean. No call changes any of these,
    // so they are asked once for the run.
    if (!context.call_frames.empty() || context.nesting_depth + 8 >= qasm_depth_limit || !context.subroutines.empty() ||
        !context.gate_definitions.empty() || context.followed_inputs) {
        return false;
    }
    // The run's charges, one a call before its gate, and the gate limit (Q210) each gate
    // meets: all only grow, so the run's last gate is the one that would meet them first.
    const std::uint64_t count = to - from;
    if (qasm_op_count(context) + count > qasm_gate_limit) return false;
    std::uint64_t bytes = 0;
    for (std::size_t i = from; i < to; ++i) bytes += streamed_calls_bytes(plain.calls[i]);
    const Span span{plain.calls[from].line, 1, 0, 0};
    if (!qasm_charge_gate_run(context, span, count, bytes, streamed_calls_bytes(plain.calls[to - 1]))) return false;
    const std::size_t before = gates.size();
    gates.resize(before + count);
    PlainGate* out = gates.data() + before;
    for (std::size_t i = from; i < to; ++i) {
        if (!streamed_calls_one(context, cache, plain, plain.calls[i], *out++)) return false;
    }
    context.ops_handed_on += count;
    context.current_line = plain.calls[to - 1].line;
    return true;
}

}  // namespace vop::qasm
