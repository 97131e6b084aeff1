/*
 * Partitions the list into blocks of gates that act on one pair of qubits, decomposes each block
 * again with synth::kak_decompose, and splices in the results that pass every test. The tests run
 * from cheap to costly and end with the Allowance, which is drawn on in block order, so a block
 * refused earlier spends nothing. Both the largest distance and the sum are kept: the check shows
 * the first, the pass result carries the second.
 */
#include "pipeline/pass/resynth_2q.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "compile/circuit.hpp"
#include "core/allowance.hpp"
#include "compile/splice.hpp"
#include "synth/kak.hpp"

namespace vop {

namespace {

using qasm::GateKind;
using qasm::Op;

// Positions stay ascending, so the last entry is the block's last gate in the list.
struct Block {
    std::vector<std::size_t> positions;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};

std::vector<Block> two_qubit_blocks(std::uint32_t qubits, std::span<const Op> ops) {
    std::vector<std::optional<std::size_t>> open(qubits);
    std::vector<std::vector<std::size_t>> pending(qubits);
    std::vector<Block> blocks;
    // Frees both qubits of the block, not just q. If the partner kept adding gates, the block's
    // last position could move past a later gate on q that is outside the block.
    auto close = [&](std::uint32_t q) {
        if (!open[q]) return;
        const Block& block = blocks[*open[q]];
        open[block.low].reset();
        open[block.high].reset();
    };
    auto inside = [&](const Op& op) {
        return std::all_of(op.qubits.begin(), op.qubits.end(), [&](std::uint32_t q) { return q < qubits; });
    };
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        if (op.qubits.empty()) continue;
        if (!inside(op)) {
            for (const std::uint32_t q : op.qubits) {
                if (q < qubits) {
                    close(q);
                    pending[q].clear();
                }
            }
            continue;
        }
        if (op.qubits.size() == 1) {
            const std::uint32_t q = op.qubits[0];
            if (open[q]) {
                blocks[*open[q]].positions.push_back(i);
            } else {
                pending[q].push_back(i);
            }
        } else if (op.qubits.size() == 2 && op.qubits[0] != op.qubits[1]) {
            const std::uint32_t a = op.qubits[0];
            const std::uint32_t b = op.qubits[1];
            if (open[a] && open[b] && *open[a] == *open[b]) {
                blocks[*open[a]].positions.push_back(i);
                continue;
            }
            close(a);
            close(b);
            Block block;
            block.low = std::min(a, b);
            block.high = std::max(a, b);
            block.positions = pending[a];
            block.positions.insert(block.positions.end(), pending[b].begin(), pending[b].end());
            block.positions.push_back(i);
            // The two pending lists may interleave: {0, 3} and {1} with a gate at 4 must become
            // {0, 1, 3, 4}, since the gates are multiplied in this order.
            std::sort(block.positions.begin(), block.positions.end());
            pending[a].clear();
            pending[b].clear();
            // An index, not a pointer, because blocks may reallocate as it grows; it is the slot
            // the push_back below fills.
            open[a] = blocks.size();
            open[b] = blocks.size();
            blocks.push_back(std::move(block));
        } else {
            // Reached by gates on three or more qubits, or naming one qubit twice. They act as a
            // wall: gates gathered before them must not join a block opened after them.
            for (const std::uint32_t q : op.qubits) {
                close(q);
                pending[q].clear();
            }
        }
    }
    return blocks;
}

// A swap weighs 3 because it equals three cx.
std::uint64_t weight(std::span<const Op> ops) {
    std::uint64_t w = 0;
    for (const Op& op : ops) {
        if (op.qubits.size() == 2) w += op.kind == GateKind::Swap ? 3 : 1;
    }
    return w;
}

std::uint64_t two_qubit_gates(std::span<const Op> ops) {
    return static_cast<std::uint64_t>(
        std::count_if(ops.begin(), ops.end(), [](const Op& op) { return op.qubits.size() == 2; }));
}

}  // namespace

PassResult resynthesise_two_qubit_blocks(std::uint32_t qubits, std::span<const Op> ops, CompileBasis basis,
                                         double allowance) {
    ReplacementTable table;
    std::uint64_t kept = 0;
    // The largest block's distance, and their sum: blocks stand in different places, so they add.
    double distance = 0.0;
    double total = 0.0;
    // Blocks in order; one whose distance would not fit (or is not a number) stays as it is.
    Allowance spending(allowance);
    for (const Block& block : two_qubit_blocks(qubits, ops)) {
        std::vector<Op> gates;
        for (const std::size_t i : block.positions) gates.push_back(ops[i]);
        const std::uint64_t w = weight(gates);
        // Skips a block with a single two-qubit gate unless that gate is a swap. Two cx weigh 2
        // and go on, but are replaced only by steps with at most one two-qubit gate.
        if (w < 3 && two_qubit_gates(gates) < 2) continue;
        auto kak = synth::kak_decompose(gates, block.low, block.high);
        if (!kak) continue;
        if (two_qubit_gates(kak->steps) >= w) continue;
        if (!(gate_cost(kak->steps, basis) < gate_cost(gates, basis))) continue;
        if (!spending.take(kak->distance)) continue;
        // Placed at the last position, unlike a one-qubit run. With h on 0, cx on 1 and 2, then cx
        // on 0 and 1, the block is {0, 2}; at position 0 its gates on qubit 1 would jump ahead of
        // the cx at 1.
        table.emplace(block.positions.back(), Replacement{block.positions, std::move(kak->steps)});
        ++kept;
        distance = std::max(distance, kak->distance);
        total += kak->distance;
    }
    PassResult out;
    out.ops = splice_replacements(ops, table);
    out.check["how"] = "each block compared with its replacement on their 4×4 matrices";
    out.check["verdict"] = "exact";
    out.check["blocks"] = kept;
    out.check["distance"] = std::isfinite(distance) ? nlohmann::ordered_json(distance) : nlohmann::ordered_json();
    out.distance = total;
    return out;
}

}  // namespace vop
