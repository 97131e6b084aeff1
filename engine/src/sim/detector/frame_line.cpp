// One instruction line compiled into frame operations and the detector, observable and
// coordinate records of the circuit.
#include <cmath>

#include "core/double_text.hpp"

#include "sim/detector/unroll.hpp"

namespace vop::detector {

namespace {

using Targets = std::vector<CircuitTarget>;

// Borrows one line and the circuit it is compiled into, so it must not outlive either. The
// checkers hand back an error and leave the reporting to the caller; the emitters append to the
// circuit without checking, so checks come first.
struct LineReader {
    const CircuitInstruction& line;
    DetectorCircuit& circuit;

    CircuitError message(std::string text) const { return circuit_message(std::move(text), line.line); }

    // The count is one past the highest index, and q + 1 would wrap to 0 for the largest 32-bit
    // value, which parse_frame_line turns away beforehand.
    void raise_qubits(std::uint32_t q) {
        if (q + 1 > circuit.qubits) circuit.qubits = q + 1;
    }

    // Qubit targets only (inverted ones where allowed), the qubit count raised past them.
    std::optional<CircuitError> qubits(bool inverted_allowed) {
        std::uint32_t top = 0;
        for (const CircuitTarget& t : line.targets) {
            if (t.kind != TargetKind::Qubit || (t.inverted && !inverted_allowed)) {
                return message("'" + line.name + "' takes qubit targets");
            }
            top = t.value > top ? t.value : top;
        }
        // With no targets `top` is still 0, which would wrongly claim qubit 0, so the count is
        // left alone.
        if (!line.targets.empty()) raise_qubits(top);
        return std::nullopt;
    }

    // Targets are read two by two: 0 1 2 3 means the pairs (0, 1) and (2, 3). One qubit may appear
    // in several pairs, but not twice in the same one.
    std::optional<CircuitError> pairs() {
        if (auto error = qubits(false)) return error;
        const Targets& ts = line.targets;
        if (ts.size() % 2 != 0) return message("two-qubit gate needs an even number of targets");
        for (std::size_t i = 0; i < ts.size(); i += 2) {
            if (ts[i].value == ts[i + 1].value) return message("two-qubit gate on one qubit");
        }
        return std::nullopt;
    }

    // The first argument as a probability at most `limit`.
    CircuitResult<double> probability(double limit = 1.0) {
        if (line.args.empty()) return message("missing probability");
        const double p = line.args.front().value;
        // Written as a negated range so that a NaN, which fails both comparisons, is rejected too.
        if (!(p >= 0.0 && p <= limit)) return CircuitError{ProbabilityOutOfRange{p}};
        return p;
    }

    // Turns a look-back of k into an absolute record index. With 5 measurements so far, k = 1
    // gives 4, k = 5 gives 0 and k = 6 is an error. The answer depends on the measurements
    // compiled so far, so lines must be compiled in circuit order.
    CircuitResult<std::uint32_t> record(const CircuitTarget& t) {
        if (t.value < 1 || t.value > circuit.measurements) return CircuitError{RecordOutOfRange{line.line}};
        return circuit.measurements - t.value;
    }

