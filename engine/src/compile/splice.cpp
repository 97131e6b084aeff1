/*
 * Replaces groups of gates in a single forward walk, and renumbers qubits by their rank in a
 * sorted register.
 */
#include "compile/splice.hpp"

#include <algorithm>

namespace vop {

// With ops a b c d and key 1 holding positions {1, 3} and gate g, the result is a g c.
std::vector<qasm::Op> splice_replacements(std::span<const qasm::Op> ops, const ReplacementTable& table) {
    std::vector<bool> taken(ops.size(), false);
    // All positions are marked before the walk, because a replacement may take out gates that lie
    // before its key.
    for (const auto& [key, entry] : table) {
        for (const std::size_t position : entry.positions) {
            if (position < taken.size()) taken[position] = true;
        }
    }
    std::vector<qasm::Op> out;
    out.reserve(ops.size());
    // The map iterates in ascending key order, so one iterator keeps pace with i.
    auto next = table.begin();
    for (std::size_t i = 0; i < ops.size(); ++i) {
        while (next != table.end() && next->first < i) ++next;
        if (next != table.end() && next->first == i) {
            out.insert(out.end(), next->second.gates.begin(), next->second.gates.end());
        }
        if (!taken[i]) out.push_back(ops[i]);
    }
    return out;
}

qasm::Op relabel_op(std::span<const std::uint32_t> reg, const qasm::Op& op) {
    qasm::Op out = op;
    for (std::uint32_t& qubit : out.qubits) {
        // The binary search needs an ascending register: in {2, 5, 7}, qubit 5 becomes 1.
        const auto found = std::lower_bound(reg.begin(), reg.end(), qubit);
        qubit = (found != reg.end() && *found == qubit) ? static_cast<std::uint32_t>(found - reg.begin()) : 0u;
    }
    return out;
}

std::vector<qasm::Op> relabel_ops(std::span<const std::uint32_t> reg, std::span<const qasm::Op> ops) {
    std::vector<qasm::Op> out;
    out.reserve(ops.size());
    for (const qasm::Op& op : ops) out.push_back(relabel_op(reg, op));
    return out;
}

}  // namespace vop
