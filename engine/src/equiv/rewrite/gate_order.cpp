/*
 * Puts a gate list into a topological order that ignores how independent gates were interleaved,
 * and compares two lists gate by gate. Each gate waits for the last earlier gate on each of its
 * qubits; among those ready, the smallest GateOrderKey goes out first. Comparing two programs up
 * to such interleaving takes both steps: order each list, then call same_gates.
 */
#include "equiv/rewrite/gate_order.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <unordered_map>

namespace vop::equiv {

GateOrderKey gate_order_key(std::span<const qasm::Op> ops, std::uint64_t position) {
    const qasm::Op& op = ops[position];
    // The position makes every key of one list distinct, so the set of ready gates never merges
    // two identical gates.
    GateOrderKey key{op.qubits, qasm::gate_kind_qasm_name(op.kind), {}, position};
    key.params.reserve(op.params.size());
    for (double x : op.params) key.params.push_back(std::bit_cast<std::uint64_t>(x));
    return key;
}

std::vector<qasm::Op> canonical_gate_order(std::span<const qasm::Op> ops) {
    std::unordered_map<std::uint32_t, std::uint64_t> last;
    std::vector<std::vector<std::uint64_t>> successors(ops.size());
    std::vector<std::uint64_t> waiting(ops.size(), 0);
    for (std::uint64_t j = 0; j < ops.size(); ++j) {
        std::vector<std::uint64_t> before;
        for (std::uint32_t q : ops[j].qubits) {
            const auto it = last.find(q);
            // For two cx on the same pair, the second finds the first through both qubits but
            // records it once, so its waiting count is 1.
            if (it != last.end() && std::find(before.begin(), before.end(), it->second) == before.end()) {
                before.push_back(it->second);
            }
        }
        // Updated only after the lookups, so a gate never waits for itself.
        for (std::uint32_t q : ops[j].qubits) last[q] = j;
        waiting[j] = before.size();
        for (std::uint64_t i : before) successors[i].push_back(j);
    }
    std::set<GateOrderKey> ready;
    for (std::uint64_t j = 0; j < ops.size(); ++j) {
        if (waiting[j] == 0) ready.insert(gate_order_key(ops, j));
    }
    std::vector<qasm::Op> out;
    out.reserve(ops.size());
    while (!ready.empty()) {
        const std::uint64_t j = ready.begin()->position;
        ready.erase(ready.begin());
        out.push_back(ops[j]);
        for (std::uint64_t s : successors[j]) {
            if (--waiting[s] == 0) ready.insert(gate_order_key(ops, s));
        }
    }
    return out;
}

bool same_gates(std::span<const qasm::Op> a, std::span<const qasm::Op> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].kind != b[k].kind || a[k].qubits != b[k].qubits || a[k].params.size() != b[k].params.size()) return false;
        for (std::size_t p = 0; p < a[k].params.size(); ++p) {
            // The negated form makes a NaN difference count as a mismatch.
            if (!(std::fabs(a[k].params[p] - b[k].params[p]) < 1e-9)) return false;
        }
    }
    return true;
}

}  // namespace vop::equiv
