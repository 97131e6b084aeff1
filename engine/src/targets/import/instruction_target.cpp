// "instruction-target": instructions, each with the qubit tuples it runs on and that tuple's
// duration and error in SI units, beside a qubit count and per-qubit properties. A measurement's
// error is taken as a symmetric readout error of its qubit.
#include <algorithm>

#include "core/unicode_props.hpp"
#include "targets/import/import.hpp"
#include "targets/import/readers.hpp"
#include "targets/import/shared.hpp"

namespace vop::targets::import {

namespace {

// One instruction on one tuple, the common form that both layouts of "instructions" are brought
// to. Indices stay 64 bits wide and durations in seconds until read_instruction_target has checked
// the qubit count and converts them.
struct Entry {
    std::string name;
    std::vector<std::uint64_t> tuple;
    std::optional<double> duration_s;
    std::optional<double> error;
};

// "(0, 1)", "[0,1]", "0 1", "(0,)" and "()".
std::optional<std::vector<std::uint64_t>> read_qubit_tuple(std::string_view text) {
    text = trim_white_space(text);
    while (!text.empty() && (text.front() == '[' || text.front() == '(')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ']' || text.back() == ')')) text.remove_suffix(1);
    std::vector<std::uint64_t> tuple;
    std::size_t start = 0;
    // Runs one step past the end so that the last piece is closed too. For "0, 1" the comma at 1
    // yields "0", the space at 2 yields an empty piece, and the end at 4 yields "1".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ',' && text[i] != ' ' && text[i] != '\t') continue;
        const std::string_view piece = trim_white_space(text.substr(start, i - start));
        start = i + 1;
        // Skipping empty pieces lets a comma and a space act as one separator, and makes "(0,)"
        // one index and "()" an empty tuple.
        if (piece.empty()) continue;
        std::uint64_t value = 0;
        if (!parse_unsigned_decimal(piece, value)) return std::nullopt;
        tuple.push_back(value);
    }
    return tuple;
}

// Anything but an object leaves both values unset, so a tuple mapped to null still gives an entry,
// without duration or error.
void read_properties(const Json* properties, Entry& entry) {
    if (properties == nullptr || !properties->is_object()) return;
    entry.duration_s = json_number(json_member(*properties, "duration"));
    entry.error = json_number(json_member(*properties, "error"));
}

