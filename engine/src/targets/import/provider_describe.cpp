// "provider-describe": what an open-protocol provider's answer to "describe" says of its
// device: the place count, native gates, connectivity, computational resonators and moves,
// durations and a calibration snapshot. The protocol's envelope is not read here.
#include <map>

#include "targets/import/import.hpp"
#include "targets/import/readers.hpp"
#include "targets/import/shared.hpp"

namespace vop::targets::import {

namespace {

std::string places_text(std::uint64_t n) { return " is not one of the device's " + std::to_string(n) + " places"; }

// Calibration values that wait until the gates are built. Edge errors are keyed by ordered_pair,
// and lookups must build their key the same way. An unset id makes the caller fall back to the
// document's content id.
struct Calibrated {
    std::map<std::size_t, double> error_1q;
    std::map<TargetPair, double> edge_error;
    std::optional<std::string> id;
};

// Works in two ways: coherence times and readout errors are written straight into qubits, while
// gate errors and the id are returned. The vector must already have its final size, since that
// size is the range indices are checked against. A missing calibration is no error and changes
// nothing.
Result<Calibrated> read_calibration(const Json& document, std::vector<TargetQubit>& qubits) {
    Calibrated found;
    const Json* calibration = json_member(document, "calibration");
    if (calibration == nullptr || !calibration->is_object()) return found;
    const std::uint64_t n = qubits.size();
    if (const Json* list = json_member(*calibration, "qubits"); list && list->is_array()) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& element = (*list)[i];
            auto q = json_unsigned(json_member(element, "qubit"));
            if (!q || *q >= n) {
                return fail("describe: calibration.qubits[" + std::to_string(i) + "].qubit is one of the device's qubits");
            }
            TargetQubit& qubit = qubits[*q];
            // These members are already in the target's microseconds, so they are stored unscaled.
            qubit.t1_us = json_number(json_member(element, "t1_us"));
            qubit.t2_us = json_number(json_member(element, "t2_us"));
            if (auto readout = json_number(json_member(element, "readout_error"))) {
                auto error = check_probability("readout_error", *readout);
                if (!error) return fail(error.error());
                // The single readout figure fills both fields of the readout error.
                qubit.readout = TargetReadout{*error, *error};
            }
            if (auto one = json_number(json_member(element, "error_1q"))) {
                auto error = check_probability("error_1q", *one);
                if (!error) return fail(error.error());
                found.error_1q[*q] = *error;
            }
        }
    }
    if (const Json* edges = json_member(*calibration, "edges"); edges && edges->is_array()) {
        for (std::size_t i = 0; i < edges->size(); ++i) {
            const Json& element = (*edges)[i];
            const std::string context = "describe: calibration.edges[" + std::to_string(i) + "]";
            std::vector<std::uint64_t> ends;
            if (const Json* on = json_member(element, "qubits"); on && on->is_array()) {
                for (const Json& q : *on) {
                    if (auto index = json_unsigned(&q); index && ends.size() < 2) ends.push_back(*index);
                }
            }
            auto error = json_number(json_member(element, "error"));
            // Unlike the figures of a qubit, which may each be missing, an edge must state its
            // error.
            if (ends.size() < 2 || !error) return fail(context + " is {\"qubits\": [a, b], \"error\"}");
            if (ends[0] == ends[1] || ends[0] >= n || ends[1] >= n) return fail(context + " is not two of the device's qubits");
            auto checked = check_probability("an edge's error", *error);
            if (!checked) return fail(checked.error());
            // A later edge on the same pair replaces the earlier value.
            found.edge_error[ordered_pair(ends[0], ends[1])] = *checked;
        }
    }
    if (const std::string* id = json_string(json_member(*calibration, "id"))) found.id = *id;
    return found;
}

// An edge without calibration gives no value instead of 0, so the gate states no error and does
// not appear perfect.
std::optional<double> edge_error(const Calibrated& c, TargetPair pair) {
    auto it = c.edge_error.find(pair);
    if (it == c.edge_error.end()) return std::nullopt;
    return it->second;
}

}  // namespace

