/*
 * Turns a circuit's ops into merged, sorted noise mechanisms by walking the ops backwards. The
 * walk holds two id lists per qubit, what an X and what a Z error there would flip: measurements
 * feed them from the records' lists, gates rewrite them and noise ops read them off as raw
 * mechanisms. Ids below the detector count are detectors, those from it on observables, and the
 * lists stay ascending, which the merges and searches rely on. After the walk the raw mechanisms
 * are sorted, folded, converted to the flat form and sorted again; the nested form is expanded
 * from the flat one.
 */
#include "sim/detector/error_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace vop::detector {

namespace {

using Ids = std::vector<std::uint32_t>;
using IdSpan = std::span<const std::uint32_t>;

// Appends a ^ b (both ascending) to `out`, ascending.
void append_xor(IdSpan a, IdSpan b, Ids& out) {
    // An id in both lists is skipped, as two flips cancel: {1, 3, 5} and {3, 4} give {1, 4, 5}. At
    // most one of the closing inserts has ids left to copy.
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
}

// target ^= other, through a scratch list whose storage the two then trade, so that a walk of
// many updates allocates only while its lists grow.
void xor_into(Ids& target, IdSpan other, Ids& scratch) {
    // `other` must not view `scratch`, which is cleared before `other` is read.
    if (other.empty()) return;
    if (target.empty()) {
        target.assign(other.begin(), other.end());
        return;
    }
    scratch.clear();
    append_xor(target, other, scratch);
    target.swap(scratch);
}

// A raw mechanism: its effects and parts are ranges of the walk's one arena of ids.
struct Range {
    std::size_t first = 0;
    std::size_t count = 0;
};

struct Raw {
    Range effects;
    std::size_t first_part = 0;  // in the walk's part ranges
    std::size_t part_count = 0;
    double probability = 0.0;
    std::uint32_t tag = 0;
};

struct Factor {
    std::uint32_t qubit;
    FramePauli pauli;  // X, Y or Z
};

// The state of the backward walk. Ranges are offsets into `arena` rather than pointers, so they
// survive its growth; `scratch`, `xp`, `zp` and `effects` are members only to reuse their storage
// between calls.
struct Walk {
    std::uint32_t detector_count;
    std::vector<Ids> x_effects;
    std::vector<Ids> z_effects;
    Ids arena;
    std::vector<Range> part_ranges;
    std::vector<Raw> raw;
    Ids scratch, xp, zp, effects;

    // Valid only until the next keep(), which may move the arena.
    IdSpan span(Range r) const { return {arena.data() + r.first, r.count}; }

    // Ascending ids put the detectors first, so the position of the first observable is their
    // number: with 5 detectors, {1, 4, 6} gives 2.
    std::size_t detector_ids(IdSpan ids) const {
        return static_cast<std::size_t>(std::lower_bound(ids.begin(), ids.end(), detector_count) - ids.begin());
    }

    // `ids` must not lie in the arena itself, since the insert may reallocate it.
    Range keep(IdSpan ids) {
        const Range r{arena.size(), ids.size()};
        arena.insert(arena.end(), ids.begin(), ids.end());
        return r;
    }

    void add_raw(Range effect_range, std::initializer_list<Range> parts, double probability, std::uint32_t tag) {
        // The size of `part_ranges` is read before the parts are added, so it is the index of the
        // first one.
        raw.push_back(Raw{effect_range, part_ranges.size(), parts.size(), probability, tag});
        part_ranges.insert(part_ranges.end(), parts.begin(), parts.end());
    }

    // The effects are the XOR of the factors' lists, a Y counting as both X and Z. An effect on
    // more than two detectors is split into parts that XOR back to the whole. With Y on a qubit
    // whose X list is {0, 1} and Z list {2, 3}, neither half exceeds two detectors, so the parts
    // are {0, 1} and {2, 3}; if one half did, the factors' own lists would become the parts.
    void add_mechanism(std::initializer_list<Factor> factors, double probability, std::uint32_t tag) {
        const auto has_x = [](FramePauli p) { return p == FramePauli::X || p == FramePauli::Y; };
        const auto has_z = [](FramePauli p) { return p == FramePauli::Y || p == FramePauli::Z; };
        xp.clear();
        zp.clear();
        for (const Factor& f : factors) {
            if (has_x(f.pauli)) xor_into(xp, x_effects[f.qubit], scratch);
        }
        for (const Factor& f : factors) {
            if (has_z(f.pauli)) xor_into(zp, z_effects[f.qubit], scratch);
        }
        effects.clear();
        append_xor(xp, zp, effects);
        // Noise that flips nothing leaves no record.
        if (effects.empty()) return;
        const Range effect_range = keep(effects);
        const std::size_t first_part = part_ranges.size();
        if (detector_ids(effects) <= 2) {
            part_ranges.push_back(effect_range);
        } else if ((!xp.empty() && detector_ids(xp) > 2) || (!zp.empty() && detector_ids(zp) > 2)) {
            for (const Factor& f : factors) {
                if (has_x(f.pauli) && !x_effects[f.qubit].empty()) part_ranges.push_back(keep(x_effects[f.qubit]));
            }
            for (const Factor& f : factors) {
                if (has_z(f.pauli) && !z_effects[f.qubit].empty()) part_ranges.push_back(keep(z_effects[f.qubit]));
            }
        } else {
            if (!xp.empty()) part_ranges.push_back(keep(xp));
            if (!zp.empty()) part_ranges.push_back(keep(zp));
        }
        raw.push_back(Raw{effect_range, first_part, part_ranges.size() - first_part, probability, tag});
    }
};

bool ids_less(IdSpan a, IdSpan b) { return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end()); }

