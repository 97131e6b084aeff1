// Shared helpers of the taste tests: programs read from text, ops built by hand, and a seeded
// stream for random programs.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile/program_text.hpp"
#include "core/splitmix.hpp"
#include "qasm/library.hpp"

namespace vop::taste::support {

inline qasm::Program read_program(const std::string& text) {
    auto program = program_from_qasm(text);
    if (!program) ADD_FAILURE() << program.error();
    return program ? std::move(program).value() : qasm::Program{};
}

inline qasm::Op op(qasm::GateKind kind, std::vector<std::uint32_t> qubits) { return qasm::Op{kind, std::move(qubits), {}}; }

// A program text of the given gate lines on n qubits.
inline std::string qasm_text(unsigned n, const std::string& body) {
    return "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(n) + "] q;\n" + body;
}

struct Rng {
    std::uint64_t state;
    std::uint64_t next() { return splitmix64_next(state); }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

// Random ops of a few kinds on up to four qubits, the second qubit never the first.
inline std::vector<qasm::Op> random_ops(Rng& rng, std::size_t count) {
    static const qasm::GateKind one[] = {qasm::GateKind::H, qasm::GateKind::X, qasm::GateKind::T};
    std::vector<qasm::Op> ops;
    for (std::size_t i = 0; i < count; ++i) {
        const auto a = static_cast<std::uint32_t>(rng.below(4));
        if (rng.below(3) == 0) {
            auto b = static_cast<std::uint32_t>(rng.below(3));
            if (b >= a) ++b;
            ops.push_back(op(qasm::GateKind::Cx, {a, b}));
        } else {
            ops.push_back(op(one[rng.below(3)], {a}));
        }
    }
    return ops;
}

}  // namespace vop::taste::support
