// One instruction line compiled into frame operations and the detector, observable and
// coordinate records of the circuit.
#include <cmath>

#include "core/double_text.hpp"

#include "sim/detector/unroll.hpp"

namespace vop::detector {

namespace {

using Targets = std::vector<CircuitTarget>;

struct LineReader {
    const CircuitInstruction& line;
    DetectorCircuit& circuit;

    CircuitError message(std::string text) const { return circuit_message(std::move(text), line.line); }

    void raise_qubits(std::uint32_t q) {
        if (q + 1 > circuit.qubits) circuit.qubits = q + 1;
    }

    // Qubit targets only (inverted ones where allowed), each raising the qubit count.
    CircuitResult<std::vector<std::uint32_t>> qubits(bool inverted_allowed) {
        std::vector<std::uint32_t> out;
        for (const CircuitTarget& t : line.targets) {
            if (t.kind != TargetKind::Qubit || (t.inverted && !inverted_allowed)) {
                return message("'" + line.name + "' takes qubit targets");
            }
            out.push_back(t.value);
        }
        for (std::uint32_t q : out) raise_qubits(q);
        return out;
    }

    CircuitResult<std::vector<std::uint32_t>> pairs() {
        auto qs = qubits(false);
        if (!qs) return qs;
        if (qs->size() % 2 != 0) return message("two-qubit gate needs an even number of targets");
        for (std::size_t i = 0; i < qs->size(); i += 2) {
            if ((*qs)[i] == (*qs)[i + 1]) return message("two-qubit gate on one qubit");
        }
        return qs;
    }

    // The first argument as a probability at most `limit`.
    CircuitResult<double> probability(double limit = 1.0) {
        if (line.args.empty()) return message("missing probability");
        const double p = line.args.front().value;
        if (!(p >= 0.0 && p <= limit)) return CircuitError{ProbabilityOutOfRange{p}};
        return p;
    }

    CircuitResult<std::uint32_t> record(const CircuitTarget& t) {
        if (t.value < 1 || t.value > circuit.measurements) return CircuitError{RecordOutOfRange{line.line}};
        return circuit.measurements - t.value;
    }

    void op(FrameOpKind kind, std::uint32_t a, std::uint32_t b = 0) {
        FrameOp o;
        o.kind = kind;
        o.a = a;
        o.b = b;
        circuit.ops.push_back(o);
    }