Result<Target> read_provider_describe(const Json& document) {
    const auto places = json_unsigned(json_member(document, "qubits"));
    if (!document.is_object() || !places || *places < 1 || *places > kMaxTargetQubits) {
        return fail("describe: qubits is the device's qubit count, 1 to 2048");
    }
    // Counts all places, resonators included: with n = 5, resonator 4 leaves four qubits.
    const std::uint64_t n = *places;
    const Json* natives = json_member(document, "native_gates");
    if (natives == nullptr || !natives->is_array()) return fail("describe: native_gates lists the device's gates");

    // Filled before moves and connectivity are read, since both consult it. The flags reach
    // parts.qubits only at the end.
    std::vector<bool> resonator(n, false);
    if (const Json* list = json_member(document, "resonators")) {
        if (!list->is_array()) return fail("describe: resonators lists the places that are computational resonators");
        for (const Json& r : *list) {
            auto index = json_unsigned(&r);
            if (!index || *index >= n) return fail("describe: resonator " + json_compact(r) + places_text(n));
            resonator[*index] = true;
        }
    }
    std::vector<std::pair<std::uint16_t, std::uint16_t>> moves;
    if (const Json* list = json_member(document, "moves"); list && list->is_array()) {
        for (const Json& m : *list) {
            if (!m.is_array() || m.size() != 2) return fail("describe: the move " + json_compact(m) + " is not [qubit, resonator]");
            auto q = json_unsigned(&m[0]);
            if (!q || *q >= n) return fail("describe: qubit " + json_compact(m[0]) + places_text(n));
            auto r = json_unsigned(&m[1]);
            if (!r || *r >= n) return fail("describe: resonator " + json_compact(m[1]) + places_text(n));
            // The order inside a move is fixed, qubit first. If place 4 is the only resonator, [0,
            // 4] is accepted and [4, 0] refused.
            if (resonator[*q] || !resonator[*r]) {
                return fail("describe: the move " + json_compact(m) + " is not a qubit and a resonator");
            }
            moves.emplace_back(static_cast<std::uint16_t>(*q), static_cast<std::uint16_t>(*r));
        }
    }

    TargetParts parts;
    const Json* connectivity = json_member(document, "connectivity");
    if (connectivity && connectivity->is_string() && connectivity->get<std::string>() == "all") {
        // The number of pairs grows with the square of n; the largest accepted n, 64, gives at
        // most 64 * 63 / 2 = 2016.
        if (n >= 65) return fail("describe: " + std::to_string(n) + " qubits all connected; at most 64 are taken");
        for (std::uint64_t a = 0; a < n; ++a) {
            for (std::uint64_t b = a + 1; b < n; ++b) {
                // Two resonators are not joined to each other; a pair needs at least one qubit.
                if (!(resonator[a] && resonator[b])) parts.pairs.push_back(ordered_pair(a, b));
            }
        }
    } else if (connectivity && connectivity->is_array()) {
        for (const Json& p : *connectivity) {
            if (!p.is_array() || p.size() != 2) return fail("describe: the pair " + json_compact(p) + " is not two qubits");
            auto a = json_unsigned(&p[0]);
            auto b = json_unsigned(&p[1]);
            // The null tests come first because the comparisons after them dereference a and b.
            if (!a || !b || *a >= n || *b >= n || *a == *b) {
                return fail("describe: the pair " + json_compact(p) + " is not two of the device's qubits");
            }
            parts.pairs.push_back(ordered_pair(*a, *b));
        }
    } else {
        return fail("describe: connectivity is \"all\" or a list of pairs");
    }

    const Json* durations = json_member(document, "durations");
    // A "durations" that is not an object is treated as absent, so the gates and measurements
    // simply state no duration.
    if (durations && !durations->is_object()) durations = nullptr;
    const std::string* unit_text = durations ? json_string(json_member(*durations, "unit")) : nullptr;
    // One unit applies to the measurement and to all gate durations, and nanoseconds are assumed
    // when none is given.
    const std::string unit = unit_text ? *unit_text : "ns";
    std::optional<double> measure_ns;
    if (auto measure = durations ? json_number(json_member(*durations, "measure")) : std::nullopt) {
        auto ns = duration_to_ns(*measure, unit);
        if (!ns) return fail(ns.error());
        measure_ns = *ns;
    }
    // Has to precede read_calibration, which takes the place count from this vector and writes
    // into its elements. The one measurement duration is given to every place.
    parts.qubits.resize(n);
    for (TargetQubit& q : parts.qubits) q.measure_ns = measure_ns;

    auto calibrated = read_calibration(document, parts.qubits);
    if (!calibrated) return fail(calibrated.error());

    const Json* gate_durations = durations ? json_member(*durations, "gates") : nullptr;
    // Each native gate is spread over the places it can run on, in one of three ways: move on the
    // listed moves, a two-qubit gate on the pairs, and any other name on single qubits. Items that
    // are not strings are passed over.
    for (const Json& native : *natives) {
        const std::string* text = json_string(&native);
        if (text == nullptr) continue;
        const std::string name = lower_ascii(*text);
        if (is_instruction_name(name)) continue;
        std::optional<double> duration;
        if (gate_durations) {
            // Looked up by the lowered name, so a native gate "CZ" finds its duration under "cz".
            if (auto d = json_number(json_member(*gate_durations, name.c_str()))) {
                auto ns = duration_to_ns(*d, unit);
                if (!ns) return fail(ns.error());
                duration = *ns;
            }
        }
        if (name == "move") {
            // Moves take effect only if "move" is among the native gates; otherwise the list is
            // checked but adds neither pairs nor gates.
            for (const auto& [q, r] : moves) {
                const TargetPair pair = ordered_pair(q, r);
                parts.pairs.push_back(pair);
                parts.gates.push_back({name, {q, r}, edge_error(*calibrated, pair), duration});
            }
        } else if (is_two_qubit_name(name)) {
            // Holds the pairs known at this point: those from connectivity, plus those added by a
            // "move" that came earlier in native_gates.
            const std::vector<TargetPair> so_far = parts.pairs;
            for (const TargetPair& pair : so_far) {
                parts.gates.push_back({name, {pair.first, pair.second}, edge_error(*calibrated, pair), duration});
            }
        } else {
            // Any name that is neither move nor a two-qubit gate is taken to act on one qubit, and
            // is placed on each qubit but on no resonator.
            for (std::uint64_t q = 0; q < n; ++q) {
                if (resonator[q]) continue;
                std::optional<double> error;
                // The calibrated one-qubit error is shared by all these gates except rz, which is
                // left without an error figure even where the qubit has one.
                if (auto it = calibrated->error_1q.find(q); it != calibrated->error_1q.end() && name != "rz") {
                    error = it->second;
                }
                parts.gates.push_back({name, {static_cast<std::uint16_t>(q)}, error, duration});
            }
        }
    }
    for (std::uint64_t q = 0; q < n; ++q) parts.qubits[q].resonator = resonator[q];

    const std::string* provider_text = json_string(json_member(document, "provider"));
    const std::string* device_text = json_string(json_member(document, "device"));
    const std::string provider = provider_text ? *provider_text : "provider";
    // Each half has its own fallback, so a document naming neither gives "provider:device".
    parts.name = provider + ":" + (device_text ? *device_text : std::string("device"));
    std::string note = "the open provider protocol's describe answer from " + provider;
    if (const std::string* provenance = json_string(json_member(document, "provenance"))) {
        note += ", provenance " + *provenance;
    }
    parts.source = TargetSource{"provider-describe", note};
    // The calibration's own id wins; otherwise the id is derived from the document, so any change
    // to its content changes the id.
    parts.calibration.id = calibrated->id ? *calibrated->id : document_content_id(document);
    return make_from_parts(std::move(parts));
}

}  // namespace vop::targets::import
