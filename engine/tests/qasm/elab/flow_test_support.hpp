// Shared helpers of the control-flow tests: a program's steps written as short text.
#pragma once

#include <string>
#include <string_view>

#include "qasm/elab/gate_test_support.hpp"

namespace vop::qasm::flow_test {

// "M0>1" a measurement of qubit 0 into bit 1, "R0" a reset, the gate as `op_text` gives it,
// "J[0,1]==2>7" a jump to step 7 taken when bits 0 and 1 read 2 ("!=" when negated), "G>7" a goto.
inline std::string step_text(const Program& program, const Step& step) {
    switch (step.kind()) {
    case Step::Kind::Gate: return gate_test::op_text(program.ops[std::get<Step::Gate>(step.payload).op]);
    case Step::Kind::Measure: {
        const auto& m = std::get<Step::Measure>(step.payload);
        return "M" + std::to_string(m.qubit) + ">" + std::to_string(m.bit);
    }
    case Step::Kind::Reset: return "R" + std::to_string(std::get<Step::Reset>(step.payload).qubit);
    case Step::Kind::JumpIf: {
        const auto& j = std::get<Step::JumpIf>(step.payload);
        std::string text = "J[";
        for (std::size_t i = 0; i < j.bits.size(); ++i) text += (i ? "," : "") + std::to_string(j.bits[i]);
        return text + "]" + (j.negate ? "!=" : "==") + std::to_string(j.value) + ">" + std::to_string(j.target);
    }
    case Step::Kind::Goto: return "G>" + std::to_string(std::get<Step::Goto>(step.payload).target);
    }
    return "?";
}

// The steps of a program that reads ("static: …" and its gates when it has none), or
// "[code] message" of its refusal.
inline std::string steps(std::string_view text) {
    auto program = gate_test::read(text);
    if (!program) return "[" + std::string(program.diagnostic().code) + "] " + program.diagnostic().message;
    if (!program->steps) return "static: " + gate_test::ops_text(*program);
    std::string joined;
    for (const Step& step : *program->steps) joined += (joined.empty() ? "" : " ") + step_text(*program, step);
    return joined;
}

struct Case {
    const char* program;
    const char* expected;  // `steps` of the program
};

inline void expect_steps(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(steps(c.program), c.expected) << c.program;
}

}  // namespace vop::qasm::flow_test
