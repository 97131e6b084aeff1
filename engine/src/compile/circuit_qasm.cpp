/*
 * Builds the program as one string in the order OpenQASM needs: registers first, then the gates in
 * list order, then the measurements, which refer to the registers by the fixed names q and c.
 */
#include "compile/circuit_qasm.hpp"

#include "core/double_text.hpp"

namespace vop {

std::string write_circuit_qasm(std::span<const qasm::Op> ops, std::uint32_t qubits,
                               std::span<const qasm::MeasurementPair> measurements, std::uint32_t bits) {
    std::string out = "OPENQASM 3.0;\nqubit[" + std::to_string(qubits) + "] q;\n";
    // With no bits there is no register c, so a caller passing measurements must pass a nonzero
    // count.
    if (bits != 0) out += "bit[" + std::to_string(bits) + "] c;\n";
    for (const qasm::Op& op : ops) {
        out += qasm::gate_kind_qasm_name(op.kind);
        if (!op.params.empty()) {
            out += '(';
            for (std::size_t k = 0; k < op.params.size(); ++k) out += (k ? ", " : "") + double_debug_text(op.params[k]);
            out += ')';
        }
        // Qubits 0 and 2 come out as " q[0], q[2]".
        for (std::size_t k = 0; k < op.qubits.size(); ++k) out += (k ? ", q[" : " q[") + std::to_string(op.qubits[k]) + "]";
        out += ";\n";
    }
    for (const qasm::MeasurementPair& m : measurements) {
        out += "c[" + std::to_string(m.bit) + "] = measure q[" + std::to_string(m.qubit) + "];\n";
    }
    return out;
}

}  // namespace vop
