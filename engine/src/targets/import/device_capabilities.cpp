// "device-capabilities": a cloud quantum service's capabilities document for one device: the
// paradigm (qubit count, native gates, connectivity) and standardized per-qubit and per-pair
// properties whose quality is stated as fidelities. Qubits are named by text labels; errors are
// one less each fidelity.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "json/json_text.hpp"
#include "targets/import/import.hpp"
#include "targets/import/readers.hpp"
#include "targets/import/shared.hpp"

namespace vop::targets::import {

namespace {

// Compares exact lower-case spellings, so callers lower the name first. A name not recognized here
// counts as a one-qubit gate and is later listed on each qubit rather than on pairs.
bool is_two_qubit_capability_name(std::string_view name) {
    return is_two_qubit_name(name) || name == "xy" || name == "pswap" || name == "cphaseshift" ||
           name == "cphaseshift00" || name == "cphaseshift01" || name == "cphaseshift10";
}

// Walks one member per step and gives null as soon as a step is missing, so callers can ask for a
// deep member without testing each level. An empty list of members gives back the object itself.
const Json* path(const Json* object, std::initializer_list<const char*> members) {
    for (const char* m : members) {
        if (object == nullptr) return nullptr;
        object = json_member(*object, m);
    }
    return object;
}

// Treats a member of another type like an absent one, which lets callers go through items() after
// a null test alone.
const Json* object_at(const Json* object, std::initializer_list<const char*> members) {
    const Json* v = path(object, members);
    return v && v->is_object() ? v : nullptr;
}

// Which qubit a label names: its value when every label is an index below the qubit count,
// else its place in the natural order of the labels.
class LabelResolver {
public:
    // Picks one of two numberings for the whole device. With a qubit count of 4, the labels "0"
    // and "2" are both below it, so they keep their values and the device has 4 qubits, two of
    // them unlabelled. With a count of 2, "2" is out of range, so the labels are ranked instead:
    // "0" is qubit 0 and "2" is qubit 1. No labels at all leaves the numeric form with the stated
    // count.
    LabelResolver(std::vector<std::string> labels, std::uint64_t qubit_count) {
        std::vector<std::uint64_t> values(labels.size());
        bool numeric = true;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (!parse_unsigned_decimal(labels[i], values[i]) || values[i] >= qubit_count) numeric = false;
        }
        numeric_ = numeric;
        // In this form named_ and sorted_ stay empty: resolve() works from the value alone, and
        // label() has nothing to return.
        if (numeric_) {
            count_ = qubit_count;
            return;
        }
        // Labels that are indices first, by value (equal values keep their order), then the
        // others byte by byte.
        std::vector<std::size_t> order(labels.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // For "q1", "10", "2" the order is "2", "10", "q1", giving qubits 1 and 0 to "10" and "2".
        // The mixed case must be settled first, since comparing an index with other text by bytes
        // in one place and by value in another would not be a consistent order for the sort.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            std::uint64_t va = 0, vb = 0;
            const bool na = parse_unsigned_decimal(labels[a], va);
            const bool nb = parse_unsigned_decimal(labels[b], vb);
            if (na != nb) return na;
            if (na) return va < vb;
            return labels[a] < labels[b];
        });
        for (std::size_t i = 0; i < order.size(); ++i) {
            named_.emplace(labels[order[i]], i);
            sorted_.push_back(labels[order[i]]);
        }
        // In the named form the number of labels replaces the stated qubit count. The labels must
        // be distinct, as collect_labels makes them, or the places in named_ and sorted_ would
        // drift apart.
        count_ = sorted_.size();
    }

    std::uint64_t count() const { return count_; }
    bool named() const { return !numeric_; }
    // Call only when named() is true and with a qubit below count(); there is no bounds check.
    const std::string& label(std::size_t qubit) const { return sorted_[qubit]; }

    // In the numeric form any index below the count resolves, even one that was not among the
    // labels. In the named form the text must equal a collected label exactly.
    std::optional<std::size_t> resolve(std::string_view text) const {
        if (numeric_) {
            std::uint64_t value = 0;
            if (parse_unsigned_decimal(text, value) && value < count_) return static_cast<std::size_t>(value);
            return std::nullopt;
        }
        auto it = named_.find(std::string(text));
        if (it == named_.end()) return std::nullopt;
        return it->second;
    }

private:
    bool numeric_ = true;
    std::uint64_t count_ = 0;
    std::unordered_map<std::string, std::size_t> named_;
    // The inverse of named_: the label at each qubit's place.
    std::vector<std::string> sorted_;
};

