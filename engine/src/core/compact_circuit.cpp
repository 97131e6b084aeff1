/*
 * Checks compact circuits against their rules and puts gates and errors into words. check_circuit
 * bounds the op count, then passes the ops in order to check_compact_op and stops at the first
 * fault; an empty optional means the circuit passed. Faults come from invalid, so their kind is
 * Invalid and their qubit count stays 0.
 */
#include "core/compact_circuit.hpp"

#include <bitset>

namespace vop {

namespace {

CompactCircuitError invalid(std::string text) {
    return CompactCircuitError{CompactCircuitError::Kind::Invalid, std::move(text), 0};
}

std::string num(std::uint64_t value) { return std::to_string(value); }

}  // namespace

std::string CompactCircuitError::display() const {
    switch (kind) {
        case Kind::Malformed: return "malformed VQC: " + text;
        case Kind::Invalid: return text;
        case Kind::Contract: return "contract mismatch: " + text;
        case Kind::TooManyQubits: return "too many qubits: " + num(qubits);
    }
    // Reached only when kind holds a value outside its enumerators.
    return text;
}

std::string_view fmt_circuit_gate(CompactGate gate) {
    switch (gate) {
        case CompactGate::I: return "I";
        case CompactGate::X: return "X";
        case CompactGate::Y: return "Y";
        case CompactGate::Z: return "Z";
        case CompactGate::H: return "H";
        case CompactGate::S: return "S";
        case CompactGate::Sdg: return "Sdg";
        case CompactGate::T: return "T";
        case CompactGate::Tdg: return "Tdg";
        case CompactGate::P: return "P";
    }
    return "?";
}

std::optional<CompactCircuitError> check_compact_op(const CompactOp& op, std::uint8_t n_qubits, bool revised) {
    // Targets run from 0 to n_qubits - 1, so with 0 qubits no op passes.
    if (op.target >= n_qubits) return invalid("target " + num(op.target) + " \u2265 n_qubits " + num(n_qubits));
    // Only repeats can make the list this long: distinct controls below n_qubits and other than
    // the target number at most 254.
    if (op.controls.size() > 255) return invalid(num(op.controls.size()) + " controls, more than 255");
    // 256 bits cover each value a std::uint8_t can hold, so test and set stay in range.
    std::bitset<256> seen;
    for (const std::uint8_t c : op.controls) {
        if (c >= n_qubits) return invalid("control " + num(c) + " \u2265 n_qubits " + num(n_qubits));
        if (c == op.target) return invalid("control " + num(c) + " equals target");
        // Controls {1, 1} fail at the second 1 when revised and pass otherwise.
        if (revised && seen.test(c)) return invalid("control " + num(c) + " repeated");
        seen.set(c);
    }
    if (op.gate == CompactGate::P && (op.param == 0 || op.param > compact_max_phase_k)) {
        return invalid("P(k) with k=" + num(op.param) + " out of 1..=" + num(compact_max_phase_k));
    }
    if (revised && op.gate != CompactGate::P && op.param != 0) {
        return invalid(std::string(fmt_circuit_gate(op.gate)) + " with param " + num(op.param) + "; only P takes one");
    }
    return std::nullopt;
}

std::optional<CompactCircuitError> check_circuit(const CompactCircuit& circuit) {
    // 4294967295 ops still pass; one more is refused.
    if (circuit.ops.size() >= (std::uint64_t{1} << 32)) return invalid(num(circuit.ops.size()) + " ops, more than u32::MAX");
    for (const CompactOp& op : circuit.ops) {
        if (auto fault = check_compact_op(op, circuit.n_qubits, circuit.revised)) return fault;
    }
    return std::nullopt;
}

}  // namespace vop
