// Shared helpers of the gate elaboration tests: read a program through the front end and write
// its gates or its refusal as short text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "qasm/elab.hpp"

namespace vop::qasm::gate_test {

inline QasmResult<Program> read(std::string_view text) { return qasm_front_end(text, {}); }

// "Rx[0](8)": the kind's printed name, its qubits and its parameters (shortest digits).
inline std::string op_text(const Op& op) {
    std::string text(gate_kind_name(op.kind));
    text += "[";
    for (std::size_t i = 0; i < op.qubits.size(); ++i) text += (i ? "," : "") + std::to_string(op.qubits[i]);
    text += "]";
    if (!op.params.empty()) {
        text += "(";
        for (std::size_t i = 0; i < op.params.size(); ++i) {
            char buffer[40];
            std::snprintf(buffer, sizeof buffer, "%.17g", op.params[i]);
            text += (i ? "," : "") + std::string(buffer);
        }
        text += ")";
    }
    return text;
}

inline std::string ops_text(const Program& program) {
    std::string text;
    for (const Op& op : program.ops) text += (text.empty() ? "" : " ") + op_text(op);
    return text;
}

// Measurement pairs as "qubit>bit", space-separated.
inline std::string pairs_text(const Program& program) {
    std::string text;
    for (const MeasurementPair& pair : program.measurements) {
        text += (text.empty() ? "" : " ") + std::to_string(pair.qubit) + ">" + std::to_string(pair.bit);
    }
    return text;
}

// The gates of a program that reads, or "[code] message" of its refusal.
inline std::string outcome(std::string_view text) {
    auto program = read(text);
    if (!program) return "[" + std::string(program.diagnostic().code) + "] " + program.diagnostic().message;
    return ops_text(*program);
}

// The warnings of a program that reads, each "[code] message", joined by "; ".
inline std::string warnings(std::string_view text) {
    auto program = read(text);
    if (!program) return "refused: " + program.diagnostic().message;
    std::string joined;
    for (const Diagnostic& w : program->warnings) {
        joined += (joined.empty() ? "" : "; ") + ("[" + std::string(w.code) + "] " + w.message);
    }
    return joined;
}

struct Case {
    const char* program;
    const char* expected;  // `outcome` of the program
};

inline void expect_outcomes(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(outcome(c.program), c.expected) << c.program;
}

}  // namespace vop::qasm::gate_test