// A neighbour as text: a string unchanged, an unsigned integer in decimal, anything else empty
// (or skipped, when collecting labels).
std::optional<std::string> neighbour_text(const Json& value) {
    if (const std::string* s = json_string(&value)) return *s;
    // Lets a graph that writes a neighbour as the number 7 match a qubit whose key is the text
    // "7".
    if (auto u = json_unsigned(&value)) return std::to_string(*u);
    return std::nullopt;
}

// Gathers names from all three sources, because the numbering depends on the full set and
// read_device_capabilities later resolves names from each of them. Any source may be null.
std::vector<std::string> collect_labels(const Json* one_qubit, const Json* graph, const Json* two_qubit) {
    std::vector<std::string> labels;
    std::set<std::string, std::less<>> seen;
    auto add = [&](std::string text) {
        // The insertion copies the text before it is moved into the list, so the two steps cannot
        // be swapped.
        if (seen.insert(text).second) labels.push_back(std::move(text));
    };
    if (one_qubit) {
        for (const auto& [name, value] : one_qubit->items()) add(name);
    }
    if (graph) {
        for (const auto& [name, neighbours] : graph->items()) {
            add(name);
            if (!neighbours.is_array()) continue;
            for (const Json& n : neighbours) {
                if (auto text = neighbour_text(n)) add(*text);
            }
        }
    }
    if (two_qubit) {
        for (const auto& [name, value] : two_qubit->items()) {
            std::size_t start = 0;
            // Runs one step past the end so that the last part is added too: "3-10" gives "3" at
            // the dash and "10" at the end.
            for (std::size_t i = 0; i <= name.size(); ++i) {
                if (i < name.size() && name[i] != '-') continue;
                add(name.substr(start, i - start));
                start = i + 1;
            }
        }
    }
    return labels;
}

// The type is held in upper case for comparison. The number is as stated, with no range check
// until a reader uses it.
struct Fidelity {
    std::string type;
    double fidelity;
};

// Keeps the order of the list, which matters because the readers take the first match. An item
// without a numeric fidelity or a type name is skipped, not refused.
std::vector<Fidelity> read_fidelities(const Json* list) {
    std::vector<Fidelity> items;
    if (list == nullptr || !list->is_array()) return items;
    for (const Json& item : *list) {
        auto fidelity = json_number(json_member(item, "fidelity"));
        const Json* type = json_member(item, "fidelityType");
        const std::string* name = type ? json_string(json_member(*type, "name")) : nullptr;
        if (!fidelity || name == nullptr) continue;
        items.push_back({upper_ascii(*name), *fidelity});
    }
    return items;
}

// Microseconds from {"value", "unit"} (unit "S" when not given); unset when there is no value.
Result<std::optional<double>> read_time_property(const Json* property) {
    // A missing property or value is not an error; only a duration that cannot be converted is, so
    // the caller has to tell a failure from an unset result.
    if (property == nullptr || !property->is_object()) return std::optional<double>();
    auto value = json_number(json_member(*property, "value"));
    if (!value) return std::optional<double>();
    const std::string* unit = json_string(json_member(*property, "unit"));
    auto ns = duration_to_ns(*value, unit ? std::string_view(*unit) : std::string_view("S"));
    if (!ns) return fail(ns.error());
    // For example 0.00005 in seconds is 50000 ns, hence 50 µs.
    return std::optional<double>(*ns / 1000);
}

using GateKey = std::pair<std::string, TargetPair>;

}  // namespace

