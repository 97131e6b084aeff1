// Programs for the cut-rank tests: read from OpenQASM text, random Clifford circuits followed by
// a layer of one-qubit gates, and their dense states.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/splitmix.hpp"
#include "qasm/elab.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/state.hpp"

namespace vop_test {

// A program that does not read is recorded as a test failure but does not stop the test; the
// caller gets an empty Program and carries on.
inline vop::qasm::Program read_program(std::string_view text) {
    auto program = vop::qasm::qasm_front_end(text, {});
    EXPECT_TRUE(program.ok()) << text;
    return program.ok() ? std::move(program).value() : vop::qasm::Program{};
}

// `gates` random Clifford gates on n >= 2 qubits, then u(.., .., ..) on every qubit when `layer`.
inline std::string random_cutrank_text(std::uint32_t n, int gates, std::uint64_t seed, bool layer) {
    static const char* one[] = {"h", "s", "sdg", "x", "y", "z", "sx"};
    static const char* two[] = {"cx", "cy", "cz", "swap"};
    std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(n) + "] q;\n";
    std::uint64_t s = seed;
    auto q = [&](std::uint32_t i) { return "q[" + std::to_string(i) + "]"; };
    for (int g = 0; g < gates; ++g) {
        // 0 to 6 pick one of the seven one-qubit gates, 7 to 10 one of the four two-qubit gates.
        const std::uint64_t pick = vop::splitmix64_next(s) % 11;
        const auto a = static_cast<std::uint32_t>(vop::splitmix64_next(s) % n);
        // The offset from a runs from 1 to n - 1, so b is never a: with n = 3 and a = 2 it is 0 or
        // 1. For n = 1 the remainder would divide by zero.
        const auto b = (a + 1 + static_cast<std::uint32_t>(vop::splitmix64_next(s) % (n - 1))) % n;
        if (pick < 7) {
            text += std::string(one[pick]) + " " + q(a) + ";\n";
        } else {
            text += std::string(two[pick - 7]) + " " + q(a) + ", " + q(b) + ";\n";
        }
    }
    if (layer) {
        for (std::uint32_t i = 0; i < n; ++i) {
            // The draws are taken in separate statements, which fixes their order and so the text
            // for a given seed.
            const double a = static_cast<double>(vop::splitmix64_next(s) % 1000) / 173.0;
            const double b = static_cast<double>(vop::splitmix64_next(s) % 1000) / 211.0;
            text += "U(" + std::to_string(a) + ", " + std::to_string(b) + ", 0.25) " + q(i) + ";\n";
        }
    }
    return text;
}

// Applies the program's operations one by one to a fresh state vector, as a reference for small
// circuits. If the operations cannot be formed, the test is marked failed and the starting state
// is returned untouched.
inline vop::StateVector dense_program_state(const vop::qasm::Program& program) {
    vop::StateVector state = vop::state_vector_new(program.num_qubits).value();
    const auto ops = program.sv_ops();
    EXPECT_TRUE(ops.ok());
    if (!ops) return state;
    for (const vop::SvOp& op : ops.value()) EXPECT_TRUE(vop::sv_apply_op(state, op).ok());
    return state;
}

}  // namespace vop_test