// A list gives one entry per element, with its tuple under "qargs"; an object gives one entry per
// tuple key under each instruction name. Names are lowered in both cases, so later comparisons
// need only lower case. An absent member gives no entries, and the qubit count must then come from
// elsewhere in the document.
Result<std::vector<Entry>> read_entries(const Json& document) {
    std::vector<Entry> entries;
    const Json* instructions = json_member(document, "instructions");
    if (instructions == nullptr) return entries;
    if (instructions->is_array()) {
        for (std::size_t i = 0; i < instructions->size(); ++i) {
            const Json& element = (*instructions)[i];
            const std::string* name = json_string(json_member(element, "name"));
            if (name == nullptr) return fail("instructions[" + std::to_string(i) + "] has a name");
            Entry entry{lower_ascii(*name), {}, {}, {}};
            const Json* qargs = json_member(element, "qargs");
            if (qargs && qargs->is_array()) {
                for (const Json& q : *qargs) {
                    if (auto index = json_unsigned(&q)) entry.tuple.push_back(*index);
                }
            }
            // In the list layout duration and error sit on the element itself, so it serves as its
            // own properties.
            read_properties(&element, entry);
            entries.push_back(std::move(entry));
        }
        return entries;
    }
    if (!instructions->is_object()) return fail("instructions is an object of instructions, or a list");
    for (const auto& [name, tuples] : instructions->items()) {
        // An instruction mapped to null names no tuples and adds no entry.
        if (tuples.is_null()) continue;
        if (!tuples.is_object()) return fail("instructions." + name + " maps tuples of qubits to their properties");
        for (const auto& [key, properties] : tuples.items()) {
            auto tuple = read_qubit_tuple(key);
            if (!tuple) return fail("instructions." + name + ": " + key + " is not a tuple of qubits");
            Entry entry{lower_ascii(name), std::move(*tuple), {}, {}};
            read_properties(&properties, entry);
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

}  // namespace

Result<Target> read_instruction_target(const Json& document) {
    auto read = read_entries(document);
    if (!read) return fail(read.error());
    const std::vector<Entry>& entries = *read;

    // Held in 128 bits because an index of 2^64 - 1 plus one would wrap to 0 in 64 bits and slip
    // under the limit; here it stays 2^64 and is refused.
    unsigned __int128 n = 0;
    for (const Entry& e : entries) {
        for (std::uint64_t q : e.tuple) n = std::max<unsigned __int128>(n, static_cast<unsigned __int128>(q) + 1);
    }
    const Json* qubit_properties = json_member(document, "qubit_properties");
    if (qubit_properties && !qubit_properties->is_array()) qubit_properties = nullptr;
    // num_qubits takes precedence over the length of qubit_properties, but neither lowers the
    // count below the highest index used. Tuples reaching index 4 with num_qubits 3 give 5 qubits.
    if (auto num_qubits = json_unsigned(json_member(document, "num_qubits"))) {
        n = std::max<unsigned __int128>(n, *num_qubits);
    } else if (qubit_properties) {
        n = std::max<unsigned __int128>(n, qubit_properties->size());
    }
    // Past this test each tuple index is below n and n is within the limit, which the indexing and
    // the 16-bit narrowing below rely on.
    if (n < 1 || n > kMaxTargetQubits) return fail(qubit_count_refusal(n));

    TargetParts parts;
    parts.qubits.resize(static_cast<std::size_t>(n));
    if (qubit_properties) {
        // Bounded by both sizes: surplus properties are ignored, and qubits without an element
        // keep their defaults.
        for (std::size_t i = 0; i < parts.qubits.size() && i < qubit_properties->size(); ++i) {
            const Json& p = (*qubit_properties)[i];
            TargetQubit& q = parts.qubits[i];
            // Seconds become microseconds and hertz become gigahertz: 0.0001 s is stored as 100,
            // and 5e9 Hz as 5.
            if (auto t1 = json_number(json_member(p, "t1"))) q.t1_us = *t1 * 1e6;
            if (auto t2 = json_number(json_member(p, "t2"))) q.t2_us = *t2 * 1e6;
            if (auto f = json_number(json_member(p, "frequency"))) q.frequency_ghz = *f / 1e9;
        }
    }

    for (const Entry& e : entries) {
        // An entry without qubits says nothing about where the instruction runs, so it adds no
        // gate.
        if (e.tuple.empty()) continue;
        // Handled ahead of the gate path because its values belong to the qubit, not to a gate.
        // Measurements over several qubits are skipped.
        if (e.name == "measure") {
            if (e.tuple.size() != 1) continue;
            TargetQubit& q = parts.qubits[e.tuple[0]];
            if (e.error) {
                auto error = check_probability("measure error", *e.error);
                if (!error) return fail(error.error());
                q.readout = TargetReadout{*error, *error};
            }
            q.measure_ns = e.duration_s ? std::optional<double>(*e.duration_s * 1e9) : std::nullopt;
            continue;
        }
        // Comes before the test for a repeated qubit, so a tuple of three or more is dropped even
        // if it repeats one.
        if (is_instruction_name(e.name) || e.tuple.size() > 2) continue;
        if (e.tuple.size() == 2 && e.tuple[0] == e.tuple[1]) {
            return fail(e.name + " on (" + std::to_string(e.tuple[0]) + ", " + std::to_string(e.tuple[1]) +
                        "): two different qubits");
        }
        TargetGate gate{e.name, {}, std::nullopt, std::nullopt};
        for (std::uint64_t q : e.tuple) gate.qubits.push_back(static_cast<std::uint16_t>(q));
        if (e.error) {
            auto error = check_probability("an instruction's error", *e.error);
            if (!error) return fail(error.error());
            gate.error = *error;
        }
        if (e.duration_s) gate.duration_ns = *e.duration_s * 1e9;
        // Reads gate.qubits, so it must run before the gate is moved into the list.
        if (gate.qubits.size() == 2) parts.pairs.push_back(ordered_pair(gate.qubits[0], gate.qubits[1]));
        parts.gates.push_back(std::move(gate));
    }
    // Called after the loop because it is given the complete gate list; nothing read above sets a
    // resonator flag.
    mark_move_resonators(parts.qubits, parts.gates);

    const Json* name_member = json_member(document, "name");
    // "description" is consulted only when "name" is absent. A name that is present but not a
    // string gives "imported".
    if (name_member == nullptr) name_member = json_member(document, "description");
    const std::string* name = json_string(name_member);
    parts.name = name ? *name : "imported";
    parts.source = TargetSource{"instruction-target",
                                "an instruction-properties target; a measurement's error is taken as a symmetric "
                                "readout error"};
    // No calibration id is read from this format, so the content hash stands in for one.
    parts.calibration.id = document_content_id(document);
    return make_from_parts(std::move(parts));
}

}  // namespace vop::targets::import
