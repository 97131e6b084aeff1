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

void PlainCallCache::keep_qubit_lists(std::vector<Op>& ops, std::size_t counted) {
    for (std::size_t i = 0; i < counted && i < ops.size() && lists_.size() < kListsKept; ++i) {
        lists_.push_back(std::move(ops[i].qubits));
    }
}

std::vector<std::uint32_t> PlainCallCache::empty_qubit_list() {
    if (lists_.empty()) return {};
    std::vector<std::uint32_t> list = std::move(lists_.back());
    lists_.pop_back();
    list.clear();
    return list;
}

namespace {

// One plain call, past the checks that hold for its whole run.
bool streamed_calls_one(ElabContext& context, PlainCallCache& cache, const PlainCall& call,
                        std::span<const PlainCallOperand> operands) {
    if (operands.empty()) return false;
    std::vector<std::uint32_t> qubits = cache.empty_qubit_list();
    qubits.reserve(operands.size());
    for (const PlainCallOperand& operand : operands) {
        const std::vector<std::uint32_t>* entries = cache.qubits(context, operand);
        if (entries == nullptr || operand.position >= entries->size()) return false;
        qubits.push_back((*entries)[static_cast<std::size_t>(operand.position)]);
    }
    // The walker's steps from here: the charge and the line, then the standard gate's checks
    // (Q104 for another count of qubits; the name takes no parameters, so its op has none)
    // and its op, whose writing refuses a qubit named twice (Q109) as the walker does first.
    // A diagnostic's place is not needed: the reading that meets one declines.
    const Span span{call.line, 1, 0, 0};
    if (!qasm_charge_statement(context, span)) return false;
    context.current_line = call.line;
    if (qubits.size() != gate_arity(call.gate)) return false;
    return static_cast<bool>(qasm_emit_gate(context, call.gate, {}, std::move(qubits), span)) && !context.dynamic;
}

}  // namespace

bool qasm_streamed_plain_calls(ElabContext& context, PlainCallCache& cache, const PlainCallStretch& plain,
                               std::size_t from, std::size_t to) {
    if (from == to) return true;
    // The walker's direct road: outside every body, far from every depth bound, with nothing
    // the program defines or follows that the name could mean. No call changes any of these,
    // so they are asked once for the run.
    if (!context.call_frames.empty() || context.nesting_depth + 8 >= qasm_depth_limit || !context.subroutines.empty() ||
        !context.gate_definitions.empty() || context.followed_inputs) {
        return false;
    }
    for (std::size_t i = from; i < to; ++i) {
        const PlainCall& call = plain.calls[i];
        if (!streamed_calls_one(context, cache, call, plain.operands_of(call))) return false;
    }
    return true;
}

}  // namespace vop::qasm
