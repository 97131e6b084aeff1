#include "qasm/lint.hpp"

#include <gtest/gtest.h>

#include "qasm/checked_read.hpp"
#include "qasm/controls.hpp"

namespace {

using Json = nlohmann::ordered_json;
using vop::qasm::lint_program;

std::vector<std::string> names(const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

TEST(LintProgram, MissingSemicolonPointsAtTheStoppingToken) {
    const Json answer = lint_program("OPENQASM 3;\nqubit q;\nh q\nx q;\n", {});
    EXPECT_EQ(names(answer), (std::vector<std::string>{"ok", "error", "line", "code", "column", "length"}));
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["code"], "Q004");
    // The parser stops at `x`, the token where the `;` was expected.
    EXPECT_EQ(answer["line"], 4);
    EXPECT_EQ(answer["error"], "line 4: expected `;` [Q004]");
    EXPECT_EQ(answer["column"], 1);
    EXPECT_EQ(answer["length"], 1);

    const Json last = lint_program("OPENQASM 3;\nqubit q;\nh q", {});
    EXPECT_EQ(last["error"], "line 3: expected `;` [Q004]");
    EXPECT_EQ(last["line"], 3);
    EXPECT_EQ(last["column"], 3);
    EXPECT_EQ(last["length"], 1);
}

TEST(LintProgram, CountsOfAProgramThatReads) {
    const Json answer = lint_program("OPENQASM 3;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n", {});
    EXPECT_EQ(answer.dump(), R"({"ok":true,"qubits":2,"gates":2,"bits":2,"measured":2,"dynamic_steps":null})");
}

TEST(LintProgram, GatesUnderControlsCountTheirLowering) {
    const Json answer =
        lint_program("OPENQASM 3;\ninclude \"stdgates.inc\";\nqubit[4] q;\nctrl(3) @ x q[0], q[1], q[2], q[3];\n", {});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    const auto expected = vop::qasm::controlled_gate_count(vop::qasm::GateKind::X, {}, 3);
    EXPECT_EQ(answer["gates"], static_cast<std::uint64_t>(expected));
    EXPECT_EQ(names(answer), (std::vector<std::string>{"ok", "qubits", "gates", "bits", "measured", "dynamic_steps", "operations"}));
    EXPECT_EQ(answer["operations"], 1);
}

TEST(LintProgram, CcxHoldsItsQubitsByItself) {
    const Json answer = lint_program("OPENQASM 3;\ninclude \"stdgates.inc\";\nqubit[3] q;\nccx q[0], q[1], q[2];\n", {});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    EXPECT_EQ(answer["gates"], 1);
    EXPECT_FALSE(answer.contains("operations"));
}

TEST(LintProgram, MidCircuitMeasurementGivesDynamicSteps) {
    const Json answer = lint_program("OPENQASM 3;\nqubit[2] q;\nbit c;\nh q[0];\nc = measure q[0];\nreset q[0];\nh q[0];\n", {});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    EXPECT_EQ(answer["dynamic_steps"], 4) << answer.dump();  // gate, measure, reset, gate
}

TEST(LintProgram, DynamicStepsCountAControlledGateAsItsLowering) {
    const Json answer = lint_program(
        "OPENQASM 3;\ninclude \"stdgates.inc\";\nqubit[5] q;\nbit c;\nc = measure q[0];\n"
        "if (c) { ctrl(3) @ x q[1], q[2], q[3], q[4]; }\n",
        {});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    const auto lowered = static_cast<std::uint64_t>(vop::qasm::controlled_gate_count(vop::qasm::GateKind::X, {}, 3));
    EXPECT_EQ(answer["gates"], lowered);
    EXPECT_EQ(answer["operations"], 1);
    // The measurement, the conditional jump, and the gate as the gates it lowers to.
    EXPECT_EQ(answer["dynamic_steps"], lowered + 2) << answer.dump();
}

TEST(LintProgram, WarningsComeLastAsDiagnostics) {
    const Json answer = lint_program("OPENQASM 3;\ninclude \"other.inc\";\nqubit q;\n", {});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    ASSERT_EQ(names(answer).back(), "diagnostics");
    EXPECT_EQ(answer["diagnostics"][0]["code"], "Q011");
    EXPECT_EQ(answer["diagnostics"][0]["outcome"], "warned");
    EXPECT_EQ(answer["diagnostics"][0]["line"], 2);
}

TEST(WriteDiagnostics, MembersAndOutcomes) {
    const vop::qasm::Diagnostic warned{"an include of another file", vop::qasm::SourcePosition{3, 1, 7}, "Q011"};
    EXPECT_EQ(vop::qasm::write_diagnostics(warned).dump(),
              R"({"code":"Q011","outcome":"warned","message":"an include of another file","line":3,"column":1,"length":7})");
    const vop::qasm::Diagnostic job{"no such job", std::nullopt, "J020"};
    EXPECT_EQ(vop::qasm::write_diagnostics(job).dump(), R"({"code":"J020","outcome":"refused","message":"no such job"})");
}

}  // namespace
