/*
 * Fills long idle stretches of a circuit with pulses that together do nothing. Ops are first given
 * layers, the gaps between a qubit's busy layers become windows, and pulses are collected by layer
 * and merged with the original ops as the new list is written. The result is then checked twice,
 * the sequence on its own and the whole circuit, and the original gates are answered when either
 * check finds a difference.
 */
#include "pipeline/pass/dd.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "pipeline/pass/equivalence.hpp"

namespace vop {

namespace {

using qasm::GateKind;
using qasm::Op;

const char* kNote =
    "decoupling suppresses coherent noise on idle qubits; the engine's noise models follow gates, so in its "
    "simulations the sequence only adds gates";

}  // namespace

// next[q] is the first free layer on q: an op takes the latest of its qubits' free layers and
// moves them all past it. So h q0, h q0, cx q0 q1, x q1 lie in layers 0, 1, 2, 3. Qubits outside
// the register are ignored.
std::vector<std::uint64_t> op_layers(std::span<const Op> ops, std::uint32_t qubits) {
    std::vector<std::uint64_t> next(qubits, 0);
    std::vector<std::uint64_t> layers;
    layers.reserve(ops.size());
    for (const Op& op : ops) {
        std::uint64_t layer = 0;
        for (const std::uint32_t q : op.qubits) {
            if (q < next.size()) layer = std::max(layer, next[q]);
        }
        for (const std::uint32_t q : op.qubits) {
            if (q < next.size()) next[q] = layer + 1;
        }
        layers.push_back(layer);
    }
    return layers;
}

PassOutput dd_pass(std::span<const Op> ops, std::uint32_t qubits, DecouplingSequence sequence) {
    const bool xy4 = sequence == DecouplingSequence::Xy4;
    const std::vector<GateKind> pulses =
        xy4 ? std::vector<GateKind>{GateKind::X, GateKind::Y, GateKind::X, GateKind::Y}
            : std::vector<GateKind>{GateKind::X, GateKind::X};
    const std::uint64_t n = pulses.size();
    const std::vector<std::uint64_t> layers = op_layers(ops, qubits);
    std::vector<std::vector<std::uint64_t>> busy(qubits);
    std::uint64_t depth = 0;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        for (const std::uint32_t q : ops[i].qubits) {
            if (q < busy.size()) {
                busy[q].push_back(layers[i]);
                depth = std::max(depth, layers[i] + 1);
            }
        }
    }
    std::map<std::uint64_t, std::vector<Op>> pulse_map;
    std::uint64_t windows = 0;
    for (std::uint32_t q = 0; q < qubits; ++q) {
        if (busy[q].empty()) continue;
        std::vector<std::uint64_t> marks = busy[q];
        // The circuit's depth closes the list, which makes the stretch after the last gate a
        // window. The stretch before the first gate is not one, as the marks start there.
        marks.push_back(depth);
        for (std::size_t j = 0; j + 1 < marks.size(); ++j) {
            // The g free layers start at s. Marks on one qubit rise strictly when an op names it
            // once, so the unsigned subtraction does not wrap.
            const std::uint64_t g = marks[j + 1] - marks[j] - 1;
            const std::uint64_t s = marks[j] + 1;
            if (g < n) continue;
            ++windows;
            for (std::uint64_t k = 0; k < n; ++k) {
                // For xx in a window of 8 layers starting at 3, the pulses go to 3 + 8/4 = 5 and 3
                // + 24/4 = 9. Since g is at least n, the offsets differ from each other and stay
                // below g.
                pulse_map[s + g * (2 * k + 1) / (2 * n)].push_back(Op{pulses[k], {q}, {}});
            }
        }
    }
    if (windows == 0) return skip_pass(ops, "no qubit idles for " + std::to_string(n) + " layers or more");
    // Bucket the ops by layer once, so writing is one pass however deep the circuit.
    std::vector<std::vector<std::size_t>> by_layer(std::max<std::uint64_t>(depth, 1));
    for (std::size_t i = 0; i < ops.size(); ++i) by_layer[layers[i]].push_back(i);
    std::vector<Op> out;
    out.reserve(ops.size() + windows * n);
    for (std::uint64_t layer = 0; layer < depth; ++layer) {
        // A pulse's qubit has no gate in this layer, so it does not matter that the pulses are
        // written before the layer's own ops.
        if (auto found = pulse_map.find(layer); found != pulse_map.end()) {
            out.insert(out.end(), found->second.begin(), found->second.end());
        }
        for (const std::size_t i : by_layer[layer]) out.push_back(ops[i]);
    }
    std::vector<Op> sequence_ops;
    for (const GateKind kind : pulses) sequence_ops.push_back(Op{kind, {0}, {}});
    // One check on qubit 0 serves for all windows, since each holds this same sequence. For xy4
    // the product is minus the identity, which passes because a global phase is ignored.
    const bool sequence_is_identity = check_local_equivalence(sequence_ops, {});
    nlohmann::ordered_json whole = check_whole_circuit(qubits, ops, out);
    // Other verdicts, an undecided one included, do not reject: the sequence check and the kept
    // gate order then carry the proof.
    if (!sequence_is_identity || whole.at("verdict") == "different" || whole.at("verdict") == "approximately equivalent") {
        return reject_pass(ops, "the sequence against nothing, and the whole circuit, by the equivalence ladder",
                           "the decoupled circuit is not the program");
    }
    PassResult result;
    result.ops = std::move(out);
    result.check["how"] =
        "the sequence against nothing by the equivalence ladder (a tableau), each qubit's gates kept in their order, "
        "and the whole circuit by the ladder where it decides";
    result.check["verdict"] = "proof";
    result.check["sequence"] = xy4 ? "xy4" : "xx";
    result.check["windows"] = windows;
    result.check["pulses"] = windows * n;
    result.check["whole"] = std::move(whole);
    result.check["note"] = kNote;
    return result;
}

}  // namespace vop
