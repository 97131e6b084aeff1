// The detector error model as it was before it kept its mechanisms flat: one heap list per raw
// mechanism and per part, sorted and merged as objects. The benchmark times it in the same run as
// today's model, its own baseline, and checks that both give the same mechanisms.
#pragma once

#include <algorithm>
#include <cmath>

#include "sim/detector/error_model.hpp"

namespace vop::bench_baseline {

using namespace vop::detector;

// Declared ahead because `xor_into` below calls it before its definition.
inline std::vector<std::uint32_t> xor_sorted_before(const std::vector<std::uint32_t>& a,
                                                    const std::vector<std::uint32_t>& b);

namespace before_model {

using Ids = std::vector<std::uint32_t>;

// Replaces `target` by the symmetric difference of the two sorted lists. The empty cases skip the
// merge, which would allocate a new list.
inline void xor_into(Ids& target, const Ids& other) {
    if (other.empty()) return;
    if (target.empty()) {
        target = other;
        return;
    }
    target = xor_sorted_before(target, other);
}

// One error source before merging. `effects` is a sorted list of ids: detectors are numbered from
// 0 and observables follow from the detector count on. The symmetric difference of `parts` equals
// `effects`. A `tag` of 0 means none, and others count from 1 into the circuit's tags.
struct RawMechanism {
    Ids effects;
    std::vector<Ids> parts;
    double probability = 0.0;
    std::uint32_t tag = 0;
};

// One qubit's share of an error; a two-qubit error is a list of two.
struct Factor {
    std::uint32_t qubit;
    FramePauli pauli;  // X, Y or Z
};

// The state of the backward walk. At each point `x_effects[q]` holds the ids that an X error on
// qubit q at that point would flip, and `z_effects[q]` the same for Z. A Y flips the symmetric
// difference of the two. `raw` collects mechanisms in walk order, from the last op to the first.
struct Walk {
    std::uint32_t detector_count;
    std::vector<Ids> x_effects;
    std::vector<Ids> z_effects;
    std::vector<RawMechanism> raw;

    // Counts the detectors in a list. They sort before the observables, so the first id not below
    // `detector_count` marks their number: with 5 detectors, {1, 4, 5} gives 2.
    std::size_t detector_ids(const Ids& ids) const {
        return static_cast<std::size_t>(std::lower_bound(ids.begin(), ids.end(), detector_count) - ids.begin());
    }

