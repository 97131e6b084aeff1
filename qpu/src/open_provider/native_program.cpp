#include "open_provider/native_program.hpp"

#include "lib/native_names.hpp"
#include "targets/native/writer.hpp"

namespace vop::qpu {

namespace {

using targets::NativeGateKind;

Json turn_json(targets::Dyadic d) { return Json::array({d.m, d.k}); }

// A JSON integer with no fraction or exponent, not below zero.
bool whole_number(const Json& v) {
    return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

}  // namespace

Json native_gate_json(const targets::NativeGate& g) {
    Json out = Json::object();
    out["gate"] = targets::native_gate_name(g.kind);
    if (targets::native_gate_is_pair(g.kind)) out["qubits"] = Json::array({g.a, g.b});
    else out["qubits"] = Json::array({g.a});
    switch (g.kind) {
        case NativeGateKind::Rz: case NativeGateKind::Gpi: case NativeGateKind::Gpi2:
        case NativeGateKind::Zz: case NativeGateKind::Xx:
            out["turns"] = Json::array({turn_json(g.first)});
            break;
        case NativeGateKind::Prx: out["turns"] = Json::array({turn_json(g.first), turn_json(g.second)}); break;
        default: break;
    }
    return out;
}

Json write_native_program(const NativeProgram& program) {
    Json gates = Json::array();
    for (const auto& g : program.gates) gates.push_back(native_gate_json(g));
    Json measure = Json::array();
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
        if (!places[i]) return Error{"bit " + std::to_string(i) + " measures no qubit"};
        out.push_back(*places[i]);
    }
    return out;
}

}  // namespace vop::qpu
