/*
 * A recorded program is rebuilt field by field from JSON into a NativeProgram, and the first part
 * that does not fit ends the reading with a message. The basis and the bit count come first
 * because the gates are judged against the one and the measurements are indexed by the other.
 * Gates, measurements, residual, layout and swaps follow, and the finished program is then written
 * as OpenQASM 3 and compared with the recorded text. That comparison has to come last, since the
 * writer works from the completed program.
 */
#include "jobs/readback.hpp"

#include <algorithm>
#include <optional>

#include "open_provider/native_program.hpp"
#include "targets/native/writer.hpp"

namespace vop::qpu {

namespace {

using targets::NativeGateKind;

// The number of qubits and of turns a gate must carry; read_gate compares both before it indexes
// either list.
struct GateRule {
    const char* name;
    NativeGateKind kind;
    std::size_t qubits, turns;
};

// Every name that listed_in accepts must have a row here, because read_gate uses the row it finds
// without testing for a missing one. A gate added to a basis needs both.
constexpr GateRule kGates[] = {
    {"rz", NativeGateKind::Rz, 1, 1},    {"sx", NativeGateKind::Sx, 1, 0},     {"x", NativeGateKind::X, 1, 0},
    {"prx", NativeGateKind::Prx, 1, 2},  {"cz", NativeGateKind::Cz, 2, 0},     {"gpi", NativeGateKind::Gpi, 1, 1},
    {"gpi2", NativeGateKind::Gpi2, 1, 1}, {"zz", NativeGateKind::Zz, 2, 1},    {"xx", NativeGateKind::Xx, 2, 1},
    {"move", NativeGateKind::Move, 2, 0},
};

// Membership by basis: rz belongs to rzsxxcz and prxrzxx but is refused in prxcz, even though the
// gate table knows it.
bool listed_in(NativeBasis basis, std::string_view name) {
    using B = NativeBasis;
    switch (basis) {
        case B::rzsxxcz: return name == "rz" || name == "sx" || name == "x" || name == "cz" || name == "move";
        case B::prxcz: return name == "prx" || name == "cz" || name == "move";
        case B::gpizz: return name == "gpi" || name == "gpi2" || name == "zz";
        case B::prxrzxx: return name == "prx" || name == "rz" || name == "xx";
    }
    return false;
}

// Accepts non-negative integers in either of the JSON library's integer forms. A negative number,
// a string or a float such as 3.0 gives nothing, so callers need only one test for a missing or
// malformed value.
std::optional<std::uint64_t> whole(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return std::nullopt;
}

// A missing key and a non-object both give a shared null, so callers test the type they need and
// nested look-ups need no presence check. The reference otherwise points into the given object and
// must not outlive it.
const Json& member(const Json& object, const char* name) {
    static const Json null_value;
    if (!object.is_object()) return null_value;
    auto it = object.find(name);
    return it == object.end() ? null_value : *it;
}

// The name is checked against the basis first, then the qubits and turns are read, then their
// number, and only then the ranges that depend on the gate's angle.
Result<targets::NativeGate> read_gate(const Json& g, NativeBasis basis) {
    const Json& name_value = member(g, "gate");
    if (!name_value.is_string()) return Error{"a gate has a name"};
    const std::string name = name_value.get<std::string>();
    if (!listed_in(basis, name)) return Error{name + " is not a gate of the basis " + std::string(basis_name(basis))};
    const GateRule* rule = nullptr;
    for (const auto& r : kGates)
        if (name == r.name) rule = &r;
    const Json& qubits_value = member(g, "qubits");
    if (!qubits_value.is_array()) return Error{"a gate names its qubits"};
    std::vector<Json> items(qubits_value.begin(), qubits_value.end());
    auto qubits = collect_native_qubits(items);
    if (!qubits) return Error{qubits.error()};
    // Absent or null turns count as an empty list, which suits gates such as sx and cz; a gate
    // that needs turns is then refused by the count below.
    std::vector<targets::Dyadic> turns;
    const Json& turns_value = member(g, "turns");
    if (turns_value.is_array()) {
        std::vector<Json> t(turns_value.begin(), turns_value.end());
        auto read = collect_native_turns(t);
        if (!read) return Error{read.error()};
        turns = std::move(read).value();
    } else if (!turns_value.is_null()) {
        return Error{"a gate's turns are a list"};
    }
    const auto& q = qubits.value();
    // This test makes the indexing of q and turns below valid. It also refuses a pair gate on one
    // qubit, such as cz on [3, 3].
    if (q.size() != rule->qubits || turns.size() != rule->turns || (q.size() == 2 && q[0] == q[1]))
        return Error{g.dump() + ": the wrong qubits or turns for " + name};
    // Compared as 128-bit integers, so no rounding enters. For a quarter turn the shift is 2: [1,
    // 2] gives 4 ≤ 4 and passes, while [3, 3] gives 12 ≤ 8 and fails.
    auto within = [](targets::Dyadic t, unsigned shift) {
        // m/2^k at most 1/2^shift of a turn: m·2^shift ≤ 2^k, exactly.
        return static_cast<unsigned __int128>(t.m) << shift <= static_cast<unsigned __int128>(1) << t.k;
    };
    if (rule->kind == NativeGateKind::Xx && !within(turns[0], 2)) return Error{g.dump() + ": xx takes 0 to a quarter turn, [1, 2]"};
    // The half-turn limit on prx holds in this basis only; in prxcz the same gate is not limited
    // here. The limit is on the first of its two turns.
    if (rule->kind == NativeGateKind::Prx && basis == NativeBasis::prxrzxx && !within(turns[0], 1))
        return Error{g.dump() + ": in prxrzxx, prx turns 0 to half a turn, [1, 1]"};
    targets::NativeGate gate;
    gate.kind = rule->kind;
    gate.a = q[0];
    // Fields a gate does not use keep their default values.
    if (q.size() == 2) gate.b = q[1];
    if (!turns.empty()) gate.first = turns[0];
    if (turns.size() == 2) gate.second = turns[1];
    return gate;
}

}  // namespace

Result<NativeProgram> read_native_program(const LedgerJson& record) {
    const Json& p = member(record, "program");
    if (!p.is_object() || member(p, "format") != Json(kNativeFormat)) return Error{"a program's format is vop.native/1"};
    const Json& basis_value = member(p, "basis");
    std::optional<NativeBasis> basis = basis_value.is_string() ? parse_basis(basis_value.get<std::string>()) : std::nullopt;
    if (!basis) return Error{"a program's basis is rzsxxcz, prxcz, gpizz or prxrzxx"};
    // Bounded before it sizes the measurement table below.
    auto bits = whole(member(p, "bits"));
    if (!bits || *bits < 1 || *bits > 64) return Error{"a program's bits count its classical bits, 1 to 64"};

    NativeProgram out;
    out.basis = *basis;
    const Json& gates = member(p, "gates");
    if (!gates.is_array()) return Error{"a program's gates are a list"};
    for (const auto& g : gates) {
        auto gate = read_gate(g, *basis);
        if (!gate) return Error{gate.error()};
        out.gates.push_back(gate.value());
    }

    // One slot per classical bit, so measurements may be recorded in any order and still come out
    // by bit. A bit nothing measures stays empty and is passed on that way.
    std::vector<std::optional<std::uint16_t>> table(*bits);
    const Json& measure = member(p, "measure");
    if (!measure.is_array()) return Error{"a program's measurements are a list"};
    for (const auto& m : measure) {
        auto qubit = native_qubit_index(member(m, "qubit"));
        if (!qubit) return Error{qubit.error()};
        auto bit = whole(member(m, "bit"));
        if (!bit || *bit >= *bits) return Error{m.dump() + ": a measurement's bit is one of the program's"};
        if (table[*bit]) return Error{"bit " + std::to_string(*bit) + " is measured twice"};
        table[*bit] = qubit.value();
    }
    auto measured = collect_native_measurements(table);
    if (!measured) return Error{measured.error()};
    // Sorting brings equal qubits together so one pass finds a repeat. It is done on a copy
    // because final_layout must stay in bit order.
    std::vector<std::uint16_t> sorted = measured.value();
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return Error{"a qubit is measured into two bits"};
    out.final_layout = std::move(measured).value();

    const Json& residual = member(p, "residual");
    if (!residual.is_array()) return Error{"a recorded program's residual is a list"};
    for (const auto& r : residual) {
        auto qubit = whole(member(r, "qubit"));
        if (!qubit || *qubit > 65535) return Error{"a residual names its qubit"};
        const Json& t = member(r, "turns");
        // The list's length is tested before its elements are touched. Holding k to 32 keeps the
        // shift below within 64 bits and the value within a byte.
        std::optional<std::uint64_t> m = t.is_array() && t.size() >= 2 ? whole(t[0]) : std::nullopt;
        std::optional<std::uint64_t> k = t.is_array() && t.size() >= 2 ? whole(t[1]) : std::nullopt;
        if (!m || !k || *k > 32) return Error{"a residual's turns are [m, k]"};
        // Taken modulo one full turn, then into lowest terms.
        std::uint64_t mm = *m % (std::uint64_t{1} << *k);
        std::uint8_t kk = static_cast<std::uint8_t>(*k);
        if (mm == 0) kk = 0;
        // Since mm is below 2^kk and both fall together, kk cannot pass below zero. [6, 2] is
        // taken modulo 4 to [2, 2] and halves to [1, 1]; [4, 2] is a full turn and becomes [0, 0].
        while (mm != 0 && mm % 2 == 0) {
            mm /= 2;
            --kk;
        }
        out.residual.push_back({static_cast<std::uint16_t>(*qubit), targets::Dyadic{mm, kk}});
    }

    const Json& layout = member(p, "layout");
    if (!layout.is_array()) return Error{"a recorded program's layout is a list"};
    for (const auto& q : layout) {
        auto place = whole(q);
        if (!place || *place > 65535) return Error{"a recorded program's layout holds qubits"};
        out.layout.push_back(static_cast<std::uint16_t>(*place));
    }
    auto swaps = whole(member(p, "swaps"));
    if (!swaps) return Error{"a recorded program counts its swaps"};
    out.swaps = *swaps;

    // A text that differs in any character is refused, even when every field above was well
    // formed.
    const Json& text = member(p, "qasm3");
    if (!text.is_string() || text.get<std::string>() != targets::write_native_qasm(out))
        return Error{"the recorded program does not read back as the program that was sent"};
    return out;
}

}  // namespace vop::qpu