    // Records the error made of `factors` at the current point of the walk. It gathers the X and Z
    // contributions of each qubit apart, combines them into the full effect, and chooses how to
    // split that into parts of few detectors.
    void add_mechanism(std::initializer_list<Factor> factors, double probability, std::uint32_t tag) {
        std::vector<Ids> x_parts;
        std::vector<Ids> z_parts;
        for (const Factor& f : factors) {
            // A Y passes both this test and the one in the Z loop, so it contributes to both
            // halves.
            if ((f.pauli == FramePauli::X || f.pauli == FramePauli::Y) && !x_effects[f.qubit].empty()) {
                x_parts.push_back(x_effects[f.qubit]);
            }
        }
        for (const Factor& f : factors) {
            if ((f.pauli == FramePauli::Y || f.pauli == FramePauli::Z) && !z_effects[f.qubit].empty()) {
                z_parts.push_back(z_effects[f.qubit]);
            }
        }
        Ids xp, zp;
        for (const Ids& part : x_parts) xor_into(xp, part);
        for (const Ids& part : z_parts) xor_into(zp, part);
        Ids effects = xor_sorted_before(xp, zp);
        // An error that flips nothing, or whose contributions cancel, leaves no mechanism.
        if (effects.empty()) return;
        RawMechanism m;
        // Up to two detectors, the whole effect is its own single part. Beyond that, the X and Z
        // halves become the parts if each has at most two detectors: {0, 1} and {2, 3} stay as two
        // parts. If either half has more, both are split further into the contributions of each
        // qubit, and one of those may still hold more than two.
        if (detector_ids(effects) <= 2) {
            m.parts.push_back(effects);
        } else if ((!xp.empty() && detector_ids(xp) > 2) || (!zp.empty() && detector_ids(zp) > 2)) {
            for (Ids& part : x_parts) m.parts.push_back(std::move(part));
            for (Ids& part : z_parts) m.parts.push_back(std::move(part));
        } else {
            if (!xp.empty()) m.parts.push_back(xp);
            if (!zp.empty()) m.parts.push_back(zp);
        }
        m.effects = std::move(effects);
        m.probability = probability;
        m.tag = tag;
        raw.push_back(std::move(m));
    }
};

inline MechanismPart part_of(const Ids& ids, std::uint32_t detector_count) {
    MechanismPart part;
    for (std::uint32_t id : ids) {
        if (id < detector_count) {
            part.detectors.push_back(id);
        } else {
            // Observable ids become bits of a 64-bit mask: with 5 detectors, id 7 sets bit 2. The
            // shift needs an observable index below 64.
            part.observables |= std::uint64_t{1} << (id - detector_count);
        }
    }
    return part;
}

}  // namespace before_model

// Merges two sorted lists and drops the ids found in both: {1, 3, 5} and {3, 4} give {1, 4, 5}.
// Each input must be ascending without repeats, and the result is too. It is built in a new list,
// so callers can assign it back over an input.
inline std::vector<std::uint32_t> xor_sorted_before(const std::vector<std::uint32_t>& a,
                                                    const std::vector<std::uint32_t>& b) {
    using before_model::Ids;
    Ids out;
    out.reserve(a.size() + b.size());
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] < b[j]) {
            out.push_back(a[i++]);
        } else if (b[j] < a[i]) {
            out.push_back(b[j++]);
        } else {
            ++i, ++j;
        }
    }
    out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
    return out;
}

