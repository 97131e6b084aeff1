// "device-properties": a superconducting-device service's calibration properties (per qubit
// and per gate, each a list of {name, value, unit}) with or beside its configuration (qubit
// count, basis gates, coupling map).
#include <algorithm>
#include <map>

#include "targets/import/import.hpp"
#include "targets/import/readers.hpp"
#include "targets/import/shared.hpp"

namespace vop::targets::import {

namespace {

// An empty unit means none was stated; each reader decides what to assume then.
struct Property {
    double value = 0;
    std::string unit;
};

// The items of a property list by name; a later item of a name replaces the earlier.
std::map<std::string, Property, std::less<>> property_map(const Json& list) {
    std::map<std::string, Property, std::less<>> map;
    // Items without a name or a numeric value are passed over, so a property that is present but
    // not numeric looks absent to find().
    for (const Json& item : list) {
        const std::string* name = json_string(json_member(item, "name"));
        auto value = json_number(json_member(item, "value"));
        if (name == nullptr || !value) continue;
        const std::string* unit = json_string(json_member(item, "unit"));
        map[*name] = Property{*value, unit ? *unit : std::string()};
    }
    return map;
}

// The result points into the map and lasts only as long as it does.
const Property* find(const std::map<std::string, Property, std::less<>>& map, std::string_view name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

Result<double> frequency_ghz(const Property& p) {
    const std::string_view unit = p.unit.empty() ? std::string_view("GHz") : trim_blanks(p.unit);
    if (unit == "GHz" || unit == "ghz") return p.value;
    // For example 5100 MHz gives 5.1 GHz. A unit outside the listed spellings is refused, since
    // guessing would be wrong by powers of ten.
    if (unit == "MHz" || unit == "mhz") return p.value / 1e3;
    if (unit == "Hz" || unit == "hz" || unit.empty()) return p.value / 1e9;
    return fail("a frequency in unit " + std::string(unit) + "; the units read are GHz, MHz and Hz");
}

// Fills only the fields whose properties are stated and leaves the others as they were. A failure
// may leave the qubit partly filled, which does no harm as the caller then gives up the whole
// target; i serves the message only.
Status read_qubit_properties(const Json& list, std::size_t i, TargetQubit& qubit) {
    if (!list.is_array()) return fail("qubit " + std::to_string(i) + "'s properties are a list of {name, value, unit}");
    const auto map = property_map(list);
    for (auto [name, field] : {std::pair{"T1", &qubit.t1_us}, std::pair{"T2", &qubit.t2_us}}) {
        if (const Property* p = find(map, name)) {
            // T1 and T2 without a unit are taken in microseconds. The trip through nanoseconds
            // gives one conversion for all units: 0.12 ms is 120000 ns and is stored as 120.
            auto ns = duration_to_ns(p->value, p->unit.empty() ? std::string_view("us") : std::string_view(p->unit));
            if (!ns) return fail(ns.error());
            *field = *ns / 1000;
        }
    }
    if (const Property* p = find(map, "frequency")) {
        auto f = frequency_ghz(*p);
        if (!f) return fail(f.error());
        qubit.frequency_ghz = *f;
    }
    if (const Property* p = find(map, "readout_length")) {
        // The unit is passed on as stated, with no default of its own, unlike T1 and T2.
        auto ns = duration_to_ns(p->value, p->unit);
        if (!ns) return fail(ns.error());
        qubit.measure_ns = *ns;
    }
    const Property* p01 = find(map, "prob_meas1_prep0");
    const Property* p10 = find(map, "prob_meas0_prep1");
    // The two separate probabilities are used only as a pair, in the order prepared 0 then
    // prepared 1. If either is missing, the single readout_error stands for both: 0.02 gives 0.02
    // and 0.02.
    if (p01 && p10) {
        auto a = check_probability("prob_meas1_prep0", p01->value);
        if (!a) return fail(a.error());
        auto b = check_probability("prob_meas0_prep1", p10->value);
        if (!b) return fail(b.error());
        qubit.readout = TargetReadout{*a, *b};
    } else if (const Property* both = find(map, "readout_error")) {
        auto e = check_probability("readout_error", both->value);
        if (!e) return fail(e.error());
        qubit.readout = TargetReadout{*e, *e};
    }
    return {};
}

}  // namespace

// Settles first which part of the document is properties and which is configuration, either of
// which may be null from then on. The qubit count comes next, because every index read later is
// checked against it.
Result<Target> read_device_properties(const Json& document) {
    const Json* properties = nullptr;
    const Json* configuration = nullptr;
    // The mere presence of either member marks a wrapper. If neither turns out to be an object,
    // both pointers stay null and the missing qubit count is refused below.
    if (json_member(document, "properties") || json_member(document, "configuration")) {
        const Json* p = json_member(document, "properties");
        const Json* c = json_member(document, "configuration");
        if (p && p->is_object()) properties = p;
        if (c && c->is_object()) configuration = c;
    } else {
        const Json* qubits = json_member(document, "qubits");
        // An empty qubits array passes this test as well, because all_of holds for an empty range.
        const bool lists_of_lists =
            qubits && qubits->is_array() &&
            std::all_of(qubits->begin(), qubits->end(), [](const Json& q) { return q.is_array(); });
        // A bare document with n_qubits and no date or per-qubit lists is a configuration. One
        // with none of the telling members is taken as properties.
        const bool is_properties = lists_of_lists || json_member(document, "last_update_date") ||
                                   (!json_member(document, "n_qubits") && !json_member(document, "basis_gates"));
        (is_properties ? properties : configuration) = &document;
    }

    TargetParts parts;
    // The configuration's name is used only when there are no properties at all, not when the
    // properties lack a name.
    const Json* named = properties ? properties : configuration;
    const std::string* backend = named ? json_string(json_member(*named, "backend_name")) : nullptr;
    parts.name = backend ? *backend : "imported";

    const Json* qubit_list = properties ? json_member(*properties, "qubits") : nullptr;
    if (qubit_list && !qubit_list->is_array()) qubit_list = nullptr;
    const auto n_qubits = configuration ? json_unsigned(json_member(*configuration, "n_qubits")) : std::nullopt;
    std::uint64_t n = 0;
    if (n_qubits) {
        n = *n_qubits;
    } else if (qubit_list) {
        n = qubit_list->size();
    } else {
        return fail("a device's properties list its qubits, or its configuration gives n_qubits");
    }
    if (n < 1 || n > kMaxTargetQubits) return fail(qubit_count_refusal(n));
    // Both sources must agree, because the loop below reads one list entry for each of the n
    // qubits.
    if (n_qubits && qubit_list && qubit_list->size() != n) {
        return fail("the properties list " + std::to_string(qubit_list->size()) + " qubits and the configuration " +
                    std::to_string(n));
    }

    parts.qubits.resize(n);
    if (qubit_list) {
        for (std::size_t i = 0; i < n; ++i) {
            if (auto s = read_qubit_properties((*qubit_list)[i], i, parts.qubits[i]); !s) return fail(s.error());
        }
    }

    std::vector<TargetPair> map_pairs;
    const Json* coupling_map = configuration ? json_member(*configuration, "coupling_map") : nullptr;
    if (coupling_map && coupling_map->is_array()) {
        for (const Json& element : *coupling_map) {
            // A malformed pair refuses the whole document instead of being skipped, as does an
            // index out of range or a qubit coupled to itself.
            if (!element.is_array() || element.size() != 2) {
                return fail("the coupling map's pair " + json_compact(element) + " is not two qubits");
            }
            auto a = json_unsigned(&element[0]);
            auto b = json_unsigned(&element[1]);
            if (!a || !b || *a >= n || *b >= n || *a == *b) {
                return fail("the coupling map's pair " + json_compact(element) + " is not two of the device's " +
                            std::to_string(n) + " qubits");
            }
            // Direction is dropped here: [0,1] and [1,0] become the same pair, so the list may
            // hold repeats.
            map_pairs.push_back(ordered_pair(*a, *b));
        }
    }
    parts.pairs = map_pairs;

    std::vector<std::string> notes;
    std::size_t not_operational = 0;
    const Json* gates = properties ? json_member(*properties, "gates") : nullptr;
    if (gates && gates->is_array()) {
        for (std::size_t k = 0; k < gates->size(); ++k) {
            const Json& item = (*gates)[k];
            const std::string* gate_name = json_string(json_member(item, "gate"));
            if (gate_name == nullptr) return fail("gates[" + std::to_string(k) + "] names its gate");
            std::string name = lower_ascii(*gate_name);
            // Tested before the qubits are read, so an instruction entry is skipped even when its
            // qubit list is missing.
            if (is_instruction_name(name)) continue;
            const Json* qubits = json_member(item, "qubits");
            if (qubits == nullptr || !qubits->is_array()) return fail("gates[" + std::to_string(k) + "] lists its qubits");
            std::vector<std::uint16_t> on;
            for (const Json& q : *qubits) {
                auto index = json_unsigned(&q);
                if (!index || *index >= n) {
                    return fail("gates[" + std::to_string(k) + "]'s qubits are among the device's " + std::to_string(n));
                }
                on.push_back(static_cast<std::uint16_t>(*index));
            }
            // Gates on no qubit or on more than two are left out, but only after their indices
            // were checked, so a bad index in them still refuses the document.
            if (on.empty() || on.size() > 2) continue;
            // The gate keeps its qubits in the order listed, while the pair added below is
            // ordered: a gate on [1,0] stays on 1, 0 and joins (0,1).
            TargetGate gate{std::move(name), std::move(on), std::nullopt, std::nullopt};
            const Json* parameters = json_member(item, "parameters");
            if (parameters && parameters->is_array()) {
                const auto map = property_map(*parameters);
                if (const Property* e = find(map, "gate_error")) {
                    auto error = check_probability("gate_error", e->value);
                    if (!error) return fail(error.error());
                    gate.error = *error;
                }
                // Comes after gate_error so that it overrides it: a gate with a stated error of
                // 0.01 and operational 0 ends with an error of 1. The gate stays in the list.
                if (const Property* op = find(map, "operational"); op && op->value == 0) {
                    gate.error = 1.0;
                    ++not_operational;
                }
                if (const Property* length = find(map, "gate_length")) {
                    auto ns = duration_to_ns(length->value, length->unit);
                    if (!ns) return fail(ns.error());
                    gate.duration_ns = *ns;
                }
            }
            // A pair joined by a listed gate counts even if the coupling map does not have it.
            if (gate.qubits.size() == 2) parts.pairs.push_back(ordered_pair(gate.qubits[0], gate.qubits[1]));
            parts.gates.push_back(std::move(gate));
        }
    }

    const Json* basis = configuration ? json_member(*configuration, "basis_gates") : nullptr;
    // The basis gates are a fallback for when no gate came out of the properties; mixing them in
    // otherwise would list gates a second time without their errors.
    if (parts.gates.empty() && basis && basis->is_array()) {
        notes.push_back("the device's configuration alone: its gates and pairs, and no errors");
        // A coupling map that gives both directions holds each pair twice by now, and without this
        // step each pair gate would be listed twice.
        std::sort(map_pairs.begin(), map_pairs.end());
        map_pairs.erase(std::unique(map_pairs.begin(), map_pairs.end()), map_pairs.end());
        for (const Json& entry : *basis) {
            const std::string* text = json_string(&entry);
            if (text == nullptr) continue;
            const std::string name = lower_ascii(*text);
            if (is_instruction_name(name) || name == "reset" || name == "id") continue;
            if (is_two_qubit_name(name)) {
                // With 3 qubits, 2 distinct pairs and the basis cz and rz, this gives 2 cz and 3
                // rz gates, all with neither error nor duration.
                for (const auto& [a, b] : map_pairs) parts.gates.push_back({name, {a, b}, std::nullopt, std::nullopt});
            } else {
                for (std::uint64_t q = 0; q < n; ++q) {
                    parts.gates.push_back({name, {static_cast<std::uint16_t>(q)}, std::nullopt, std::nullopt});
                }
            }
        }
    }
    if (not_operational > 0) {
        notes.push_back(std::to_string(not_operational) + " gates marked not operational, given an error of 1");
    }
    // Needs the finished gate list, so it follows both ways of filling it and comes before parts
    // is moved away.
    mark_move_resonators(parts.qubits, parts.gates);

    std::string note = "the per-qubit and per-gate calibration properties of a superconducting-device service";
    for (const std::string& added : notes) note += "; " + added;
    parts.source = TargetSource{"device-properties", note};
    // Covers the whole document, so a change in the configuration counts as well as one in the
    // properties.
    parts.calibration.id = document_content_id(document);
    const std::string* updated = properties ? json_string(json_member(*properties, "last_update_date")) : nullptr;
    if (updated) parts.calibration.timestamp = *updated;
    return make_from_parts(std::move(parts));
}

}  // namespace vop::targets::import