bool ids_equal(IdSpan a, IdSpan b) {
    // An empty list may have a null data pointer, which memcmp must not be given.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(std::uint32_t)) == 0);
}

// The ids below the detector count, written to the model's ids, and the observable mask of the others.
FlatErrorModel::Part flat_part(IdSpan ids, std::uint32_t detector_count, Ids& out) {
    // With 5 detectors, {1, 4, 6} writes 1 and 4 and sets bit 1 of the mask. The shift needs an
    // observable index below 64.
    FlatErrorModel::Part part;
    part.first = out.size();
    for (std::uint32_t id : ids) {
        if (id < detector_count) {
            out.push_back(id);
        } else {
            part.observables |= std::uint64_t{1} << (id - detector_count);
        }
    }
    part.count = out.size() - part.first;
    return part;
}

}  // namespace

Ids xor_sorted(const Ids& a, const Ids& b) {
    Ids out;
    out.reserve(a.size() + b.size());
    append_xor(a, b, out);
    return out;
}

CircuitResult<FlatErrorModel> flat_detector_error_model(const DetectorCircuit& circuit) {
    const auto detector_count = static_cast<std::uint32_t>(circuit.detectors.size());
    Walk walk{detector_count, std::vector<Ids>(circuit.qubits), std::vector<Ids>(circuit.qubits), {}, {}, {}, {}, {}, {}, {}};
    std::vector<Ids> record_effects(circuit.measurements);
    // Inverts the detectors into lists by record: the ids that a flip of record r would change. A
    // record named twice in one detector cancels out, and one past the measurement count is
    // ignored.
    for (std::uint32_t d = 0; d < detector_count; ++d) {
        for (std::uint32_t r : circuit.detectors[d]) {
            if (r < record_effects.size()) xor_into(record_effects[r], IdSpan(&d, 1), walk.scratch);
        }
    }
    for (std::size_t k = 0; k < circuit.observables.size(); ++k) {
        const auto id = static_cast<std::uint32_t>(detector_count + k);
        for (std::uint32_t r : circuit.observables[k]) {
            if (r < record_effects.size()) xor_into(record_effects[r], IdSpan(&id, 1), walk.scratch);
        }
    }
    auto& xe = walk.x_effects;
    auto& ze = walk.z_effects;
    auto& scratch = walk.scratch;
    // At op i the lists describe an error placed just after it; handling the op turns them into
    // those for an error just before it.
    for (std::size_t i = circuit.ops.size(); i-- > 0;) {
        const FrameOp& op = circuit.ops[i];
        const std::uint32_t tag = i < circuit.op_tags.size() ? circuit.op_tags[i] : 0;
        const CircuitError not_deterministic{NotDeterministic{i}};
        switch (op.kind) {
            case FrameOpKind::measure: {
                const std::uint32_t q = op.a;
                if (op.reset_after) {
                    // The reset comes after the measurement, so it is undone first. In the Z basis
                    // a Z error does nothing to the reset state, so a Z list that still holds ids
                    // means their values are random. Errors before the reset are wiped out, hence
                    // both lists are cleared.
                    if (!(op.z_basis ? ze[q] : xe[q]).empty()) return not_deterministic;
                    xe[q].clear();
                    ze[q].clear();
                }
                if (!(op.z_basis ? ze[q] : xe[q]).empty()) return not_deterministic;
                const Ids& effects = record_effects[op.record];
                // A flipped result changes the record but not the qubit, so the mechanism is the
                // record's own list, kept as one part however many detectors it holds.
                if (op.probability > 0.0 && !effects.empty()) {
                    const Range r = walk.keep(effects);
                    walk.add_raw(r, {r}, op.probability, tag);
                }
                // An error before the measurement that anticommutes with its basis also flips the
                // record: X in the Z basis, Z in the X basis.
                xor_into(op.z_basis ? xe[q] : ze[q], effects, scratch);
                break;
            }
            case FrameOpKind::reset:
                if (!(op.z_basis ? ze[op.a] : xe[op.a]).empty()) return not_deterministic;
                xe[op.a].clear();
                ze[op.a].clear();
                break;
            case FrameOpKind::h:
                // An X error before H acts as a Z error after it, and the reverse.
                std::swap(xe[op.a], ze[op.a]);
                break;
            case FrameOpKind::s:
                // X before S becomes Y after it, so its list gains the Z list; Z passes unchanged.
                xor_into(xe[op.a], ze[op.a], scratch);
                break;
            case FrameOpKind::sqrt_x:
                // The mirror case: Z becomes Y and X passes unchanged.
                xor_into(ze[op.a], xe[op.a], scratch);
                break;
            case FrameOpKind::cx:
                // X on the control `a` spreads to the target, and Z on the target `b` spreads to
                // the control.
                xor_into(xe[op.a], xe[op.b], scratch);
                xor_into(ze[op.b], ze[op.a], scratch);
                break;
            case FrameOpKind::cz:
                // X on either qubit adds a Z on the other.
                xor_into(xe[op.a], ze[op.b], scratch);
                xor_into(xe[op.b], ze[op.a], scratch);
                break;
            case FrameOpKind::swap:
                std::swap(xe[op.a], xe[op.b]);
                std::swap(ze[op.a], ze[op.b]);
                break;
            case FrameOpKind::observable_include: {
                const std::uint32_t id = detector_count + op.observable;
                // Errors that anticommute with the included Pauli flip the observable: Z for an X
                // term, X for a Z term, and either of them for Y.
                if (op.pauli != FramePauli::Z) xor_into(ze[op.a], IdSpan(&id, 1), scratch);
                if (op.pauli != FramePauli::X) xor_into(xe[op.a], IdSpan(&id, 1), scratch);
                break;
            }
            case FrameOpKind::pauli_error: {
                if (op.probability == 0.0) break;
                if (op.pauli != FramePauli::Depolarize) {
                    walk.add_mechanism({{op.a, op.pauli}}, op.probability, tag);
                    break;
                }
                // Three exclusive outcomes become three independent mechanisms of probability p
                // with the same joint distribution. For 0.27 the root is 0.8 and p is 0.1: X
                // alone, or Y together with Z, gives 0.081 + 0.009 = 0.09, a third of 0.27. The
                // root is real up to 3/4.
                const double p = (1.0 - std::sqrt(1.0 - 4.0 * op.probability / 3.0)) / 2.0;
                for (FramePauli pauli : {FramePauli::X, FramePauli::Y, FramePauli::Z}) {
                    walk.add_mechanism({{op.a, pauli}}, p, tag);
                }
                break;
            }
            case FrameOpKind::depolarize2: {
                if (op.probability == 0.0) break;
                // The same for the 15 pairs: a non-identity pair anticommutes with 8 of them, so
                // (1 - 2p)^8 equals `base`, hence the three nested square roots. `base` stays
                // non-negative up to 15/16.
                const double base = 1.0 - 16.0 * op.probability / 15.0;
                const double p = (1.0 - std::sqrt(std::sqrt(std::sqrt(base)))) / 2.0;
                static constexpr FramePauli codes[] = {FramePauli::X, FramePauli::X, FramePauli::Y, FramePauli::Z};
                // The base-4 digits of k name the pair, 0 being the identity: 6 is 1 and 2, X on
                // `a` and Y on `b`. The first entry of `codes` is a filler that is not read.
                for (unsigned k = 1; k <= 15; ++k) {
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
        // An X list may still hold ids here; only a Z list breaks determinism.
        if (!ze[q].empty()) return CircuitError{NotDeterministicAtStart{q}};
    }
    // Swapping with an empty vector gives the storage back before the sorts, which clear() would
    // not do.
    std::vector<Ids>().swap(xe);
    std::vector<Ids>().swap(ze);

    // One stable sort of the raw records by effects, then tag, and equal ones folded into the
    // first of them in that order.
    std::vector<Raw>& raw = walk.raw;
    std::stable_sort(raw.begin(), raw.end(), [&walk](const Raw& a, const Raw& b) {
        const IdSpan ea = walk.span(a.effects), eb = walk.span(b.effects);
        if (!ids_equal(ea, eb)) return ids_less(ea, eb);
        return a.tag < b.tag;
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (kept != 0) {
            Raw& last = raw[kept - 1];
            if (last.tag == raw[i].tag && ids_equal(walk.span(last.effects), walk.span(raw[i].effects))) {
                // Two independent mechanisms with equal effects show only when exactly one fires:
                // 0.1 and 0.2 give 0.3 - 0.04 = 0.26. The stable sort fixes the order of folding
                // and so the rounding. The survivor keeps its own parts, those of the first one
                // the walk met.
                const double p = last.probability, q = raw[i].probability;
                last.probability = p + q - 2.0 * p * q;
                continue;
            }
        }
        raw[kept++] = raw[i];
    }
    raw.resize(kept);

    FlatErrorModel model;
    model.detectors = detector_count;
    model.observables = static_cast<std::uint32_t>(circuit.observables.size());
    model.tags = circuit.tags;
    // Coordinates are copied only if at least one detector has some; otherwise the model's list
    // stays empty.
    for (const auto& coords : circuit.detector_coords) {
        if (!coords.empty()) {
            model.detector_coords = circuit.detector_coords;
            break;
        }
    }
    std::vector<FlatErrorModel::Mechanism> converted;
    converted.reserve(raw.size());
    model.parts.reserve(walk.part_ranges.size());
    for (const Raw& m : raw) {
        // The whole effect and its parts both go to `ids`, so a mechanism with a single part has
        // its detectors there twice.
        const FlatErrorModel::Part whole = flat_part(walk.span(m.effects), detector_count, model.ids);
        FlatErrorModel::Mechanism e;
        e.first = whole.first;
        e.count = whole.count;
        e.observables = whole.observables;
        e.first_part = model.parts.size();
        e.part_count = m.part_count;
        for (std::size_t k = 0; k < m.part_count; ++k) {
            model.parts.push_back(flat_part(walk.span(walk.part_ranges[m.first_part + k]), detector_count, model.ids));
        }
        // Tags count from 1; a number past the list becomes 0, no tag.
        e.tag = m.tag >= 1 && m.tag <= circuit.tags.size() ? m.tag : 0;
        e.probability = m.probability;
        converted.push_back(e);
    }
    // The final order: detectors, then observables, then tag (none first, then by text), stable.
    std::vector<std::uint32_t> tag_rank(circuit.tags.size() + 1, 0);
    {
        std::vector<std::uint32_t> by_text(circuit.tags.size());
        std::iota(by_text.begin(), by_text.end(), 0u);
        std::stable_sort(by_text.begin(), by_text.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return circuit.tags[a] < circuit.tags[b]; });
        // Ranks sit one place up, so that index 0, no tag, keeps rank 0. Tags b, a, b get ranks 2,
        // 1, 2.
        for (std::size_t r = 0; r < by_text.size(); ++r) {
            // Equal texts share a rank, as they compare equal.
            const bool same = r > 0 && circuit.tags[by_text[r]] == circuit.tags[by_text[r - 1]];
            tag_rank[by_text[r] + 1] = same ? tag_rank[by_text[r - 1] + 1] : static_cast<std::uint32_t>(r + 1);
        }
    }
    // The first sort compared observable ids along with the detectors, so its order can differ:
    // with 5 detectors, {0, 3} came before {0, 5}, while here {0} with its mask comes before {0,
    // 3}.
    std::stable_sort(converted.begin(), converted.end(),
                     [&](const FlatErrorModel::Mechanism& a, const FlatErrorModel::Mechanism& b) {
                         const IdSpan da = model.detectors_of(a), db = model.detectors_of(b);
                         if (!ids_equal(da, db)) return ids_less(da, db);
                         if (a.observables != b.observables) return a.observables < b.observables;
                         return tag_rank[a.tag] < tag_rank[b.tag];
                     });
    model.mechanisms = std::move(converted);
    return model;
}

DetectorErrorModel expand_error_model(const FlatErrorModel& flat) {
    DetectorErrorModel model;
    model.detector_coords = flat.detector_coords;
    model.detectors = flat.detectors;
    model.observables = flat.observables;
    model.mechanisms.reserve(flat.mechanisms.size());
    for (const FlatErrorModel::Mechanism& m : flat.mechanisms) {
        ErrorMechanism e;
        const IdSpan detectors = flat.detectors_of(m);
        e.detectors.assign(detectors.begin(), detectors.end());
        for (const FlatErrorModel::Part& p : flat.parts_of(m)) {
            const IdSpan part = flat.detectors_of(p);
            e.parts.push_back(MechanismPart{{part.begin(), part.end()}, p.observables});
        }
        // A null pointer stands for no tag and leaves the optional empty.
        if (const std::string* tag = flat.tag_of(m)) e.tag = *tag;
        e.probability = m.probability;
        e.observables = m.observables;
        model.mechanisms.push_back(std::move(e));
    }
    return model;
}

CircuitResult<DetectorErrorModel> detector_error_model(const DetectorCircuit& circuit) {
    auto flat = flat_detector_error_model(circuit);
    // An error passes through unchanged; only a model is expanded.
    if (!flat) return std::move(flat).take_error();
    return expand_error_model(*flat);
}

}  // namespace vop::detector