    void pauli_error(FramePauli pauli, std::uint32_t q, double p) {
        FrameOp o;
        o.kind = FrameOpKind::pauli_error;
        o.pauli = pauli;
        o.a = q;
        o.probability = p;
        circuit.ops.push_back(o);
    }
};

std::optional<CircuitError> run_line(LineReader& r, std::vector<double>& shift) {
    const std::string& name = r.line.name;
    DetectorCircuit& circuit = r.circuit;
    const auto each_qubit = [&](auto&& body) -> std::optional<CircuitError> {
        auto qs = r.qubits(false);
        if (!qs) return std::move(qs).take_error();
        for (std::uint32_t q : *qs) body(q);
        return std::nullopt;
    };
    const auto each_pair = [&](FrameOpKind kind) -> std::optional<CircuitError> {
        auto qs = r.pairs();
        if (!qs) return std::move(qs).take_error();
        for (std::size_t i = 0; i < qs->size(); i += 2) r.op(kind, (*qs)[i], (*qs)[i + 1]);
        return std::nullopt;
    };

    if (name == "QUBIT_COORDS" || name == "TICK") return std::nullopt;
    if (name == "SHIFT_COORDS") {
        if (shift.size() < r.line.args.size()) shift.resize(r.line.args.size(), 0.0);
        for (std::size_t i = 0; i < r.line.args.size(); ++i) shift[i] += r.line.args[i].value;
        return std::nullopt;
    }
    if (name == "I" || name == "X" || name == "Y" || name == "Z") return each_qubit([](std::uint32_t) {});
    if (name == "H") return each_qubit([&](std::uint32_t q) { r.op(FrameOpKind::h, q); });
    if (name == "S" || name == "S_DAG") return each_qubit([&](std::uint32_t q) { r.op(FrameOpKind::s, q); });
    if (name == "SQRT_X" || name == "SQRT_X_DAG") {
        return each_qubit([&](std::uint32_t q) { r.op(FrameOpKind::sqrt_x, q); });
    }
    if (name == "C_XYZ" || name == "C_ZYX") {
        if (!r.line.args.empty()) return r.message(name + " takes no arguments");
        const bool xyz = name == "C_XYZ";
        return each_qubit([&](std::uint32_t q) {
            r.op(xyz ? FrameOpKind::s : FrameOpKind::h, q);
            r.op(xyz ? FrameOpKind::h : FrameOpKind::s, q);
        });
    }
    if (name == "CX" || name == "CNOT" || name == "ZCX") return each_pair(FrameOpKind::cx);
    if (name == "CZ" || name == "ZCZ") return each_pair(FrameOpKind::cz);
    if (name == "SWAP") return each_pair(FrameOpKind::swap);
    if (name == "M" || name == "MZ" || name == "MX" || name == "MR" || name == "MRZ" || name == "MRX") {
        double flip = 0.0;
        if (!r.line.args.empty()) {
            flip = r.line.args.front().value;
            if (!(flip >= 0.0 && flip <= 1.0)) return CircuitError{ProbabilityOutOfRange{flip}};
        }
        auto qs = r.qubits(true);
        if (!qs) return std::move(qs).take_error();
        for (std::uint32_t q : *qs) {
            FrameOp o;
            o.kind = FrameOpKind::measure;
            o.z_basis = name.back() != 'X';
            o.reset_after = name.rfind("MR", 0) == 0;
            o.a = q;
            o.record = circuit.measurements++;
            o.probability = flip;
            circuit.ops.push_back(o);
        }
        return std::nullopt;
    }
    if (name == "R" || name == "RZ" || name == "RX") {
        const bool z = name != "RX";
        return each_qubit([&](std::uint32_t q) {
            r.op(FrameOpKind::reset, q);
            circuit.ops.back().z_basis = z;
        });
    }
    if (name == "X_ERROR" || name == "Y_ERROR" || name == "Z_ERROR" || name == "DEPOLARIZE1") {
        const bool depolarize = name == "DEPOLARIZE1";
        auto p = r.probability(depolarize ? 0.75 : 1.0);
        if (!p) return std::move(p).take_error();
        const FramePauli pauli = depolarize ? FramePauli::Depolarize
                                 : name[0] == 'X' ? FramePauli::X
                                 : name[0] == 'Y' ? FramePauli::Y
                                                  : FramePauli::Z;
        return each_qubit([&](std::uint32_t q) { r.pauli_error(pauli, q, *p); });
    }
    if (name == "DEPOLARIZE2") {
        auto p = r.probability(0.9375);
        if (!p) return std::move(p).take_error();
        auto qs = r.pairs();
        if (!qs) return std::move(qs).take_error();
        for (std::size_t i = 0; i < qs->size(); i += 2) {
            r.op(FrameOpKind::depolarize2, (*qs)[i], (*qs)[i + 1]);
            circuit.ops.back().probability = *p;
        }
        return std::nullopt;
    }
    if (name == "PAULI_CHANNEL_1") {
        if (r.line.args.size() != 3) return r.message("PAULI_CHANNEL_1 takes three probabilities: of X, of Y and of Z");
        for (const CircuitArg& a : r.line.args) {
            if (!(a.value >= 0.0 && a.value <= 1.0)) return CircuitError{ProbabilityOutOfRange{a.value}};
        }
        const double px = r.line.args[0].value, py = r.line.args[1].value, pz = r.line.args[2].value;
        const double sum = px + py + pz;
        if (sum > 1.0000000000000018) return CircuitError{ProbabilityOutOfRange{sum}};
        const auto flips = pauli_channel_independent(px, py, pz);
        if (!flips) {
            return r.message("PAULI_CHANNEL_1(" + double_plain_text(px) + ", " + double_plain_text(py) + ", " +
                             double_plain_text(pz) +
                             "): its exclusive outcomes have no form as independent X, Y and Z flips, which this "
                             "simulator and a detector error model both need");
        }
        return each_qubit([&](std::uint32_t q) {
            if (flips->qx > 0.0) r.pauli_error(FramePauli::X, q, flips->qx);
            if (flips->qy > 0.0) r.pauli_error(FramePauli::Y, q, flips->qy);
            if (flips->qz > 0.0) r.pauli_error(FramePauli::Z, q, flips->qz);
        });
    }
    if (name == "E" || name == "CORRELATED_ERROR") {
        if (r.line.args.size() != 1) return r.message(name + " takes one probability");
        auto p = r.probability();
        if (!p) return std::move(p).take_error();
        for (const CircuitTarget& t : r.line.targets) {
            if (t.kind != TargetKind::Pauli || t.inverted) return r.message(name + " takes Pauli targets, like X1 Y2 Z3");
        }
        r.pauli_error(FramePauli::X, carrier_marker, *p);
        for (const CircuitTarget& t : r.line.targets) {
            r.raise_qubits(t.value);
            if (t.pauli == 'X' || t.pauli == 'Y') r.op(FrameOpKind::cx, carrier_marker, t.value);
            if (t.pauli == 'Z' || t.pauli == 'Y') r.op(FrameOpKind::cz, carrier_marker, t.value);
        }
        r.op(FrameOpKind::reset, carrier_marker);
        return std::nullopt;
    }
    if (name == "DETECTOR") {
        std::vector<std::uint32_t> records;
        for (const CircuitTarget& t : r.line.targets) {
            if (t.kind != TargetKind::Record) return r.message("DETECTOR takes rec[-k] targets");
            auto rec = r.record(t);
            if (!rec) return std::move(rec).take_error();
            records.push_back(*rec);
        }
        std::vector<double> coords;
        for (std::size_t i = 0; i < r.line.args.size(); ++i) {
            coords.push_back(r.line.args[i].value + (i < shift.size() ? shift[i] : 0.0));
        }
        circuit.detectors.push_back(std::move(records));
        circuit.detector_coords.push_back(std::move(coords));
        return std::nullopt;
    }
    if (name == "OBSERVABLE_INCLUDE") {
        if (r.line.args.empty()) return r.message("missing observable index");
        const double index = r.line.args.front().value;
        if (!(index >= 0.0 && index <= 63.0) || index != std::floor(index)) {
            return r.message("observable index must be 0..=63");
        }
        const auto k = static_cast<std::uint32_t>(index);
        if (circuit.observables.size() < k + 1) circuit.observables.resize(k + 1);
        for (const CircuitTarget& t : r.line.targets) {
            if (t.kind == TargetKind::Record) {
                auto rec = r.record(t);
                if (!rec) return std::move(rec).take_error();
                circuit.observables[k].push_back(*rec);
            } else if (t.kind == TargetKind::Pauli) {
                FrameOp o;
                o.kind = FrameOpKind::observable_include;
                o.pauli = t.pauli == 'X' ? FramePauli::X : t.pauli == 'Y' ? FramePauli::Y : FramePauli::Z;
                o.observable = k;
                o.a = t.value;
                circuit.ops.push_back(o);
                r.raise_qubits(t.value);
            } else {
                return r.message("OBSERVABLE_INCLUDE takes rec[-k] and Pauli targets");
            }
        }
        return std::nullopt;
    }
    return r.message("unsupported instruction '" + name + "'");
}

}  // namespace

std::optional<IndependentFlips> pauli_channel_independent(double px, double py, double pz) {
    const int positive = (px > 0.0) + (py > 0.0) + (pz > 0.0);
    if (positive < 2) return IndependentFlips{px, py, pz};
    const double lx = 1.0 - 2.0 * (py + pz);
    const double ly = 1.0 - 2.0 * (px + pz);
    const double lz = 1.0 - 2.0 * (px + py);
    double a = 0.0, b = 0.0, c = 0.0;
    if (lz != 0.0 && lx != 0.0) {
        if (ly == 0.0) return std::nullopt;
        if ((ly < 0.0) != (lx * lz < 0.0)) return std::nullopt;
        double a2 = ly * lz / lx;
        double b2 = lx * lz / ly;
        double c2 = lx * ly / lz;
        const double limit = 1.0000000000000018;
        if (a2 > limit || b2 > limit || c2 > limit) return std::nullopt;
        a2 = a2 > 1.0 ? 1.0 : a2;
        b2 = b2 > 1.0 ? 1.0 : b2;
        c2 = c2 > 1.0 ? 1.0 : c2;
        b = std::sqrt(b2);
        a = std::copysign(std::sqrt(a2), lz);
        c = std::copysign(std::sqrt(c2), lx);
        if (a + b + c < 0.0) a = -a, b = -b, c = -c;
    } else if (lz != 0.0) {
        if (ly != 0.0) return std::nullopt;
        a = lz, b = 1.0, c = 0.0;
    } else if (lx != 0.0) {
        if (ly != 0.0) return std::nullopt;
        a = 0.0, b = 1.0, c = lx;
    } else if (ly != 0.0) {
        a = ly, b = 0.0, c = 1.0;
    }
    const auto clamp = [](double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; };
    return IndependentFlips{clamp((1.0 - a) / 2.0), clamp((1.0 - b) / 2.0), clamp((1.0 - c) / 2.0)};
}

std::optional<CircuitError> parse_frame_line(const CircuitInstruction& line, DetectorCircuit& circuit,
                                             std::vector<double>& shift) {
    for (const CircuitTarget& t : line.targets) {
        if ((t.kind == TargetKind::Qubit || t.kind == TargetKind::Pauli) && t.value == carrier_marker) {
            return circuit_message("qubit 4294967295 is past the last qubit a circuit may name", line.line);
        }
    }
    std::uint32_t tag = 0;
    if (line.tag) {
        std::size_t i = 0;
        while (i < circuit.tags.size() && circuit.tags[i] != *line.tag) ++i;
        if (i == circuit.tags.size()) circuit.tags.push_back(*line.tag);
        tag = static_cast<std::uint32_t>(i + 1);
    }
    LineReader reader{line, circuit};
    if (auto error = run_line(reader, shift)) return error;
    circuit.op_tags.resize(circuit.ops.size(), tag);
    return std::nullopt;
}

}  // namespace vop::detector