// Walks the circuit from its end to its start, keeping for each qubit what an X or Z error there
// would flip, and writes down a mechanism at each noise op. Mechanisms with equal effects and tag
// are then merged and sorted. It fails if a detector or observable depends on something a reset or
// measurement leaves random.
inline CircuitResult<DetectorErrorModel> detector_error_model_before(const DetectorCircuit& circuit) {
    using namespace before_model;
    const auto detector_count = static_cast<std::uint32_t>(circuit.detectors.size());
    // For each measurement record, the ids that flip when it flips. Symmetric difference makes a
    // record listed twice in one detector cancel out.
    std::vector<Ids> record_effects(circuit.measurements);
    for (std::uint32_t d = 0; d < detector_count; ++d) {
        for (std::uint32_t r : circuit.detectors[d]) {
            if (r < record_effects.size()) record_effects[r] = xor_sorted_before(record_effects[r], Ids{d});
        }
    }
    for (std::size_t k = 0; k < circuit.observables.size(); ++k) {
        const auto id = static_cast<std::uint32_t>(detector_count + k);
        for (std::uint32_t r : circuit.observables[k]) {
            if (r < record_effects.size()) record_effects[r] = xor_sorted_before(record_effects[r], Ids{id});
        }
    }
    Walk walk{detector_count, std::vector<Ids>(circuit.qubits), std::vector<Ids>(circuit.qubits), {}};
    auto& xe = walk.x_effects;
    auto& ze = walk.z_effects;
    // What an error does depends on the ops after it, so these must have been folded in before the
    // error is reached.
    for (std::size_t i = circuit.ops.size(); i-- > 0;) {
        const FrameOp& op = circuit.ops[i];
        const std::uint32_t tag = i < circuit.op_tags.size() ? circuit.op_tags[i] : 0;
        const CircuitError not_deterministic{NotDeterministic{i}};
        switch (op.kind) {
            case FrameOpKind::measure: {
                const std::uint32_t q = op.a;
                if (op.reset_after) {
                    // Going backward, the reset of a measure-and-reset op comes before its
                    // measurement. A Z-basis reset leaves the Z frame arbitrary, so nothing later
                    // may depend on it; the X basis is the mirror case. Errors before the reset do
                    // not survive it, hence both lists are cleared.
                    if (!(op.z_basis ? ze[q] : xe[q]).empty()) return not_deterministic;
                    xe[q].clear();
                    ze[q].clear();
                }
                if (!(op.z_basis ? ze[q] : xe[q]).empty()) return not_deterministic;
                const Ids& effects = record_effects[op.record];
                // A wrong readout flips the record but not the qubit, so its effects are just
                // those of the record.
                if (op.probability > 0.0 && !effects.empty()) {
                    walk.raw.push_back(RawMechanism{effects, {effects}, op.probability, tag});
                }
                // An error that flips the measured outcome also flips what the record feeds, on
                // top of its later effects.
                xor_into(op.z_basis ? xe[q] : ze[q], effects);
                break;
            }
            case FrameOpKind::reset:
                if (!(op.z_basis ? ze[op.a] : xe[op.a]).empty()) return not_deterministic;
                xe[op.a].clear();
                ze[op.a].clear();
                break;
            case FrameOpKind::h:
                std::swap(xe[op.a], ze[op.a]);
                break;
            case FrameOpKind::s:
                // An X before S acts as a Y after it, so it gains the effects of Z. The sqrt_x
                // case is the same with X and Z exchanged.
                xor_into(xe[op.a], ze[op.a]);
                break;
            case FrameOpKind::sqrt_x:
                xor_into(ze[op.a], xe[op.a]);
                break;
            case FrameOpKind::cx:
                // An X on the control spreads to the target and a Z on the target spreads to the
                // control, so each gains the other qubit's later effects.
                xor_into(xe[op.a], xe[op.b]);
                xor_into(ze[op.b], ze[op.a]);
                break;
            case FrameOpKind::cz:
                xor_into(xe[op.a], ze[op.b]);
                xor_into(xe[op.b], ze[op.a]);
                break;
            case FrameOpKind::swap:
                std::swap(xe[op.a], xe[op.b]);
                std::swap(ze[op.a], ze[op.b]);
                break;
            case FrameOpKind::observable_include: {
                const Ids id{detector_count + op.observable};
                // An error flips the observable when it anticommutes with the included Pauli. For
                // X that is a Z error, for Z an X error, and for Y both.
                if (op.pauli != FramePauli::Z) ze[op.a] = xor_sorted_before(ze[op.a], id);
                if (op.pauli != FramePauli::X) xe[op.a] = xor_sorted_before(xe[op.a], id);
                break;
            }
            case FrameOpKind::pauli_error: {
                if (op.probability == 0.0) break;
                if (op.pauli != FramePauli::Depolarize) {
                    walk.add_mechanism({{op.a, op.pauli}}, op.probability, tag);
                    break;
                }
                // Rewrites one depolarizing channel as independent X, Y and Z errors of equal
                // probability p, where (1 - 2p)^2 = 1 - 4P/3. For P = 0.03 the root is about
                // 0.9798 and p about 0.0101. The root needs P to be at most 0.75.
                const double p = (1.0 - std::sqrt(1.0 - 4.0 * op.probability / 3.0)) / 2.0;
                for (FramePauli pauli : {FramePauli::X, FramePauli::Y, FramePauli::Z}) {
                    walk.add_mechanism({{op.a, pauli}}, p, tag);
                }
                break;
            }
            case FrameOpKind::depolarize2: {
                if (op.probability == 0.0) break;
                const double base = 1.0 - 16.0 * op.probability / 15.0;
                // The three nested roots take the eighth root: (1 - 2p)^8 = 1 - 16P/15, as each
                // two-qubit Pauli anticommutes with 8 of the 15. For P = 0.15 the base is 0.84 and
                // p about 0.0108.
                const double p = (1.0 - std::sqrt(std::sqrt(std::sqrt(base)))) / 2.0;
                static constexpr FramePauli codes[] = {FramePauli::X, FramePauli::X, FramePauli::Y, FramePauli::Z};
                for (unsigned k = 1; k <= 15; ++k) {
                    // The two base-4 digits of k pick the Paulis, 0 being the identity: k = 7
                    // gives digits 1 and 3, X on a and Z on b. Starting at 1 leaves out the pair
                    // of identities, and entry 0 of `codes` is not read.
                    const unsigned ca = k / 4, cb = k % 4;
                    if (ca == 0) {
                        walk.add_mechanism({{op.b, codes[cb]}}, p, tag);
                    } else if (cb == 0) {
                        walk.add_mechanism({{op.a, codes[ca]}}, p, tag);
                    } else {
                        walk.add_mechanism({{op.a, codes[ca]}, {op.b, codes[cb]}}, p, tag);
                    }
                }
                break;
            }
        }
    }
    // The start of the circuit is a Z-basis reset of every qubit.
    for (std::uint32_t q = 0; q < circuit.qubits; ++q) {
        if (!ze[q].empty()) return CircuitError{NotDeterministicAtStart{q}};
    }

    auto& raw = walk.raw;
    // Brings equal effects and tags together for the merge below. The sort is stable, so a merged
    // mechanism keeps the parts of the one the walk met first.
    std::stable_sort(raw.begin(), raw.end(), [](const RawMechanism& a, const RawMechanism& b) {
        if (a.effects != b.effects) return std::lexicographical_compare(a.effects.begin(), a.effects.end(),
                                                                        b.effects.begin(), b.effects.end());
        return a.tag < b.tag;
    });
    std::vector<RawMechanism> kept;
    for (RawMechanism& m : raw) {
        if (!kept.empty() && kept.back().effects == m.effects && kept.back().tag == m.tag) {
            const double p = kept.back().probability, q = m.probability;
            // Two independent sources with the same effect show when exactly one fires: 0.1 and
            // 0.2 give 0.3 - 0.04 = 0.26.
            kept.back().probability = p + q - 2.0 * p * q;
            continue;
        }
        kept.push_back(std::move(m));
    }
    DetectorErrorModel model;
    model.detectors = detector_count;
    model.observables = static_cast<std::uint32_t>(circuit.observables.size());
    for (const auto& coords : circuit.detector_coords) {
        if (!coords.empty()) {
            model.detector_coords = circuit.detector_coords;
            break;
        }
    }
    model.mechanisms.reserve(kept.size());
    for (const RawMechanism& m : kept) {
        ErrorMechanism e;
        MechanismPart whole = part_of(m.effects, detector_count);
        e.detectors = std::move(whole.detectors);
        e.observables = whole.observables;
        for (const Ids& part : m.parts) e.parts.push_back(part_of(part, detector_count));
        if (m.tag >= 1 && m.tag <= circuit.tags.size()) e.tag = circuit.tags[m.tag - 1];
        e.probability = m.probability;
        model.mechanisms.push_back(std::move(e));
    }
    // Sorts again because the order changes: observables now compare as masks and tags as text.
    // With equal detectors, observables {0, 1} came before {1} as id lists, but as masks 3 comes
    // after 2. Untagged mechanisms precede tagged ones.
    std::stable_sort(model.mechanisms.begin(), model.mechanisms.end(), [](const ErrorMechanism& a, const ErrorMechanism& b) {
        if (a.detectors != b.detectors) return std::lexicographical_compare(a.detectors.begin(), a.detectors.end(),
                                                                            b.detectors.begin(), b.detectors.end());
        if (a.observables != b.observables) return a.observables < b.observables;
        if (a.tag.has_value() != b.tag.has_value()) return !a.tag.has_value();
        return a.tag.has_value() && *a.tag < *b.tag;
    });
    return model;
}

}  // namespace vop::bench_baseline
