// Programs for the drawing tests, read as the commands read them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "compile/program_text.hpp"

namespace draw_test {

inline vop::qasm::Program read(const std::string& text) {
    auto program = vop::program_from_qasm(text);
    if (!program) {
        ADD_FAILURE() << text << ": " << program.error();
        return {};
    }
    return std::move(program).value();
}

// A program of gates alone, every gate on line 1.
inline vop::qasm::Program gates(std::uint32_t qubits, std::vector<vop::qasm::Op> ops) {
    vop::qasm::Program p;
    p.num_qubits = qubits;
    p.op_lines.assign(ops.size(), 1);
    p.ops = std::move(ops);
    return p;
}

inline const char* const bell =
    "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";

}  // namespace draw_test
