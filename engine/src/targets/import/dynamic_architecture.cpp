// "dynamic-architecture": a phased-X circuit service's architecture: qubits and computational
// resonators by name, and for each gate the loci where its implementations run. It states no
// errors, durations or coherence data.
#include <set>
#include <unordered_map>

#include "targets/import/import.hpp"
#include "targets/import/readers.hpp"
#include "targets/import/shared.hpp"

namespace vop::targets::import {

namespace {

// An absent member yields an empty list instead of an error, so a document without resonators is
// accepted, while one without qubits is turned away by the count test in
// read_dynamic_architecture. One item that is not a string refuses the whole list.
Result<std::vector<std::string>> read_name_list(const Json& document, const char* member) {
    std::vector<std::string> names;
    const Json* list = json_member(document, member);
    if (list == nullptr) return names;
    if (!list->is_array()) return fail(std::string(member) + " lists names");
    for (const Json& item : *list) {
        const std::string* name = json_string(&item);
        if (name == nullptr) return fail(std::string(member) + " lists names");
        names.push_back(*name);
    }
    return names;
}

}  // namespace

Result<Target> read_dynamic_architecture(const Json& document) {
    auto qubit_names = read_name_list(document, "qubits");
    if (!qubit_names) return fail(qubit_names.error());
    auto resonator_names = read_name_list(document, "computational_resonators");
    if (!resonator_names) return fail(resonator_names.error());
    const std::size_t qubits = qubit_names->size(), resonators = resonator_names->size();
    // The upper bound has to hold before the loop below, which narrows each index to 16 bits.
    if (qubits < 1 || qubits + resonators > kMaxTargetQubits) {
        return fail(std::to_string(qubits) + " qubits and " + std::to_string(resonators) +
                    " resonators; a target has 1 to 2048 places, a qubit among them");
    }
    TargetParts parts;
    std::unordered_map<std::string, std::uint16_t> place_of;
    // Qubits take the first places and resonators follow in list order. With 3 qubits and 1
    // resonator, i = 3 reads resonator_names[0] and is marked as a resonator.
    for (std::size_t i = 0; i < qubits + resonators; ++i) {
        const std::string& name = i < qubits ? (*qubit_names)[i] : (*resonator_names)[i - qubits];
        // One map covers both lists, so emplace reports a repeat within a list as well as a name
        // shared by a qubit and a resonator.
        if (!place_of.emplace(name, static_cast<std::uint16_t>(i)).second) {
            return fail("a name is listed twice among the qubits and resonators");
        }
        TargetQubit place;
        place.label = name;
        place.resonator = i >= qubits;
        parts.qubits.push_back(std::move(place));
    }

    const Json* gates = json_member(document, "gates");
    if (gates == nullptr || !gates->is_object()) return fail("gates maps each gate to its implementations");
    // Gate name and locus already taken, across all implementations: two implementations of one
    // gate on the same locus give a single gate. The locus keeps its order, so (0, 1) and (1, 0)
    // count as different.
    std::set<std::pair<std::string, std::vector<std::uint16_t>>> taken;
    for (const auto& [written, gate] : gates->items()) {
        std::string name = lower_ascii(written);
        // Skipped before its implementations are looked at, so the shape of such an entry is not
        // checked.
        if (is_instruction_name(name)) continue;
        const Json* implementations = json_member(gate, "implementations");
        if (implementations == nullptr || !implementations->is_object()) {
            return fail("gates." + written + ".implementations maps each implementation to its loci");
        }
        for (const auto& [implementation, body] : implementations->items()) {
            const Json* loci = json_member(body, "loci");
            if (loci == nullptr || !loci->is_array()) {
                return fail("gates." + written + ".implementations." + implementation + ".loci lists where it runs");
            }
            for (const Json& locus : *loci) {
                if (!locus.is_array()) return fail("gates." + written + ": the locus " + json_compact(locus) + " is a list of names");
                std::vector<std::uint16_t> on;
                for (const Json& place : locus) {
                    const std::string* text = json_string(&place);
                    // An item that is not a string is treated like an unknown name, so both end in
                    // the refusal below.
                    auto it = text ? place_of.find(*text) : place_of.end();
                    if (it == place_of.end()) {
                        return fail("gates." + written + ": the locus " + json_compact(locus) + " names a place not listed");
                    }
                    on.push_back(it->second);
                }
                // Loci with no place or more than two are dropped without an error, but only after
                // their names were resolved, so an unknown name in a long locus still fails the
                // import.
                if (on.empty() || on.size() > 2) continue;
                // The set takes a copy of the locus; the original is moved into the gate further
                // down, so this has to come first.
                if (!taken.emplace(name, on).second) continue;
                if (on.size() == 2) {
                    if (on[0] == on[1]) {
                        return fail("gates." + written + ": the locus " + json_compact(locus) + " names one place twice");
                    }
                    // A pair is added for each gate on it, so parts.pairs can hold repeats. The
                    // gate itself keeps the locus order as written.
                    parts.pairs.push_back(ordered_pair(on[0], on[1]));
                }
                parts.gates.push_back({name, std::move(on), std::nullopt, std::nullopt});
            }
        }
    }

    const std::string* name = json_string(json_member(document, "name"));
    parts.name = name ? *name : "imported";
    parts.source = TargetSource{"dynamic-architecture",
                                "the dynamic quantum architecture of a phased-X circuit service: its qubits and "
                                "computational resonators by name, and where each gate runs; it states no errors"};
    const std::string* calibration = json_string(json_member(document, "calibration_set_id"));
    // Without an id of its own, the document is identified by its content, so equal documents get
    // equal ids.
    parts.calibration.id = calibration ? *calibration : document_content_id(document);
    return make_from_parts(std::move(parts));
}

}  // namespace vop::targets::import
