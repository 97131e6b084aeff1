/*
 * Writes a native program as a JSON document and reads such a document back, refusing malformed
 * input with a message that says what was wrong. Writing builds the gates and measurements, then
 * adds the OpenQASM text, which reading ignores. Reading passes each list through a collector that
 * checks the values and stops at the first bad one, then assembles the program. The two directions
 * rely on the same gate names, the same number of turns per kind and the same rule that a position
 * in final_layout is a bit number.
 */
#include "open_provider/native_program.hpp"

#include "lib/native_names.hpp"
#include "targets/native/writer.hpp"

namespace vop::qpu {

namespace {

using targets::NativeGateKind;

// The turn stays a pair of integers so that it survives the trip through JSON exactly; 3/8 of a
// turn is [3, 3].
Json turn_json(targets::Dyadic d) { return Json::array({d.m, d.k}); }

// A JSON integer with no fraction or exponent, not below zero.
bool whole_number(const Json& v) {
    // The JSON library holds a parsed non-negative integer as unsigned, but one built in code from
    // a signed type stays signed, so the second test admits it. 2.0 is a float and fails both.
    return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

}  // namespace

Json native_gate_json(const targets::NativeGate& g) {
    Json out = Json::object();
    out["gate"] = targets::native_gate_name(g.kind);
    // Always an array, even for one qubit, because the reader counts its entries against the
    // gate's kind.
    if (targets::native_gate_is_pair(g.kind)) out["qubits"] = Json::array({g.a, g.b});
    else out["qubits"] = Json::array({g.a});
    // The number of turns written for a kind must match turn_count below, or the reader would
    // refuse this output.
    switch (g.kind) {
        case NativeGateKind::Rz: case NativeGateKind::Gpi: case NativeGateKind::Gpi2:
        case NativeGateKind::Zz: case NativeGateKind::Xx:
            out["turns"] = Json::array({turn_json(g.first)});
            break;
        case NativeGateKind::Prx: out["turns"] = Json::array({turn_json(g.first), turn_json(g.second)}); break;
        // Gates without an angle get no "turns" member, which the reader takes as an empty list.
        default: break;
    }
    return out;
}

Json write_native_program(const NativeProgram& program) {
    Json gates = Json::array();
    for (const auto& g : program.gates) gates.push_back(native_gate_json(g));
    Json measure = Json::array();
    // The index is the classical bit and the value is the qubit, so final_layout {4, 1} writes
    // qubit 4 to bit 0 and qubit 1 to bit 1.
    for (std::size_t i = 0; i < program.final_layout.size(); ++i) {
        Json m = Json::object();
        m["qubit"] = program.final_layout[i];
        m["bit"] = i;
        measure.push_back(std::move(m));
    }
    Json out = Json::object();
    out["format"] = kNativeFormat;
    out["basis"] = std::string(basis_name(program.basis));
    out["bits"] = program.final_layout.size();
    out["gates"] = std::move(gates);
    out["measure"] = std::move(measure);
    out["qasm3"] = targets::write_native_qasm(program);
    return out;
}

Result<std::uint16_t> native_qubit_index(const Json& value) {
    // The range is tested before the cast, since 65536 would otherwise wrap to qubit 0. A missing
    // qubit arrives as null and is refused too.
    if (whole_number(value) && value.get<std::uint64_t>() <= 65535) return static_cast<std::uint16_t>(value.get<std::uint64_t>());
    return Error{value.dump() + " is not a qubit"};
}

Result<std::vector<std::uint16_t>> collect_native_qubits(std::span<const Json> values) {
    std::vector<std::uint16_t> out;
    for (const auto& v : values) {
        auto place = native_qubit_index(v);
        if (!place) return Error{place.error()};
        out.push_back(place.value());
    }
    return out;
}

Result<std::vector<targets::Dyadic>> collect_native_turns(std::span<const Json> values) {
    std::vector<targets::Dyadic> out;
    for (const auto& v : values) {
        if (!v.is_array() || v.size() != 2) return Error{v.dump() + " is not a turn [m, k]"};
        if (!whole_number(v[0])) return Error{"a turn's numerator is a whole number"};
        if (!whole_number(v[1])) return Error{"a turn's exponent is a whole number"};
        std::uint64_t m = v[0].get<std::uint64_t>(), k = v[1].get<std::uint64_t>();
        // The exponent is tested first, so the shift is reached only with k in bounds. A turn lies
        // below one full circle: [7, 3] is accepted, [8, 3] is refused, and with k = 0 only m = 0
        // passes.
        if (k > targets::kFinestTurnBits || m >= (std::uint64_t{1} << k))
            return Error{"[" + std::to_string(m) + ", " + std::to_string(k) +
                         "] is not m/2^k of a turn with m < 2^k, k \u2264 " + std::to_string(targets::kFinestTurnBits)};
        out.push_back(normal_turn(m, static_cast<std::uint8_t>(k)));
    }
    return out;
}

Result<std::vector<std::uint16_t>> collect_native_measurements(std::span<const std::optional<std::uint16_t>> places) {
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < places.size(); ++i) {
        // Reports the lowest unmeasured bit, so a successful result has one qubit for each bit, in
        // bit order.
        if (!places[i]) return Error{"bit " + std::to_string(i) + " measures no qubit"};
        out.push_back(*places[i]);
    }
    return out;
}

namespace {

std::optional<targets::NativeGateKind> gate_kind(const std::string& name) {
    // Searches the names the writer uses, so the spellings cannot drift apart. The casts cover
    // kinds 0 to 9; a kind added past 9 needs this bound raised.
    for (int k = 0; k <= 9; ++k)
        if (name == targets::native_gate_name(static_cast<targets::NativeGateKind>(k))) return static_cast<targets::NativeGateKind>(k);
    return std::nullopt;
}

std::size_t turn_count(targets::NativeGateKind kind) {
    using K = targets::NativeGateKind;
    if (kind == K::Prx) return 2;
    if (kind == K::Sx || kind == K::X || kind == K::Cz || kind == K::Move) return 0;
    // Kinds not named above fall here, so a new kind without an angle must be added to the line
    // before.
    return 1;
}

// Something other than an array, including a missing member, becomes an empty list, and the
// callers' own checks decide whether empty is acceptable.
std::vector<Json> items(const Json& v) { return v.is_array() ? std::vector<Json>(v.begin(), v.end()) : std::vector<Json>{}; }

}  // namespace

Result<NativeProgram> read_native_document(const Json& doc) {
    // The object test comes first because value() throws on other types. A missing format becomes
    // null and compares unequal.
    if (!doc.is_object() || doc.value("format", Json()) != kNativeFormat) return Error{"a native program has the format vop.native/1"};
    NativeProgram p;
    auto basis = doc.contains("basis") && doc["basis"].is_string() ? parse_basis(doc["basis"].get<std::string>()) : std::nullopt;
    if (!basis) return Error{"a native program's basis is rzsxxcz, prxcz, gpizz or prxrzxx"};
    p.basis = *basis;
    // Type and range are settled before bits sizes the measurement table below, and the limit of
    // 64 also lets it fit the 8-bit field at the end.
    if (!doc.contains("bits") || !whole_number(doc["bits"]) || doc["bits"].get<std::uint64_t>() < 1 || doc["bits"].get<std::uint64_t>() > 64)
        return Error{"a native program has 1 to 64 bits"};
    const auto bits = doc["bits"].get<std::size_t>();
    if (!doc.contains("gates") || !doc["gates"].is_array()) return Error{"a native program lists its gates"};
    for (const auto& g : doc["gates"]) {
        // A gate that is no object, or has no string name, takes the same path as an unknown name.
        // The message quotes the name when there is one and the whole entry otherwise.
        auto kind = g.is_object() && g.contains("gate") && g["gate"].is_string() ? gate_kind(g["gate"].get<std::string>()) : std::nullopt;
        if (!kind) return Error{(g.is_object() && g.contains("gate") ? g["gate"].dump() : g.dump()) + " is not a native gate"};
        auto places = collect_native_qubits(items(g.value("qubits", Json())));
        if (!places) return Error{places.error()};
        // This guarantees the entries that the unguarded [0] below reads.
        if (places.value().size() != (targets::native_gate_is_pair(*kind) ? 2u : 1u)) return Error{g.dump() + " has the wrong number of qubits"};
        auto turns = collect_native_turns(items(g.value("turns", Json())));
        if (!turns) return Error{turns.error()};
        // An rz with no "turns" is refused here, and so is an sx that carries one.
        if (turns.value().size() != turn_count(*kind)) return Error{g.dump() + " has the wrong number of turns"};
        targets::NativeGate gate;
        gate.kind = *kind;
        gate.a = places.value()[0];
        if (places.value().size() > 1) gate.b = places.value()[1];
        if (!turns.value().empty()) gate.first = turns.value()[0];
        if (turns.value().size() > 1) gate.second = turns.value()[1];
        p.gates.push_back(gate);
    }
    // Starts with each bit unmeasured, so entries may come in any order and gaps can be seen
    // afterwards.
    std::vector<std::optional<std::uint16_t>> measured(bits);
    for (const auto& m : items(doc.value("measure", Json()))) {
        if (!m.is_object() || !m.contains("bit") || !whole_number(m["bit"]) || m["bit"].get<std::uint64_t>() >= bits)
            return Error{m.dump() + " is not a measurement of one of the program's bits"};
        auto place = native_qubit_index(m.value("qubit", Json()));
        if (!place) return Error{place.error()};
        // When two entries name the same bit, the later one stands.
        measured[m["bit"].get<std::size_t>()] = place.value();
    }
    // Catches bits left without a qubit. A document with no "measure" at all fails here with bit
    // 0.
    auto layout = collect_native_measurements(measured);
    if (!layout) return Error{layout.error()};
    p.final_layout = std::move(layout).value();
    auto start = collect_native_qubits(items(doc.value("layout", Json())));
    if (!start) return Error{start.error()};
    // "layout" is optional: without it, or when it is empty, the starting layout is taken to equal
    // the final one. Documents written above carry no such member and so take this path.
    p.layout = start.value().empty() ? p.final_layout : start.value();
    p.qubits = static_cast<std::uint8_t>(bits);
    return p;
}

}  // namespace vop::qpu
