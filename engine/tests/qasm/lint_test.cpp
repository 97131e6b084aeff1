/*
 * Runs QASM programs given as text through lint_program and checks the JSON answer, down to the
 * order of its members. A program that does not parse must give an error with its line, column and
 * length; one that reads must give its counts, with `operations` and `diagnostics` added when they
 * apply. Expected counts for controlled gates come from controlled_gate_count, so the answer is
 * held against the library's own lowering. The last test calls write_diagnostics directly. The
 * tests share no state.
 */
#include "qasm/lint.hpp"

#include <gtest/gtest.h>

#include "qasm/checked_read.hpp"
#include "qasm/controls.hpp"

namespace {

using Json = nlohmann::ordered_json;
using vop::qasm::lint_program;

// Keys come back in insertion order because Json is ordered_json; plain nlohmann::json would sort
// them, and the comparisons below could not check the order.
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

// Line feeds, carriage returns alone and the two as a pair end lines alike: the program after
// a line comment is read, and every error is reported on the line an editor shows.
TEST(LintProgram, EveryKindOfLineEndEndsALine) {
    const struct {
        const char* text;  // "|" for each line end
        int line;
        int column;
        const char* code;
    } errors[] = {
        {"OPENQASM 3;|// note|qubit q;|h q|x q;|", 5, 1, "Q004"},
        {"OPENQASM 3;|qubit q;|/* a|b */ h q;|#pragma x|y ? q;|", 6, 3, "Q001"},
        {"OPENQASM 3;|qubit q;|@a b|h q;||h r;|", 6, 3, nullptr},
    };
    for (const std::string end : {"\n", "\r", "\r\n"}) {
        const auto with = [&end](std::string text) {
            // The search resumes after the inserted text, so a pair is stepped over whole: `a|b`
            // becomes five bytes shorter by none but one longer, and the next search starts at
            // `b`.
            for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + end.size())) {
                text.replace(at, 1, end);
            }
            return text;
        };
        for (const auto& c : errors) {
            const Json answer = lint_program(with(c.text), {});
            // Stops the test on a wrong answer, since reading a missing key of a const
            // nlohmann::json is undefined.
            ASSERT_EQ(answer["ok"], false) << c.text;
            EXPECT_EQ(answer["line"], c.line) << c.text << answer.dump();
            EXPECT_EQ(answer["column"], c.column) << c.text << answer.dump();
            if (c.code != nullptr) { EXPECT_EQ(answer["code"], c.code) << answer.dump(); }
            EXPECT_TRUE(answer["error"].get<std::string>().starts_with("line " + std::to_string(c.line) + ": "));
        }
        // If a lone carriage return did not end the line comment, the gate and the measurement
        // after it would be swallowed and their counts would be 0.
        const Json read = lint_program(
            with("OPENQASM 3.0;|include \"stdgates.inc\";|qubit[1] q;|bit[1] c;|// note|x q[0];|c[0] = measure q[0];|"),
            {});
        EXPECT_EQ(read.dump(), R"({"ok":true,"qubits":1,"gates":1,"bits":1,"measured":1,"dynamic_steps":null})");
    }
}

TEST(LintProgram, CountsOfAProgramThatReads) {
    const Json answer = lint_program("OPENQASM 3;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n", {});
    // Comparing the whole text also proves that `operations` is absent. `c = measure q` counts
    // both qubits, and measuring only at the end leaves `dynamic_steps` null.
    EXPECT_EQ(answer.dump(), R"({"ok":true,"qubits":2,"gates":2,"bits":2,"measured":2,"dynamic_steps":null})");
}

TEST(LintProgram, GatesUnderControlsCountTheirLowering) {
    const Json answer =
        lint_program("OPENQASM 3;\ninclude \"stdgates.inc\";\nqubit[4] q;\nctrl(3) @ x q[0], q[1], q[2], q[3];\n", {});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    const auto expected = vop::qasm::controlled_gate_count(vop::qasm::GateKind::X, {}, 3);
    EXPECT_EQ(answer["gates"], static_cast<std::uint64_t>(expected));
    // `operations` appears here because the one gate written is counted in `gates` as the several
    // it lowers to.
    EXPECT_EQ(names(answer), (std::vector<std::string>{"ok", "qubits", "gates", "bits", "measured", "dynamic_steps", "operations"}));
    EXPECT_EQ(answer["operations"], 1);
}

TEST(LintProgram, CcxHoldsItsQubitsByItself) {
    const Json answer = lint_program("OPENQASM 3;\ninclude \"stdgates.inc\";\nqubit[3] q;\nccx q[0], q[1], q[2];\n", {});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    // Unlike `ctrl(2) @ x` written out, ccx is counted as a single gate, so there is no second
    // count to report.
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
    // The gates inside the `if` are counted in full, whether or not the condition would hold at
    // run time.
    const auto lowered = static_cast<std::uint64_t>(vop::qasm::controlled_gate_count(vop::qasm::GateKind::X, {}, 3));
    EXPECT_EQ(answer["gates"], lowered);
    EXPECT_EQ(answer["operations"], 1);
    // The measurement, the conditional jump, and the gate as the gates it lowers to.
    EXPECT_EQ(answer["dynamic_steps"], lowered + 2) << answer.dump();
}

TEST(LintProgram, WarningsComeLastAsDiagnostics) {
    // An include of another file does not stop the reading: `ok` stays true and the warning
    // carries the line of the include.
    const Json answer = lint_program("OPENQASM 3;\ninclude \"other.inc\";\nqubit q;\n", {});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    ASSERT_EQ(names(answer).back(), "diagnostics");
    EXPECT_EQ(answer["diagnostics"][0]["code"], "Q011");
    EXPECT_EQ(answer["diagnostics"][0]["outcome"], "warned");
    EXPECT_EQ(answer["diagnostics"][0]["line"], 2);
}

TEST(WriteDiagnostics, MembersAndOutcomes) {
    // The outcome is not passed in; write_diagnostics works it out, giving `warned` here and
    // `refused` for the job below.
    const vop::qasm::Diagnostic warned{"an include of another file", vop::qasm::SourcePosition{3, 1, 7}, "Q011"};
    EXPECT_EQ(vop::qasm::write_diagnostics(warned).dump(),
              R"({"code":"Q011","outcome":"warned","message":"an include of another file","line":3,"column":1,"length":7})");
    // Without a position the line, column and length are left out altogether, not written as null.
    const vop::qasm::Diagnostic job{"no such job", std::nullopt, "J020"};
    EXPECT_EQ(vop::qasm::write_diagnostics(job).dump(), R"({"code":"J020","outcome":"refused","message":"no such job"})");
}

}  // namespace
