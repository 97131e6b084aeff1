// The exact arm: state hash, counts read like the statevector method's, expectations,
// amplitudes and the accuracy record.
#include "receipt/receipt.hpp"
#include "run/exact.hpp"
#include "catalog/plan.hpp"
#include "run/run_test_support.hpp"

namespace {

using namespace vop::run;

// Keeps the status beside the result, so a test can look at the error of a run that failed.
struct Ran {
    vop::Status status;
    vop::Json result;
};

// Calls the method with an empty Plan, so the run's own checks are tested without the planner's.
// The input only points at the job, which the caller keeps alive during the call.
Ran run_exact_job(const CircuitJob& job) {
    RunInput input;
    input.job = &job;
    vop::Json result = vop::Json::object();
    auto status = find_circuit_method("exact")->run(input, Plan{}, result);
    return {std::move(status), std::move(result)};
}

TEST(ExactRun, OutcomeTextsMatchTheStatevectorMethod) {
    // The exact state keeps qubit 0 at bit 0 of its index; the outcome text still reads qubit 0
    // into classical bit 0, the rightmost character.
    auto job = run_test::job_of("OPENQASM 3.0; qubit[2] q; bit[2] c; x q[0]; c = measure q;", 8);
    const Ran exact = run_exact_job(job);
    ASSERT_TRUE(exact.status.ok()) << exact.status.error();
    EXPECT_EQ(exact.result["counts"].dump(), R"({"01":8})");
    RunInput input;
    input.job = &job;
    vop::Json sv = vop::Json::object();
    // The same job goes through the other method, so a difference in bit order between the two
    // would show here.
    ASSERT_TRUE(find_circuit_method("statevector")->run(input, Plan{}, sv).ok());
    EXPECT_EQ(sv["counts"], exact.result["counts"]);
}

TEST(ExactRun, NoGatesHashesTheZeroState) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[1] q;", 0);
    const Ran ran = run_exact_job(job);
    ASSERT_TRUE(ran.status.ok());
    EXPECT_EQ(ran.result["accuracy"].dump(), R"({"class":"bit-exact"})");
    vop::ExactState zero;
    zero.n = 1;
    // Amplitudes are integers scaled by 2^30, so 1 << 30 stands for 1.0.
    zero.amplitudes = {{1 << 30, 0}, {0, 0}};
    EXPECT_EQ(ran.result["state_hash"], vop::hex_digest(vop::statevector_digest(zero)));
    // With no shots, amplitudes or observables asked for, only the accuracy record and the state
    // hash remain.
    EXPECT_EQ(ran.result.size(), 2u);
}

TEST(ExactRun, GlobalPhaseOfRz) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[1] q; rz(pi/2) q[0];", 0);
    job.amplitudes = {"0", "1"};
    const Ran ran = run_exact_job(job);
    ASSERT_TRUE(ran.status.ok()) << ran.status.error();
    const auto& phase = ran.result["accuracy"]["global_phase"];
    // 7516192768 is 7 * 2^30, which over 2^33 is 7/8 of a turn, the same as -1/8 turn or -pi/4.
    // That phase is kept apart from the state, so the amplitude of 0 below is exactly 1.
    EXPECT_EQ(phase["turns_over_2_33"], 7516192768u);
    EXPECT_DOUBLE_EQ(phase["radians"].get<double>(), -3.141592653589793 / 4);
    EXPECT_EQ(ran.result["amplitudes"][0]["re"], 1.0);
}

TEST(ExactRun, AmplitudesAndAYExpectation) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[1] q; h q[0]; s q[0];", 0);
    job.amplitudes = {"0", "1"};
    job.observables.push_back({"Y0", 1.0, {{0, 'Y'}}});
    const Ran ran = run_exact_job(job);
    ASSERT_TRUE(ran.status.ok()) << ran.status.error();
    // 759250125 is 2^30 / sqrt(2) rounded to an integer.
    EXPECT_EQ(ran.result["amplitudes"][0]["re"], 759250125.0 / 1073741824.0);
    EXPECT_EQ(ran.result["amplitudes"][1]["im"], 759250125.0 / 1073741824.0);
    const double y = ran.result["expectations"][0]["value"].get<double>();
    EXPECT_NEAR(y, 1.0, 1e-8);
    // The rounded amplitudes do not have a norm of exactly 1, so the expectation is close to 1 but
    // must not be tidied to it.
    EXPECT_NE(y, 1.0);
}

TEST(ExactRun, PlanRefusesWhatTheRunCannotTake) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[1] q; rz(0.1) q[0];", 10);
    RunInput input;
    input.job = &job;
    // The largest possible memory keeps a refusal from being about memory.
    input.memory = ~std::uint64_t{0};
    EXPECT_EQ(find_circuit_method("exact")->plan(input).error(),
              "exact needs dyadic angles: the angle 0.1 is not a dyadic multiple of 2\u03c0 (2\u03c0m/2^k, k \u2264 32) [Q500]");
    // The run refuses the angle by itself, with the plan's message less its opening words.
    EXPECT_EQ(run_exact_job(job).status.error(),
              "the angle 0.1 is not a dyadic multiple of 2\u03c0 (2\u03c0m/2^k, k \u2264 32) [Q500]");
    auto wide = run_test::job_of("OPENQASM 3.0; qubit[27] q; h q[0];", 10);
    RunInput big;
    big.job = &wide;
    big.memory = ~std::uint64_t{0};
    EXPECT_EQ(find_circuit_method("exact")->plan(big).error(), "exact holds at most 26 qubits");
    EXPECT_EQ(run_exact_job(wide).status.error(), "too many qubits: 27");
    // 1e-15 of a turn is far below the finest table step, 2^-32 or about 2.3e-10 of a turn. Such
    // an angle is accepted and reported in the plan's reason, unlike 0.1 above.
    auto small = run_test::job_of("OPENQASM 3.0; qubit[2] q; h q[0]; rz(2*pi*1e-15) q[1];", 10);
    RunInput fine;
    fine.job = &small;
    fine.memory = ~std::uint64_t{0};
    const auto plan = find_circuit_method("exact")->plan(fine);
    ASSERT_TRUE(plan.ok()) << plan.error();
    // Two qubits have 4 amplitudes, counted at 48 bytes each, beside a fixed 128 MiB.
    EXPECT_EQ(plan->memory_bytes, 48u * 4 + 128 * mib);
    // rfind from position 0 matches only at the start, so the text after this prefix is left open.
    EXPECT_EQ(plan->why.rfind("bit-exact state vector of 2 qubits; 1 angle(s) below its table, the largest ", 0), 0u);
}

}  // namespace