// Fixes the qubit numbering first, since every later step resolves names through it, then collects
// pairs and gates into parts. Stated fidelities are read before the native gates without one are
// filled in, so that the filling can see what is already there.
Result<Target> read_device_capabilities(const Json& document) {
    const Json* caps = &document;
    bool nested = false;
    // Declared out here because caps may point into it until the end of the function.
    Json parsed;
    // The capabilities may be embedded as JSON text, embedded as an object, or be the document
    // itself. A member of any other type leaves the document itself in use.
    if (const Json* member = json_member(document, "deviceCapabilities")) {
        if (const std::string* text = json_string(member)) {
            auto value = read_json_text(*text);
            if (!value) return fail("deviceCapabilities is not JSON: " + value.error());
            parsed = std::move(*value);
            caps = &parsed;
            nested = true;
        } else if (member->is_object()) {
            caps = member;
            nested = true;
        }
    }
    const Json* paradigm = json_member(*caps, "paradigm");
    if (!caps->is_object() || paradigm == nullptr) return fail("a device-capabilities document has a paradigm");
    const auto qubit_count = json_unsigned(json_member(*paradigm, "qubitCount"));
    if (!paradigm->is_object() || !qubit_count) return fail("paradigm.qubitCount is the device's qubit count");

    const Json* one_qubit = object_at(caps, {"standardized", "oneQubitProperties"});
    const Json* two_qubit = object_at(caps, {"standardized", "twoQubitProperties"});
    const Json* graph = object_at(paradigm, {"connectivity", "connectivityGraph"});
    const LabelResolver labels(collect_labels(one_qubit, graph, two_qubit), *qubit_count);
    const std::uint64_t n = labels.count();
    // Tests the resolved count, which can differ from the stated one when labels are names, and
    // does so before it sizes the qubit list.
    if (n < 1 || n > kMaxTargetQubits) return fail(qubit_count_refusal(n));

    TargetParts parts;
    parts.qubits.resize(n);
    if (labels.named()) {
        for (std::size_t i = 0; i < n; ++i) parts.qubits[i].label = labels.label(i);
    }

    std::vector<std::string> one_natives, two_natives;
    if (const Json* natives = json_member(*paradigm, "nativeGateSet"); natives && natives->is_array()) {
        for (const Json& g : *natives) {
            const std::string* text = json_string(&g);
            if (text == nullptr) continue;
            // Lowered so that it can match the gate names of the two-qubit entries, which are
            // lowered too; otherwise a gate with a stated fidelity would be listed again without
            // an error.
            std::string name = lower_ascii(*text);
            (is_two_qubit_capability_name(name) ? two_natives : one_natives).push_back(std::move(name));
        }
    }

    const Json* fully = path(paradigm, {"connectivity", "fullyConnected"});
    if (fully && fully->is_boolean() && fully->get<bool>()) {
        // The bound keeps the pair list small: 64 qubits already give 64 · 63 / 2 = 2016 pairs.
        if (n >= 65) return fail(std::to_string(n) + " qubits all connected; at most 64 are taken");
        for (std::uint64_t a = 0; a < n; ++a) {
            for (std::uint64_t b = a + 1; b < n; ++b) parts.pairs.push_back(ordered_pair(a, b));
        }
    }
    // Adds to the pairs of a fully connected device rather than replacing them; repeats are
    // allowed in parts.pairs.
    if (graph) {
        for (const auto& [name, neighbours] : graph->items()) {
            auto from = labels.resolve(name);
            if (!from) return fail("the connectivity graph names qubit " + name);
            if (!neighbours.is_array()) continue;
            for (const Json& neighbour : neighbours) {
                const std::string text = neighbour_text(neighbour).value_or("");
                auto to = labels.resolve(text);
                if (!to) return fail("the connectivity graph names qubit " + text);
                // A qubit listed as its own neighbour is dropped. A link stated from both ends is
                // added twice as the same ordered pair.
                if (*to != *from) parts.pairs.push_back(ordered_pair(*from, *to));
            }
        }
    }

    bool simultaneous_used = false;
    // Marks qubits whose native gates were listed from their properties, so that the loop after
    // this one adds gates only to the rest.
    std::vector<bool> has_entry(n, false);
    if (one_qubit) {
        for (const auto& [name, properties] : one_qubit->items()) {
            auto q = labels.resolve(name);
            if (!q) return fail("oneQubitProperties names qubit " + name);
            TargetQubit& qubit = parts.qubits[*q];
            for (auto [member, field] : {std::pair{"T1", &qubit.t1_us}, std::pair{"T2", &qubit.t2_us}}) {
                auto time = read_time_property(json_member(properties, member));
                if (!time) return fail(time.error());
                if (*time) *field = **time;
            }
            const std::vector<Fidelity> fidelities = read_fidelities(json_member(properties, "oneQubitFidelity"));
            for (const Fidelity& f : fidelities) {
                // Matches any type that contains the word, and the first such item decides. One
                // fidelity serves both assignment errors: 0.98 gives 0.02 for each.
                if (f.type.find("READOUT") == std::string::npos) continue;
                auto error = check_probability("1 \u2212 the readout fidelity", 1 - f.fidelity);
                if (!error) return fail(error.error());
                qubit.readout = TargetReadout{*error, *error};
                break;
            }
            // Plain benchmarking wins wherever it stands in the list, which takes a full pass
            // before the simultaneous kind is considered. The comparison is of whole names,
            // because the longer name contains the shorter.
            std::optional<double> chosen;
            for (const Fidelity& f : fidelities) {
                if (f.type == "RANDOMIZED_BENCHMARKING") {
                    chosen = f.fidelity;
                    break;
                }
            }
            if (!chosen) {
                for (const Fidelity& f : fidelities) {
                    if (f.type == "SIMULTANEOUS_RANDOMIZED_BENCHMARKING") {
                        chosen = f.fidelity;
                        simultaneous_used = true;
                        break;
                    }
                }
            }
            bool tested = false;
            for (const std::string& native : one_natives) {
                TargetGate gate{native, {static_cast<std::uint16_t>(*q)}, std::nullopt, std::nullopt};
                if (chosen && native != "rz") {
                    // The range check runs once per qubit, and only when a gate takes the error:
                    // with rz as the sole native gate the fidelity is not checked.
                    if (!tested) {
                        auto error = check_probability("1 \u2212 a one-qubit fidelity", 1 - *chosen);
                        if (!error) return fail(error.error());
                        tested = true;
                    }
                    // A fidelity of 0.9995 becomes an error of about 0.0005.
                    gate.error = 1 - *chosen;
                }
                parts.gates.push_back(std::move(gate));
                has_entry[*q] = true;
            }
        }
    }
    for (std::uint64_t q = 0; q < n; ++q) {
        if (has_entry[q]) continue;
        for (const std::string& native : one_natives) {
            parts.gates.push_back({native, {static_cast<std::uint16_t>(q)}, std::nullopt, std::nullopt});
        }
    }

    // Gates already listed, by name and ordered pair. It drops repeats while the fidelities are
    // read, and afterwards shows which native gates still lack an entry.
    std::set<GateKey> two_qubit_entries;
    if (two_qubit) {
        for (const auto& [key, properties] : two_qubit->items()) {
            const std::size_t dash = key.find('-');
            if (dash == std::string::npos) return fail("twoQubitProperties key " + key + " is two qubits joined by -");
            const std::string first = key.substr(0, dash), second = key.substr(dash + 1);
            auto a = labels.resolve(first);
            if (!a) return fail("twoQubitProperties names qubit " + first);
            auto b = labels.resolve(second);
            if (!b) return fail("twoQubitProperties names qubit " + second);
            if (*a == *b) continue;
            const TargetPair pair = ordered_pair(*a, *b);
            // Having an entry is enough to join the two qubits, even if no fidelity follows.
            parts.pairs.push_back(pair);
            const Json* items = json_member(properties, "twoQubitGateFidelity");
            if (items == nullptr || !items->is_array()) continue;
            for (const Json& item : *items) {
                const std::string* gate_name = json_string(json_member(item, "gateName"));
                auto fidelity = json_number(json_member(item, "fidelity"));
                if (gate_name == nullptr || !fidelity) continue;
                std::string name = lower_ascii(*gate_name);
                // Keys "0-1" and "1-0" lead to the same pair, so if both state cz, the one met
                // first stands and the other is skipped before its range is checked.
                if (!two_qubit_entries.insert({name, pair}).second) continue;
                auto error = check_probability("1 \u2212 a two-qubit fidelity", 1 - *fidelity);
                if (!error) return fail(error.error());
                // The gate is listed even if nativeGateSet does not name it.
                parts.gates.push_back({std::move(name), {pair.first, pair.second}, *error, std::nullopt});
            }
        }
    }

    // Works on a copy and leaves parts.pairs as collected. Sorting has to come first because
    // std::unique drops only neighbouring repeats.
    std::vector<TargetPair> pairs = parts.pairs;
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::size_t unstated = 0;
    for (const TargetPair& pair : pairs) {
        for (const std::string& native : two_natives) {
            // With pairs (0,1) and (1,2), natives cz and iswap, and a fidelity only for cz on
            // (0,1), three gates are added here and unstated ends at 3. The insertion also stops a
            // native gate named twice from being added twice.
            if (!two_qubit_entries.insert({native, pair}).second) continue;
            parts.gates.push_back({native, {pair.first, pair.second}, std::nullopt, std::nullopt});
            ++unstated;
        }
    }

    std::string note = "the device-capabilities document of a cloud quantum service; errors are one less each fidelity";
    if (unstated != 0) {
        note += "; " + std::to_string(unstated) + " native two-qubit gates on pairs with no stated fidelity, listed with no error";
    }
    if (simultaneous_used) note += "; one-qubit errors from simultaneous randomized benchmarking where no other is given";
    parts.source = TargetSource{"device-capabilities", note};

    // The wrapper's name comes first and is looked for only when the capabilities were embedded;
    // then come the two names within the capabilities.
    const std::string* name = nested ? json_string(json_member(document, "deviceName")) : nullptr;
    if (name == nullptr) name = json_string(json_member(*caps, "deviceName"));
    if (name == nullptr) name = json_string(json_member(*caps, "name"));
    parts.name = name ? *name : "imported";
    // Taken from the capabilities alone, so a wrapper's own members, such as its name, do not
    // enter the id.
    parts.calibration.id = document_content_id(*caps);
    if (const std::string* updated = json_string(path(caps, {"service", "updatedAt"}))) {
        parts.calibration.timestamp = *updated;
    }
    return make_from_parts(std::move(parts));
}

}  // namespace vop::targets::import
