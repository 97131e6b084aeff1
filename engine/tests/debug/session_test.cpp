/*
 * Checks how a JSON request becomes a debug session, and how the step command reads its options.
 * The session tests look at validation of inputs and noise rates, the choice of method and the
 * step and gate lists prepared on opening. The last test goes through the command itself, where
 * malformed report options are tolerated rather than refused.
 */
#include "debug/session.hpp"

#include <gtest/gtest.h>

#include "debug/command.hpp"

namespace vop::debug {
namespace {

Result<DebugSession> open_with(const char* json) { return open_debug_session(Json::parse(json)); }

TEST(DebugSession, InputsAreWholeNumbers) {
    auto negative = open_with(R"({"qasm": "OPENQASM 3.0; input int n; qubit q; h q;", "inputs": {"n": -3}})");
    ASSERT_TRUE(negative.ok()) << negative.error();
    // The value is 2^63, one more than a signed 64-bit integer holds. It is refused for its range,
    // with the same message as a wrong type.
    auto too_big = open_with(R"({"qasm": "OPENQASM 3.0; qubit q;", "inputs": {"n": 9223372036854775808}})");
    EXPECT_EQ(too_big.error(), "inputs: n takes a whole number");
    // 5e0 equals 5, but JSON parsing yields a floating-point number for it, and the check goes by
    // the type, not the value.
    auto exponent = open_with(R"({"qasm": "OPENQASM 3.0; qubit q;", "inputs": {"n": 5e0}})");
    EXPECT_EQ(exponent.error(), "inputs: n takes a whole number");
}

TEST(DebugSession, FrontEndMessagePassesThrough) {
    auto broken = open_with(R"({"qasm": "OPENQASM 3.0; qubit q; h q"})");
    ASSERT_FALSE(broken.ok());
    // The front end's own diagnostic, with its bracketed code, has to reach the caller instead of
    // being replaced by a general message.
    EXPECT_NE(broken.error().find("[Q"), std::string::npos) << broken.error();
}

TEST(DebugSession, NoiseRatesAndTheirAbsence) {
    auto noisy = open_with(R"({"qasm": "OPENQASM 3.0; qubit q; h q;", "noise": {"dephasing": 0.25, "readout": 0.5}})");
    ASSERT_TRUE(noisy.ok()) << noisy.error();
    ASSERT_TRUE(noisy->noise.has_value());
    EXPECT_EQ(noisy->noise->dephasing, 0.25);
    EXPECT_EQ(noisy->noise->readout, 0.5);
    // Noise turns pure states into mixtures, so the automatic choice falls on the density matrix
    // and no Clifford gate list is prepared.
    EXPECT_EQ(noisy->method, DebugMethod::DensityMatrix);
    EXPECT_FALSE(noisy->clifford_ops.has_value());

    // A null noise member counts as no noise at all, so the exact method and its gate list are
    // available again.
    auto quiet = open_with(R"({"qasm": "OPENQASM 3.0; qubit q; h q;", "noise": null})");
    ASSERT_TRUE(quiet.ok());
    EXPECT_FALSE(quiet->noise.has_value());
    EXPECT_TRUE(quiet->clifford_ops.has_value());
    EXPECT_EQ(quiet->method, DebugMethod::Exact);
    EXPECT_EQ(quiet->exact_ops.size(), 1u);

    // A rate is a probability, so 2 is out of range and the session does not open.
    auto refused = open_with(R"({"qasm": "OPENQASM 3.0; qubit q; h q;", "noise": {"readout": 2}})");
    EXPECT_FALSE(refused.ok());
}

TEST(DebugSession, StepsWithoutAStepList) {
    auto session = open_with(R"({"qasm": "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; c = measure q;"})");
    ASSERT_TRUE(session.ok());
    ASSERT_EQ(session->steps.size(), 3u);
    EXPECT_EQ(session->steps[0].kind(), qasm::Step::Kind::Gate);
    EXPECT_EQ(session->steps[2].kind(), qasm::Step::Kind::Measure);
    // The register measurement gives two steps, both marked final because nothing follows them.
    // The operation list below holds the single gate, since measurements are not operations.
    EXPECT_EQ(session->final_flags, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(session->sv_ops.size(), 1u);
}

TEST(DebugSession, ReportOptionsFromTheRequest) {
    // Without a target the command reports position 0, where one amplitude is non-zero. A failed
    // request returns 0 and so cannot match the expected 1.
    const auto top_of = [](const char* probe) {
        Json args = Json::parse(R"({"qasm": "OPENQASM 3.0; qubit[2] q; h q;"})");
        args["probe"] = Json::parse(probe);
        auto report = run_debug_op("step", args);
        EXPECT_TRUE(report.ok()) << (report.ok() ? "" : report.error());
        return report.ok() ? (*report)["state"]["amplitudes"].size() : 0;
    };
    // A top of 0 still lists one amplitude; it does not switch the listing off.
    EXPECT_EQ(top_of(R"({"top": 0})"), 1u);
    EXPECT_EQ(top_of(R"({"top": 70000})"), 1u);  // only one amplitude at the start
    EXPECT_EQ(top_of(R"({"top": -1})"), 1u);
    EXPECT_EQ(top_of(R"("not an object")"), 1u);

    // After both h gates all four amplitudes are non-zero, so the limit now shows: 3 entries for a
    // top of 3, and 4 for one far above the state's size.
    Json args = Json::parse(R"({"qasm": "OPENQASM 3.0; qubit[2] q; h q;", "to": 2, "probe": {"top": 3}})");
    EXPECT_EQ((*run_debug_op("step", args))["state"]["amplitudes"].size(), 3u);
    args["probe"] = Json::parse(R"({"top": 70000})");
    EXPECT_EQ((*run_debug_op("step", args))["state"]["amplitudes"].size(), 4u);
    // Outcomes may be text with commas, spaces and tabs between the digits, or an array that mixes
    // booleans and numbers.
    args["outcomes"] = "1, 0\t1";
    EXPECT_TRUE(run_debug_op("step", args).ok());
    args["outcomes"] = Json::parse("[true, 0]");
    EXPECT_TRUE(run_debug_op("step", args).ok());
    // Text in place of a boolean is not read as true, so the report leaves the length out.
    args["length"] = "yes";
    EXPECT_FALSE((*run_debug_op("step", args)).contains("length"));
}

}  // namespace
}  // namespace vop::debug