    // Fields other than the kind and the two qubits keep their defaults; callers that need another
    // one set it on circuit.ops.back() straight afterwards. The qubit count is not touched, which
    // lets the carrier be used as an operand.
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

// `kind` picks the branch, but several branches still read the name to tell variants apart (basis,
// reset, which Pauli), so the two must belong together as in line_names.
std::optional<CircuitError> run_line(LineReader& r, LineKind kind, std::vector<double>& shift) {
    const std::string& name = r.line.name;
    const Targets& targets = r.line.targets;
    DetectorCircuit& circuit = r.circuit;
    // All targets are checked before `body` sees the first, so a line with a bad target adds no
    // ops.
    const auto each_qubit = [&](auto&& body) -> std::optional<CircuitError> {
        if (auto error = r.qubits(false)) return error;
        for (const CircuitTarget& t : targets) body(t.value);
        return std::nullopt;
    };
    const auto each_pair = [&](FrameOpKind op) -> std::optional<CircuitError> {
        if (auto error = r.pairs()) return error;
        for (std::size_t i = 0; i < targets.size(); i += 2) r.op(op, targets[i].value, targets[i + 1].value);
        return std::nullopt;
    };

    switch (kind) {
    // Nothing is emitted and the targets are not read, so coordinates given to a qubit do not
    // raise the qubit count.
    case LineKind::qubit_coords:
    case LineKind::tick: return std::nullopt;
    case LineKind::shift_coords:
        // Shifts add up over the circuit and may gain dimensions: (0, 1) followed by (0, 1, 2)
        // leaves (0, 2, 2).
        if (shift.size() < r.line.args.size()) shift.resize(r.line.args.size(), 0.0);
        for (std::size_t i = 0; i < r.line.args.size(); ++i) shift[i] += r.line.args[i].value;
        return std::nullopt;
    // A fixed Pauli changes a frame at most by a sign, which frames do not hold, so no op is
    // needed; the targets are still checked and counted.
    case LineKind::pauli_gate: return each_qubit([](std::uint32_t) {});
    case LineKind::h: return each_qubit([&](std::uint32_t q) { r.op(FrameOpKind::h, q); });
    case LineKind::s: return each_qubit([&](std::uint32_t q) { r.op(FrameOpKind::s, q); });
    case LineKind::sqrt_x: return each_qubit([&](std::uint32_t q) { r.op(FrameOpKind::sqrt_x, q); });
    case LineKind::c_xyz:
    case LineKind::c_zyx: {
        if (!r.line.args.empty()) return r.message(name + " takes no arguments");
        const bool xyz = kind == LineKind::c_xyz;
        // Up to sign, S then H takes X to Y, Y to Z and Z to X; H then S is the inverse cycle. The
        // order of the two ops is therefore the whole difference between the gates.
        return each_qubit([&](std::uint32_t q) {
            r.op(xyz ? FrameOpKind::s : FrameOpKind::h, q);
            r.op(xyz ? FrameOpKind::h : FrameOpKind::s, q);
        });
    }
    case LineKind::cx: return each_pair(FrameOpKind::cx);
    case LineKind::cz: return each_pair(FrameOpKind::cz);
    case LineKind::swap: return each_pair(FrameOpKind::swap);
    case LineKind::measure: {
        double flip = 0.0;
        if (!r.line.args.empty()) {
            flip = r.line.args.front().value;
            if (!(flip >= 0.0 && flip <= 1.0)) return CircuitError{ProbabilityOutOfRange{flip}};
        }
        // Inverted targets are accepted here, but the inversion is not carried into the op.
        if (auto error = r.qubits(true)) return error;
        FrameOp o;
        o.kind = FrameOpKind::measure;
        // The basis comes from the last letter and the reset from the prefix: MRX is X basis with
        // reset, MZ is Z basis without, and a bare M or MR counts as Z.
        o.z_basis = name.back() != 'X';
        o.reset_after = name.rfind("MR", 0) == 0;
        o.probability = flip;
        // One op is reused with a new qubit and record for each target. After 3 measurements, M 5
        // 6 writes records 3 and 4 and leaves the count at 5; a repeated qubit gets a record each
        // time.
        for (const CircuitTarget& t : targets) {
            o.a = t.value;
            o.record = circuit.measurements++;
            circuit.ops.push_back(o);
        }
        return std::nullopt;
    }
    case LineKind::reset: {
        const bool z = name != "RX";
        return each_qubit([&](std::uint32_t q) {
            r.op(FrameOpKind::reset, q);
            // each_qubit calls this once per target, right after the push, so back() is the reset
            // just added.
            circuit.ops.back().z_basis = z;
        });
    }
    case LineKind::pauli_error:
    case LineKind::depolarize1: {
        const bool depolarize = kind == LineKind::depolarize1;
        // 3/4 is where one-qubit depolarizing mixes completely, each of X, Y and Z having
        // probability 1/4; the two-qubit limit below, 15/16, is the same point for 15 Paulis.
        auto p = r.probability(depolarize ? 0.75 : 1.0);
        if (!p) return std::move(p).take_error();
        const FramePauli pauli = depolarize ? FramePauli::Depolarize
                                 : name[0] == 'X' ? FramePauli::X
                                 : name[0] == 'Y' ? FramePauli::Y
                                                  : FramePauli::Z;
        return each_qubit([&](std::uint32_t q) { r.pauli_error(pauli, q, *p); });
    }
    case LineKind::depolarize2: {
        auto p = r.probability(0.9375);
        if (!p) return std::move(p).take_error();
        if (auto error = r.pairs()) return error;
        for (std::size_t i = 0; i < targets.size(); i += 2) {
            r.op(FrameOpKind::depolarize2, targets[i].value, targets[i + 1].value);
            circuit.ops.back().probability = *p;
        }
        return std::nullopt;
    }
    // The kinds not listed above go on to the tests below, and one that matches none of them ends
    // in the unsupported-instruction error.
    default: break;
    }
    if (kind == LineKind::pauli_channel_1) {
        if (r.line.args.size() != 3) return r.message("PAULI_CHANNEL_1 takes three probabilities: of X, of Y and of Z");
        for (const CircuitArg& a : r.line.args) {
            if (!(a.value >= 0.0 && a.value <= 1.0)) return CircuitError{ProbabilityOutOfRange{a.value}};
        }
        const double px = r.line.args[0].value, py = r.line.args[1].value, pz = r.line.args[2].value;
        const double sum = px + py + pz;
        // The slack just above 1 lets through probabilities that add up to one on paper but land
        // slightly higher after rounding.
        if (sum > 1.0000000000000018) return CircuitError{ProbabilityOutOfRange{sum}};
        const auto flips = pauli_channel_independent(px, py, pz);
        if (!flips) {
            return r.message("PAULI_CHANNEL_1(" + double_plain_text(px) + ", " + double_plain_text(py) + ", " +
                             double_plain_text(pz) +
                             "): its exclusive outcomes have no form as independent X, Y and Z flips, which this "
                             "simulator and a detector error model both need");
        }
        // Zero flips emit nothing, so a qubit gets between none and three ops. The flips are
        // independent, unlike the exclusive outcomes the line states.
        return each_qubit([&](std::uint32_t q) {
            if (flips->qx > 0.0) r.pauli_error(FramePauli::X, q, flips->qx);
            if (flips->qy > 0.0) r.pauli_error(FramePauli::Y, q, flips->qy);
            if (flips->qz > 0.0) r.pauli_error(FramePauli::Z, q, flips->qz);
        });
    }
    if (kind == LineKind::correlated_error) {
        if (r.line.args.size() != 1) return r.message(name + " takes one probability");
        auto p = r.probability();
        if (!p) return std::move(p).take_error();
        // All targets are checked before the first op, since a carrier error without its closing
        // reset would leak into the next correlated error.
        for (const CircuitTarget& t : r.line.targets) {
            if (t.kind != TargetKind::Pauli || t.inverted) return r.message(name + " takes Pauli targets, like X1 Y2 Z3");
        }
        // One random X on the carrier decides for all targets at once: CX copies it as X, CZ as Z,
        // and Y takes both. For X1 Y2 the ops are the error, CX to 1, CX to 2, CZ to 2 and the
        // reset. The carrier is not a circuit qubit, so it does not raise the count.
        r.pauli_error(FramePauli::X, carrier_marker, *p);
        for (const CircuitTarget& t : r.line.targets) {
            r.raise_qubits(t.value);
            if (t.pauli == 'X' || t.pauli == 'Y') r.op(FrameOpKind::cx, carrier_marker, t.value);
            if (t.pauli == 'Z' || t.pauli == 'Y') r.op(FrameOpKind::cz, carrier_marker, t.value);
        }
        // Clears the carrier, including any Z the gates kicked back from errors already on the
        // targets, so that the next correlated error starts fresh.
        r.op(FrameOpKind::reset, carrier_marker);
        return std::nullopt;
    }
    if (kind == LineKind::detector) {
        std::vector<std::uint32_t> records;
        records.reserve(targets.size());
        for (const CircuitTarget& t : r.line.targets) {
            if (t.kind != TargetKind::Record) return r.message("DETECTOR takes rec[-k] targets");
            auto rec = r.record(t);
            if (!rec) return std::move(rec).take_error();
            records.push_back(*rec);
        }
        std::vector<double> coords;
        coords.reserve(r.line.args.size());
        for (std::size_t i = 0; i < r.line.args.size(); ++i) {
            // Dimensions without a shift get 0, and shifts beyond the line's own arguments are
            // ignored: (1, 2) under a shift of (0, 3, 5) becomes (1, 5).
            coords.push_back(r.line.args[i].value + (i < shift.size() ? shift[i] : 0.0));
        }
        // The two lists grow together, so one index serves a detector and its coordinates; both
        // are pushed only once every record has resolved.
        circuit.detectors.push_back(std::move(records));
        circuit.detector_coords.push_back(std::move(coords));
        return std::nullopt;
    }
    if (kind == LineKind::observable_include) {
        if (r.line.args.empty()) return r.message("missing observable index");
        const double index = r.line.args.front().value;
        // Tested as a double before the cast, so NaN, negative, fractional and huge values are
        // refused while converting them would still be unsafe.
        if (!(index >= 0.0 && index <= 63.0) || index != std::floor(index)) {
            return r.message("observable index must be 0..=63");
        }
        const auto k = static_cast<std::uint32_t>(index);
        // Indices may come in any order: naming 3 first creates 0 to 2 as empty observables. Later
        // lines with the same index append to it.
        if (circuit.observables.size() < k + 1) circuit.observables.resize(k + 1);
        for (const CircuitTarget& t : r.line.targets) {
            if (t.kind == TargetKind::Record) {
                auto rec = r.record(t);
                if (!rec) return std::move(rec).take_error();
                circuit.observables[k].push_back(*rec);
            } else if (t.kind == TargetKind::Pauli) {
                // A Pauli target has no record to point to, so it becomes an op, whose place among
                // the ops fixes the moment in the circuit it refers to.
                FrameOp o;
                o.kind = FrameOpKind::observable_include;
                o.pauli = t.pauli == 'X' ? FramePauli::X : t.pauli == 'Y' ? FramePauli::Y : FramePauli::Z;
                o.observable = static_cast<std::uint8_t>(k);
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

struct NamedKind {
    std::string_view name;
    LineKind kind;
};

// Aliases share a kind, and so do a gate and its inverse such as S and S_DAG, which differ only in
// signs that frames drop. New names must also suit the name tests in run_line; a measurement
// ending in X, for example, is read as X basis.
constexpr NamedKind line_names[] = {
    {"QUBIT_COORDS", LineKind::qubit_coords},
    {"TICK", LineKind::tick},
    {"SHIFT_COORDS", LineKind::shift_coords},
    {"I", LineKind::pauli_gate},
    {"X", LineKind::pauli_gate},
    {"Y", LineKind::pauli_gate},
    {"Z", LineKind::pauli_gate},
    {"H", LineKind::h},
    {"S", LineKind::s},
    {"S_DAG", LineKind::s},
    {"SQRT_X", LineKind::sqrt_x},
    {"SQRT_X_DAG", LineKind::sqrt_x},
    {"C_XYZ", LineKind::c_xyz},
    {"C_ZYX", LineKind::c_zyx},
    {"CX", LineKind::cx},
    {"CNOT", LineKind::cx},
    {"ZCX", LineKind::cx},
    {"CZ", LineKind::cz},
    {"ZCZ", LineKind::cz},
    {"SWAP", LineKind::swap},
    {"M", LineKind::measure},
    {"MZ", LineKind::measure},
    {"MX", LineKind::measure},
    {"MR", LineKind::measure},
    {"MRZ", LineKind::measure},
    {"MRX", LineKind::measure},
    {"R", LineKind::reset},
    {"RZ", LineKind::reset},
    {"RX", LineKind::reset},
    {"X_ERROR", LineKind::pauli_error},
    {"Y_ERROR", LineKind::pauli_error},
    {"Z_ERROR", LineKind::pauli_error},
    {"DEPOLARIZE1", LineKind::depolarize1},
    {"DEPOLARIZE2", LineKind::depolarize2},
    {"PAULI_CHANNEL_1", LineKind::pauli_channel_1},
    {"E", LineKind::correlated_error},
    {"CORRELATED_ERROR", LineKind::correlated_error},
    {"DETECTOR", LineKind::detector},
    {"OBSERVABLE_INCLUDE", LineKind::observable_include},
};

}  // namespace

// Matching is exact and case-sensitive. An unlisted name is not an error here; run_line reports
// it.
LineKind line_kind(std::string_view name) {
    if (name.empty()) return LineKind::unknown;
    for (const NamedKind& entry : line_names) {
        // The length and first letter rule out nearly every other name before a comparison.
        if (entry.name.size() == name.size() && entry.name[0] == name[0] && entry.name == name) return entry.kind;
    }
    return LineKind::unknown;
}

// An upper limit on the ops run_line adds for a line, to be kept in step with it. Two correlated
// targets give at most 2 · 2 + 2 = 6: two ops each if both are Y, plus the error and the reset.
// Record targets of an observable are counted although they add none.
std::uint64_t line_ops_bound(LineKind kind, std::uint64_t targets) {
    switch (kind) {
    case LineKind::h:
    case LineKind::s:
    case LineKind::sqrt_x:
    case LineKind::measure:
    case LineKind::reset:
    case LineKind::pauli_error:
    case LineKind::depolarize1:
    case LineKind::observable_include: return targets;
    case LineKind::c_xyz:
    case LineKind::c_zyx: return 2 * targets;
    case LineKind::cx:
    case LineKind::cz:
    case LineKind::swap:
    case LineKind::depolarize2: return targets / 2;
    case LineKind::pauli_channel_1: return 3 * targets;
    case LineKind::correlated_error: return 2 * targets + 2;
    default: return 0;
    }
}

// Finds flip probabilities whose independent X, Y and Z flips combine into the exclusive channel.
// With a = 1 - 2qx, b = 1 - 2qy and c = 1 - 2qz, the channel's factors must satisfy lx = bc, ly =
// ac and lz = ab. For px = py = pz = 0.1 all three are 0.6, so a = b = c = √0.6 ≈ 0.775 and each
// flip is about 0.113.
std::optional<IndependentFlips> pauli_channel_independent(double px, double py, double pz) {
    const int positive = (px > 0.0) + (py > 0.0) + (pz > 0.0);
    // With at most one possible outcome there is nothing to exclude, so the channel is already a
    // single flip.
    if (positive < 2) return IndependentFlips{px, py, pz};
    const double lx = 1.0 - 2.0 * (py + pz);
    const double ly = 1.0 - 2.0 * (px + pz);
    const double lz = 1.0 - 2.0 * (px + py);
    double a = 0.0, b = 0.0, c = 0.0;
    if (lz != 0.0 && lx != 0.0) {
        if (ly == 0.0) return std::nullopt;
        // lx · ly · lz equals (abc)², so a negative product has no real solution.
        if ((ly < 0.0) != (lx * lz < 0.0)) return std::nullopt;
        double a2 = ly * lz / lx;
        double b2 = lx * lz / ly;
        double c2 = lx * ly / lz;
        const double limit = 1.0000000000000018;
        // A square above 1 would need a flip probability outside 0 to 1. For px = py = 0.1 and pz
        // = 0, c2 = 0.8 · 0.8 / 0.6 ≈ 1.07, so there is no form; the slack only absorbs rounding.
        if (a2 > limit || b2 > limit || c2 > limit) return std::nullopt;
        a2 = a2 > 1.0 ? 1.0 : a2;
        b2 = b2 > 1.0 ? 1.0 : b2;
        c2 = c2 > 1.0 ? 1.0 : c2;
        b = std::sqrt(b2);
        // With b taken as positive, lz = ab and lx = bc fix the signs of a and c.
        a = std::copysign(std::sqrt(a2), lz);
        c = std::copysign(std::sqrt(c2), lx);
        // Negating all three keeps every product, so both are solutions; this picks the one with
        // the smaller total flip probability.
        if (a + b + c < 0.0) a = -a, b = -b, c = -c;
    } else if (lz != 0.0) {
        // lx = bc is zero while lz = ab is not, so c must be 0, and then ly = ac has to be zero
        // too. Only the product ab is fixed; b = 1 means no Y flip.
        if (ly != 0.0) return std::nullopt;
        a = lz, b = 1.0, c = 0.0;
    } else if (lx != 0.0) {
        if (ly != 0.0) return std::nullopt;
        a = 0.0, b = 1.0, c = lx;
    } else if (ly != 0.0) {
        // Here b must be 0 and only ac is fixed. If all three factors are zero, a, b and c stay 0
        // and each flip gets probability 1/2.
        a = ly, b = 0.0, c = 1.0;
    }
    const auto clamp = [](double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; };
    return IndependentFlips{clamp((1.0 - a) / 2.0), clamp((1.0 - b) / 2.0), clamp((1.0 - c) / 2.0)};
}

std::optional<CircuitError> parse_frame_line(const CircuitInstruction& line, DetectorCircuit& circuit,
                                             std::vector<double>& shift) {
    return parse_frame_line(line, line_kind(line.name), circuit, shift);
}

// Takes a kind already looked up, which must be the one line_kind gives for the line's name.
std::optional<CircuitError> parse_frame_line(const CircuitInstruction& line, LineKind kind, DetectorCircuit& circuit,
                                             std::vector<double>& shift) {
    // The carrier's index is reserved for correlated errors, and a circuit qubit with that number
    // would mix with them. Record targets hold a look-back distance instead, so they are exempt.
    for (const CircuitTarget& t : line.targets) {
        if ((t.kind == TargetKind::Qubit || t.kind == TargetKind::Pauli) && t.value == carrier_marker) {
            return circuit_message("qubit 4294967295 is past the last qubit a circuit may name", line.line);
        }
    }
    // 0 means untagged; otherwise it is the tag's position in circuit.tags plus one, with equal
    // texts sharing one entry.
    std::uint32_t tag = 0;
    if (line.tag) {
        std::size_t i = 0;
        while (i < circuit.tags.size() && circuit.tags[i] != *line.tag) ++i;
        if (i == circuit.tags.size()) circuit.tags.push_back(*line.tag);
        tag = static_cast<std::uint32_t>(i + 1);
    }
    LineReader reader{line, circuit};
    if (auto error = run_line(reader, kind, shift)) return error;
    // resize fills only the new entries, so just this line's ops get its tag. With 10 ops before
    // and 3 added, entries 10 to 12 are set. This relies on op_tags having matched ops in length
    // before the line.
    circuit.op_tags.resize(circuit.ops.size(), tag);
    return std::nullopt;
}

}  // namespace vop::detector
