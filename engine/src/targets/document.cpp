/*
 * Reads a target document from JSON into a record and writes it back, stopping at the first fault.
 * read_target goes through the document in a fixed order, with a helper for each kind of entry;
 * the helpers check member names, types and values, and their messages name the spot, such as
 * gates[3].error. The finished parts are handed to make_target, whose result is returned.
 * target_to_json goes the other way, and the digest is taken from its output, so it follows the
 * record and not the layout of the text that was read.
 */
#include "targets/document.hpp"

#include <algorithm>
#include <span>
#include <string_view>

#include "receipt/receipt.hpp"
#include "targets/json_values.hpp"

namespace vop::targets {

namespace {

using TargetsDocumentNames = std::span<const std::string_view>;

// These lists serve both the check and its message. A new field has to be added here as well as to
// its reader and to target_to_json, or documents that use it are refused.
constexpr std::string_view document_members[] = {"format", "name",   "source",  "calibration",
                                                 "qubits", "gates", "coupling"};
constexpr std::string_view source_members[] = {"format", "note"};
constexpr std::string_view calibration_members[] = {"id", "timestamp"};
constexpr std::string_view qubit_members[] = {"qubit", "label",         "resonator", "t1_us",
                                              "t2_us", "frequency_ghz", "readout",   "measure_ns"};
constexpr std::string_view readout_members[] = {"p01", "p10"};
constexpr std::string_view gate_members[] = {"gate", "qubits", "error", "duration_ns"};

std::string targets_document_joined(TargetsDocumentNames names) {
    std::string text;
    for (std::string_view name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

// Finds unknown names only; a missing member is for the caller to notice. A misspelt optional
// field is thereby an error and does not pass as unset.
Status check_member_names(const Json& object, const std::string& context, TargetsDocumentNames allowed) {
    for (const auto& [name, value] : object.items()) {
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            return fail(context + ": no field \"" + name + "\" in vop.rodavar.target/1; the fields are " +
                        targets_document_joined(allowed));
        }
    }
    return {};
}

// An absent member succeeds and leaves `out` as it was. The limit counts bytes, not characters, so
// UTF-8 text with accented letters reaches it sooner.
Status read_optional_text(const Json& object, const std::string& context, const char* member,
                          std::optional<std::string>& out) {
    const Json* value = json_member(object, member);
    if (value == nullptr) return {};
    const std::string* text = json_string(value);
    if (text == nullptr || text->size() > kMaxTargetText) {
        return fail(context + "." + member + " is a string of at most 400 bytes");
    }
    out = *text;
    return {};
}

bool is_probability_member(std::string_view member) { return member == "error" || member == "p01" || member == "p10"; }

Status read_optional_number(const Json& object, const std::string& context, const char* member,
                            std::optional<double>& out) {
    const Json* value = json_member(object, member);
    if (value == nullptr) return {};
    const std::string full = context + "." + member;
    if (!value->is_number()) return fail(full + " is a number");
    // T1 and T2 have a check of their own. Other numbers, measure_ns and duration_ns included,
    // take the general one, which is told whether the value is a probability.
    const bool time = std::string_view(member) == "t1_us" || std::string_view(member) == "t2_us";
    auto checked = time ? check_target_time(full, value->get<double>())
                        : check_target_number(full, value->get<double>(), is_probability_member(member));
    if (!checked) return fail(checked.error());
    // Stores what the check returned, not the raw value from the document.
    out = *checked;
    return {};
}

// The JSON library keeps an integer as either signed or unsigned, so each is read by its own type.
// A value written 3.0 is held as a float and does not match 3.
bool is_integer_equal(const Json* value, std::uint64_t expected) {
    if (value == nullptr || !value->is_number_integer()) return false;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>() == expected;
    return value->get<std::int64_t>() == static_cast<std::int64_t>(expected);
}

// An integer from 0 to 2047.
std::optional<std::uint16_t> index_value(const Json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        // The range is tested before narrowing: cast first, 65536 would become 0 and pass.
        if (v < kMaxTargetQubits) return static_cast<std::uint16_t>(v);
        return std::nullopt;
    }
    const auto v = value.get<std::int64_t>();
    if (v >= 0 && v < static_cast<std::int64_t>(kMaxTargetQubits)) return static_cast<std::uint16_t>(v);
    return std::nullopt;
}

Result<TargetQubit> read_qubit(const Json& entry, std::size_t i) {
    const std::string context = "qubits[" + std::to_string(i) + "]";
    if (!entry.is_object()) return fail(context + " is an object");
    if (auto s = check_member_names(entry, context, qubit_members); !s) return fail(s.error());
    // The stated number has to equal the array index, so a qubit can later be found by its
    // position alone: the third entry must say 2.
    if (!is_integer_equal(json_member(entry, "qubit"), i)) {
        return fail(context + ".qubit is " + std::to_string(i) + ": the qubits are listed in order");
    }
    TargetQubit qubit;
    if (const Json* readout = json_member(entry, "readout")) {
        if (!readout->is_object()) return fail(context + ".readout is {\"p01\", \"p10\"}");
        const std::string rcontext = context + ".readout";
        if (auto s = check_member_names(*readout, rcontext, readout_members); !s) return fail(s.error());
        std::optional<double> p01, p10;
        for (auto [member, out] : {std::pair{"p01", &p01}, std::pair{"p10", &p10}}) {
            // Once a readout is given, both members are required. read_optional_number accepts an
            // absent one, so this test is what makes it valid to dereference p01 and p10 below.
            if (json_member(*readout, member) == nullptr) return fail(rcontext + " has " + member);
            if (auto s = read_optional_number(*readout, rcontext, member, *out); !s) return fail(s.error());
        }
        qubit.readout = TargetReadout{*p01, *p10};
    }
    if (const Json* resonator = json_member(entry, "resonator")) {
        // A written false is refused because leaving the member out already says it. That keeps
        // one form for each case, the same that target_to_json writes.
        if (!resonator->is_boolean() || !resonator->get<bool>()) {
            return fail(context + ".resonator is written only as true, for a computational resonator");
        }
        qubit.resonator = true;
    }
    if (auto s = read_optional_text(entry, context, "label", qubit.label); !s) return fail(s.error());
    // Pairs each member name with the address of the optional it fills, so a number left out stays
    // unset in the record.
    for (auto [member, out] : {std::pair{"t1_us", &qubit.t1_us}, std::pair{"t2_us", &qubit.t2_us},
                               std::pair{"frequency_ghz", &qubit.frequency_ghz},
                               std::pair{"measure_ns", &qubit.measure_ns}}) {
        if (auto s = read_optional_number(entry, context, member, *out); !s) return fail(s.error());
    }
    // Takes both times together, so it has to come after the loop that reads them. Either may
    // still be unset.
    if (auto s = check_coherence_pair(context, qubit.t1_us, qubit.t2_us); !s) return fail(s.error());
    return qubit;
}

// Indices are held here to the general limit of 2048, not to the number of qubits this document
// lists. The name may be any string at this stage.
Result<TargetGate> read_gate(const Json& entry, std::size_t i) {
    const std::string context = "gates[" + std::to_string(i) + "]";
    if (!entry.is_object()) return fail(context + " is an object");
    if (auto s = check_member_names(entry, context, gate_members); !s) return fail(s.error());
    TargetGate gate;
    const Json* qubits = json_member(entry, "qubits");
    if (qubits == nullptr || !qubits->is_array()) return fail(context + ".qubits is a list");
    // Keeps the order given. An empty list or a repeated index gets through this loop.
    for (const Json& q : *qubits) {
        auto index = index_value(q);
        if (!index) return fail(context + ".qubits holds qubit indices");
        gate.qubits.push_back(*index);
    }
    const std::string* name = json_string(json_member(entry, "gate"));
    if (name == nullptr) return fail(context + ".gate is a string");
    gate.name = *name;
    if (auto s = read_optional_number(entry, context, "error", gate.error); !s) return fail(s.error());
    if (auto s = read_optional_number(entry, context, "duration_ns", gate.duration_ns); !s) return fail(s.error());
    return gate;
}

Result<TargetPair> read_pair(const Json& element) {
    // The shape is settled before element[0] and element[1] are read.
    if (!element.is_array() || element.size() != 2) {
        return fail("the coupled pair " + json_compact(element) + " is two qubit indices");
    }
    auto a = index_value(element[0]);
    auto b = index_value(element[1]);
    // The tests for a missing index come first, so neither optional is dereferenced while empty.
    // The order is kept as written: [5, 2] gives {5, 2}, and [5, 5] is refused.
    if (!a || !b || *a == *b) return fail("the coupled pair " + json_compact(element) + " is two different qubit indices");
    return TargetPair{*a, *b};
}

// An unset value leaves no member behind, not even a null; absence is what the reader takes as
// unset.
void put_optional(Json& object, const char* member, const std::optional<std::string>& value) {
    if (value) object[member] = *value;
}

void put_optional(Json& object, const char* member, const std::optional<double>& value) {
    if (value) object[member] = *value;
}

}  // namespace

Result<Target> read_target(const Json& value) {
    if (!value.is_object()) return fail("a target is a JSON object");
    // Tested before the member names, so a file in another format is pointed to the import command
    // and does not fail on its first unknown field.
    const std::string* format = json_string(json_member(value, "format"));
    if (format == nullptr || *format != kTargetFormat) {
        return fail("a target document says \"format\": \"vop.rodavar.target/1\" (vop-quantum targets import reads "
                    "the formats devices publish)");
    }
    if (auto s = check_member_names(value, "the target", document_members); !s) return fail(s.error());
    const std::string* name = json_string(json_member(value, "name"));
    if (name == nullptr) return fail("a target has a \"name\"");

    TargetSource source;
    // The source and its format are required, while the note may be left out.
    const Json* source_value = json_member(value, "source");
    if (source_value == nullptr || !source_value->is_object()) return fail("a target has a \"source\": {\"format\"}");
    if (auto s = check_member_names(*source_value, "source", source_members); !s) return fail(s.error());
    const std::string* source_format = json_string(json_member(*source_value, "format"));
    if (source_format == nullptr) return fail("source.format is a string");
    source.format = *source_format;
    if (auto s = read_optional_text(*source_value, "source", "note", source.note); !s) return fail(s.error());

    TargetCalibration calibration;
    // A missing calibration leaves both fields unset, just as an empty object does.
    if (const Json* cal = json_member(value, "calibration")) {
        if (!cal->is_object()) return fail("calibration is an object");
        if (auto s = check_member_names(*cal, "calibration", calibration_members); !s) return fail(s.error());
        if (auto s = read_optional_text(*cal, "calibration", "id", calibration.id); !s) return fail(s.error());
        if (auto s = read_optional_text(*cal, "calibration", "timestamp", calibration.timestamp); !s) {
            return fail(s.error());
        }
    }

    const Json* qubits_value = json_member(value, "qubits");
    if (qubits_value == nullptr || !qubits_value->is_array()) return fail("a target lists its \"qubits\"");
    // The count is bounded before memory is reserved, and the upper limit keeps each index within
    // 16 bits.
    if (qubits_value->empty() || qubits_value->size() > kMaxTargetQubits) return fail("a target has 1 to 2048 qubits");
    std::vector<TargetQubit> qubits;
    qubits.reserve(qubits_value->size());
    for (std::size_t i = 0; i < qubits_value->size(); ++i) {
        auto qubit = read_qubit((*qubits_value)[i], i);
        if (!qubit) return fail(qubit.error());
        qubits.push_back(std::move(*qubit));
    }

    const Json* gates_value = json_member(value, "gates");
    if (gates_value == nullptr || !gates_value->is_array()) return fail("a target lists its \"gates\"");
    if (gates_value->size() > kMaxTargetGates) return fail("a target lists at most 262144 gate entries");
    std::vector<TargetGate> gates;
    gates.reserve(gates_value->size());
    for (std::size_t i = 0; i < gates_value->size(); ++i) {
        // Here `i` serves only the messages: unlike a qubit, a gate entry states no number of its
        // own.
        auto gate = read_gate((*gates_value)[i], i);
        if (!gate) return fail(gate.error());
        gates.push_back(std::move(*gate));
    }

    // A missing list is a fault but an empty one is accepted, so a device without coupled pairs
    // has to say so.
    const Json* coupling_value = json_member(value, "coupling");
    if (coupling_value == nullptr || !coupling_value->is_array()) {
        return fail("a target lists its \"coupling\" (empty when no pair is coupled)");
    }
    std::vector<TargetPair> pairs;
    pairs.reserve(coupling_value->size());
    for (const Json& element : *coupling_value) {
        auto pair = read_pair(element);
        if (!pair) return fail(pair.error());
        pairs.push_back(*pair);
    }
    // The parts are moved out here, so nothing may use them after this call.
    return make_target(*name, std::move(source), std::move(calibration), std::move(qubits), std::move(gates),
                       std::move(pairs));
}

// ordered_json keeps members in insertion order, so the order of these statements is the order in
// the written text. A field left out here would be lost on writing and would not count in the
// digest.
Json target_to_json(const Target& target) {
    Json doc = Json::object();
    doc["format"] = kTargetFormat;
    doc["name"] = target.name;
    Json source = Json::object();
    source["format"] = target.source.format;
    put_optional(source, "note", target.source.note);
    doc["source"] = std::move(source);
    Json calibration = Json::object();
    put_optional(calibration, "id", target.calibration.id);
    put_optional(calibration, "timestamp", target.calibration.timestamp);
    // Written even when empty: a record with no calibration gives an empty object, which
    // read_target accepts.
    doc["calibration"] = std::move(calibration);
    Json qubits = Json::array();
    for (std::size_t i = 0; i < target.qubits.size(); ++i) {
        const TargetQubit& q = target.qubits[i];
        Json entry = Json::object();
        // Written from the position in the list, which is exactly what read_qubit demands on the
        // way back.
        entry["qubit"] = i;
        put_optional(entry, "label", q.label);
        if (q.resonator) entry["resonator"] = true;
        put_optional(entry, "t1_us", q.t1_us);
        put_optional(entry, "t2_us", q.t2_us);
        put_optional(entry, "frequency_ghz", q.frequency_ghz);
        if (q.readout) {
            Json readout = Json::object();
            readout["p01"] = q.readout->p01;
            readout["p10"] = q.readout->p10;
            entry["readout"] = std::move(readout);
        }
        put_optional(entry, "measure_ns", q.measure_ns);
        qubits.push_back(std::move(entry));
    }
    doc["qubits"] = std::move(qubits);
    Json gates = Json::array();
    for (const TargetGate& g : target.gates) {
        Json entry = Json::object();
        entry["gate"] = g.name;
        Json list = Json::array();
        for (std::uint16_t q : g.qubits) list.push_back(q);
        entry["qubits"] = std::move(list);
        put_optional(entry, "error", g.error);
        put_optional(entry, "duration_ns", g.duration_ns);
        gates.push_back(std::move(entry));
    }
    doc["gates"] = std::move(gates);
    Json coupling = Json::array();
    // Pairs keep the record's order and direction. RFC 8785 sorts object members but not arrays,
    // so both affect the digest.
    for (const auto& [a, b] : target.coupling) coupling.push_back(Json::array({a, b}));
    doc["coupling"] = std::move(coupling);
    return doc;
}

// Hashes the record written afresh, so spacing and member order in the text it was read from have
// no effect.
std::string target_digest(const Target& target) { return written_target_digest(target_to_json(target)); }

// Hashes the document as given, without checking it. Pass the output of target_to_json: a document
// with an extra or missing member gets another digest.
std::string written_target_digest(const Json& document) { return hex_digest(blake3(canonical_json(document))); }

}  // namespace vop::targets
