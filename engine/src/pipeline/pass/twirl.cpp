/*
 * Copies the program op by op, putting seeded Paulis before each two-qubit cx, cz or swap and the
 * Paulis that undo them after it. A frame of a new kind and draw is checked against the bare gate
 * before it joins the output, and the finished circuit is then compared with the input. A failure
 * at either point hands the input ops back through reject_pass.
 */
#include "pipeline/pass/twirl.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/splitmix.hpp"
#include "pipeline/pass/equivalence.hpp"

namespace vop {

namespace {

using qasm::GateKind;
using qasm::Op;

struct Pauli {
    bool x = false;
    bool z = false;
};

bool framed(const Op& op) {
    return (op.kind == GateKind::Cx || op.kind == GateKind::Cz || op.kind == GateKind::Swap) && op.qubits.size() == 2;
}

void append_pauli(std::vector<Op>& out, Pauli p, std::uint32_t q) {
    if (p.x && p.z) {
        // X and Z together become one Y, equal to their product up to a global phase; the identity
        // adds no op.
        out.push_back(Op{GateKind::Y, {q}, {}});
    } else if (p.x) {
        out.push_back(Op{GateKind::X, {q}, {}});
    } else if (p.z) {
        out.push_back(Op{GateKind::Z, {q}, {}});
    }
}

// The Pauli pair after the gate: the pair before conjugated by it.
std::pair<Pauli, Pauli> image(GateKind kind, Pauli a, Pauli b) {
    switch (kind) {
        // X on the control spreads to the target, and Z on the target spreads back to the control.
        // Signs are dropped, as they are only a global phase.
        case GateKind::Cx: return {{a.x, a.z != b.z}, {b.x != a.x, b.z}};
        case GateKind::Cz: return {{a.x, a.z != b.x}, {b.x, b.z != a.x}};
        default: return {b, a};
    }
}

}  // namespace

PassOutput twirl_pass(std::span<const Op> ops, std::uint32_t qubits, std::uint64_t seed) {
    std::uint64_t state = seed ^ twirl_seed_mask;
    std::map<std::pair<GateKind, std::uint32_t>, bool> frame_cache;
    std::uint64_t twirled = 0;
    std::vector<Op> out;
    out.reserve(ops.size());
    for (const Op& op : ops) {
        if (!framed(op)) {
            out.push_back(op);
            continue;
        }
        // The top four bits pick one of 16 Pauli pairs, and ops that are not framed use no draw.
        // For d = 9 (binary 1001), a gets X and b gets Z, which a cx turns into Y on both.
        const auto d = static_cast<std::uint32_t>(splitmix64_next(state) >> 60);
        const Pauli before_a{(d & 8) != 0, (d & 4) != 0};
        const Pauli before_b{(d & 2) != 0, (d & 1) != 0};
        const auto [after_a, after_b] = image(op.kind, before_a, before_b);
        const std::uint32_t a = op.qubits[0];
        const std::uint32_t b = op.qubits[1];
        std::vector<Op> frame;
        append_pauli(frame, before_a, a);
        append_pauli(frame, before_b, b);
        frame.push_back(op);
        append_pauli(frame, after_a, a);
        append_pauli(frame, after_b, b);
        // The key leaves out the qubits, since the same frame on another pair is the same
        // identity. With three kinds and 16 draws, at most 48 checks run however long the program
        // is.
        auto [entry, fresh] = frame_cache.try_emplace({op.kind, d}, false);
        if (fresh) entry->second = check_local_equivalence(frame, std::span<const Op>(&op, 1));
        if (!entry->second) {
            return reject_pass(ops, "each framed gate against the gate, by the equivalence ladder on its two qubits",
                            "a framed " + std::string(qasm::gate_kind_name(op.kind)) + " is not the gate");
        }
        out.insert(out.end(), frame.begin(), frame.end());
        ++twirled;
    }
    nlohmann::ordered_json whole = check_whole_circuit(qubits, ops, out);
    if (whole.at("verdict") == "different" || whole.at("verdict") == "approximately equivalent") {
        return reject_pass(ops, "the whole circuit by the equivalence ladder", "the twirled circuit is not the program");
    }
    PassResult result;
    result.ops = std::move(out);
    result.check["how"] =
        "each distinct framed gate against the gate by the equivalence ladder on its qubits (a tableau each), and the "
        "whole circuit by the ladder where it decides";
    result.check["verdict"] = "proof";
    result.check["seed"] = seed;
    result.check["twirled"] = twirled;
    result.check["frames_checked"] = static_cast<std::uint64_t>(frame_cache.size());
    result.check["whole"] = std::move(whole);
    return result;
}

}  // namespace vop
