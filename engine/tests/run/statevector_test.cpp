// The statevector arm: counts, expectations, amplitudes, fusion and gates held whole.
#include "run/statevector.hpp"
#include "run/run_test_support.hpp"
#include "sim/statevector/state.hpp"

namespace {

using namespace vop::run;

// Runs small jobs through the registered statevector method and compares the counts, expectation
// values and amplitudes it writes into a result. The helper passes the job, and optionally the
// original request, as bare pointers, so both must live until the call returns. Some tests edit
// the elaborated program before the run to reach states that a plain text does not give, such as a
// program without classical bits or a gate with repeated qubits.
vop::Status run_sv(const CircuitJob& job, vop::Json& result, const vop::Json* request = nullptr) {
    RunInput input;
    input.job = &job;
    input.request = request;
    return find_circuit_method("statevector")->run(input, Plan{}, result);
}

TEST(StatevectorRun, BellPairAnswers) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;", 1000);
    job.observables.push_back({"Z0 Z1", 1.0, {{0, 'Z'}, {1, 'Z'}}});
    job.observables.push_back({"X0", 2.0, {{0, 'X'}}});
    job.amplitudes = {"00", "11", "01"};
    vop::Json result = vop::Json::parse(R"({"method": "statevector"})");
    ASSERT_TRUE(run_sv(job, result).ok());
    // No fusion option is given, so 3 is the default. The method member that was there before the
    // run keeps its first place.
    EXPECT_EQ(result["accuracy"].dump(), R"({"class":"exact","fusion":3})");
    EXPECT_EQ(result.begin().key(), "method");
    const auto& counts = result["counts"];
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts["00"].get<int>() + counts["11"].get<int>(), 1000);
    EXPECT_EQ(result["distinct_outcomes"], 2);
    EXPECT_NEAR(result["expectations"][0]["value"].get<double>(), 1.0, 1e-12);
    EXPECT_EQ(result["expectations"][1]["coeff"], 2.0);
    EXPECT_EQ(result["expectations"][1]["value"], 0.0);
    EXPECT_EQ(result["expectations"][0]["observable"], "Z0 Z1");
    EXPECT_NEAR(result["amplitudes"][1]["re"].get<double>(), 0.7071067811865476, 1e-15);
    EXPECT_EQ(result["amplitudes"][2]["re"], 0.0);
}

TEST(StatevectorRun, OutcomeTextsReadQubitZeroRightmost) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[2] q; bit[2] c; x q[0]; c = measure q;", 5);
    vop::Json result = vop::Json::object();
    ASSERT_TRUE(run_sv(job, result).ok());
    EXPECT_EQ(result["counts"].dump(), R"({"01":5})");
}

TEST(StatevectorRun, NoBitsCountsTheEmptyOutcomeAndNothingElseIsWritten) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[1] q; h q[0];", 7);
    // Cleared by hand so that no measured bit is left. All seven shots then fall on the empty
    // text, which still counts as one distinct outcome.
    job.program.measurements.clear();
    job.program.num_bits = 0;
    vop::Json result = vop::Json::object();
    ASSERT_TRUE(run_sv(job, result).ok());
    EXPECT_EQ(result.dump(), R"({"accuracy":{"class":"exact","fusion":3},"counts":{"":7},"distinct_outcomes":1,"omitted_shots":0})");
}

TEST(StatevectorRun, FusionSetting) {
    CircuitJob job;
    struct Case {
        const char* options;
        // Whole numbers from 0 up are held to the range 1 to 5, so 0 becomes 1 and 9 becomes 5. A
        // negative number, a fraction or a string is not taken as a setting and gives the default
        // 3.
        std::uint32_t fusion;
    } cases[] = {{R"({"fusion": 0})", 1}, {R"({"fusion": 2})", 2}, {R"({"fusion": 9})", 5},
                 {R"({"fusion": -1})", 3}, {R"({"fusion": 2.5})", 3}, {R"({"fusion": "3"})", 3}};
    for (const Case& c : cases) {
        job.options = vop::Json::parse(c.options);
        EXPECT_EQ(fusion_setting(job), c.fusion) << c.options;
    }
}

TEST(StatevectorRun, NegativeZeroValueIsZero) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[1] q; h q[0];", 0);
    job.observables.push_back({"Y0", 1.0, {{0, 'Y'}}});
    vop::Json result = vop::Json::object();
    ASSERT_TRUE(run_sv(job, result).ok());
    const double value = result["expectations"][0]["value"].get<double>();
    EXPECT_EQ(value, 0.0);
    // The comparison with 0.0 also accepts -0.0, so the sign needs its own check.
    EXPECT_FALSE(std::signbit(value));
}

TEST(StatevectorRun, HeldWholeStepsAreCheckedFirst) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[4] q; bit[4] c; x q[0]; x q[1]; x q[2]; c = measure q;", 4);
    // x on qubit 3 under three controls, held whole as the elaborator's switch holds it.
    job.program.ops.push_back(vop::qasm::Op{vop::qasm::GateKind::X, {0, 1, 2, 3}, {}});
    ASSERT_TRUE(holds_gate_whole(job.program));
    const auto fabric = vop::Json::parse(R"({"fabric": "cpu"})");
    vop::Json result = vop::Json::object();
    ASSERT_TRUE(run_sv(job, result, &fabric).ok());
    EXPECT_FALSE(result.contains("fabric"));
    EXPECT_EQ(result["counts"].dump(), R"({"1111":4})");

    // A cx whose control and target are the same qubit goes in at index 2, the number the error
    // names. The result must stay empty, so the operations are checked before anything is written.
    job.program.ops.insert(job.program.ops.begin() + 2, vop::qasm::Op{vop::qasm::GateKind::Cx, {1, 1}, {}});
    vop::Json untouched = vop::Json::object();
    EXPECT_EQ(run_sv(job, untouched).error(), "BadGate(2)");
    EXPECT_TRUE(untouched.empty());
}

}  // namespace
