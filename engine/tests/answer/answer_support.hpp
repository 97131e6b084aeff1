// Helpers of the answer tests: one line's expression, diagnostics in short form, the example
// answer of the rules text, a test key.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "answer/eval.hpp"

namespace answer_test {

using vop::answer::Json;

inline vop::answer::ExprResult expr_of(const std::string& text) {
    vop::answer::LineCursor cursor = vop::answer::line_cursor(text);
    return vop::answer::read_expr(cursor, 0);
}

// "J104 3:5 message" for each diagnostic, in order.
inline std::vector<std::string> diagnostic_lines(const std::vector<vop::answer::AnswerDiagnostic>& diagnostics) {
    std::vector<std::string> out;
    for (const auto& d : diagnostics) {
        out.push_back(d.code + " " + std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.message);
    }
    return out;
}

inline std::string bell_program() {
    return "```qasm bell\nOPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n```\n";
}

inline vop::SigningKey test_key() {
    std::array<std::uint8_t, 32> seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return vop::signing_key_from_seed(seed);
}

inline vop::answer::AnswerHost keyed_host() {
    return vop::answer::AnswerHost{std::uint64_t{1} << 32, test_key(), {}, {}};
}

}  // namespace answer_test
