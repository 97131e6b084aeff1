/*
 * Checks that a debug session ties its steps to the right source lines and describes them
 * correctly as JSON. Each test opens a session from OpenQASM text and compares the line list,
 * which has one entry per step and is empty where a step has no line. Lines count from 1 and steps
 * from 0. Opening is enough here; no session is started or run.
 */
#include "debug/lines.hpp"

#include <gtest/gtest.h>


namespace vop::debug {
namespace {

// A failed open is recorded as a test failure and yields an empty session, so the caller goes on
// to a mismatch rather than reading a missing value.
DebugSession open(const std::string& qasm) {
    Json args = Json::object();
    args["qasm"] = qasm;
    auto session = open_debug_session(args);
    EXPECT_TRUE(session.ok()) << (session.ok() ? "" : session.error());
    return session.ok() ? std::move(*session) : DebugSession{};
}

std::vector<StepLine> lines_of(const DebugSession& session) { return session.step_lines; }

TEST(DebugLines, GatesAndMeasurementsTakeTheirLines) {
    const DebugSession s = open("OPENQASM 3.0; qubit[1] q; bit[1] c;\nh q[0];\nmeasure q[0] -> c[0];\n");
    EXPECT_EQ(lines_of(s), (std::vector<StepLine>{2, 3}));
}

TEST(DebugLines, RegisterMeasurementGivesEachStepItsLine) {
    const DebugSession s = open("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q;\nc = measure q;\nreset q[1];\nx q[1];\n");
    // A statement on a whole register expands to one step per qubit, so h q and the measurement
    // give two entries apiece.
    EXPECT_EQ(lines_of(s), (std::vector<StepLine>{4, 4, 5, 5, 6, 7}));
}

TEST(DebugLines, StatementOverLinesTakesTheLineOfItsEnd) {
    const DebugSession s = open("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nc[0] = measure /* here */\n  q[0];\nx q[0];\n");
    EXPECT_EQ(lines_of(s), (std::vector<StepLine>{5, 6}));
    const DebugSession split = open("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nc[0] = measure q\n[0];\nx q[0];\n");
    EXPECT_EQ(lines_of(split), (std::vector<StepLine>{5, 6}));
}

TEST(DebugLines, ExistingIdGatesAndCommentsDoNotConfuseTheCount) {
    const DebugSession s =
        open("OPENQASM 3.0;\nqubit q;\nbit c;\nid q; // measure q -> c;\nc = measure q;\nid q;\nx q;\n");
    EXPECT_EQ(lines_of(s), (std::vector<StepLine>{4, 5, 6, 7}));
}

TEST(DebugLines, LoopGivesEveryPassTheLine) {
    const DebugSession s = open("OPENQASM 3.0;\nqubit q;\nbit c;\nfor int i in [0:1] {\n  c = measure q;\n  x q;\n}\n");
    EXPECT_EQ(lines_of(s), (std::vector<StepLine>{5, 6, 5, 6}));
}

TEST(DebugLines, AStatementWithoutMarkerLeavesAllMeasurementLinesAbsent) {
    // Without an explicit measurement the program measures every qubit at the end, on no line.
    const DebugSession s = open("OPENQASM 3.0;\nqubit q;\nh q;\n");
    EXPECT_EQ(lines_of(s), (std::vector<StepLine>{3, std::nullopt}));
}

TEST(DebugLines, StepEntries) {
    const DebugSession s = open("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nrz(pi/2) q[1];\nc[1] = measure q[0];\n"
                                "if (c[1] == 1) x q[1];\nreset q[0];\n");
    // The if becomes a jump step placed before its x, so five steps come from four statements, and
    // the reset is step 4.
    ASSERT_EQ(s.steps.size(), 5u);
    EXPECT_EQ(debug_step_text(s, 0).dump(),
              R"({"step":0,"kind":"gate","op":0,"line":4,"label":"rz(π/2) q1","qubits":[1]})");
    EXPECT_EQ(debug_step_text(s, 1).dump(),
              R"({"step":1,"kind":"measure","line":5,"label":"measure q0 into bit 1","qubits":[0],"bit":1,"final":false})");
    // A jump is control flow without a statement of its own, so it carries a null line and neither
    // label nor qubits.
    EXPECT_EQ(debug_step_text(s, 2).dump(), R"({"step":2,"kind":"jump","line":null})");
    EXPECT_EQ(debug_step_text(s, 4).dump(), R"({"step":4,"kind":"reset","line":7,"label":"reset q0","qubits":[0]})");
}

}  // namespace
}  // namespace vop::debug
