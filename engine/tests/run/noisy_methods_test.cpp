/*
 * Runs noisy and Pauli-expansion jobs against values worked out by hand, and checks the sentences
 * given when memory cannot be had. Most tests build a JSON request with worker_job, pass it to the
 * planner with a byte budget and read the plan and result. Two tests call the density matrix arm
 * directly: one needs a channel registered by hand, the other a job without noise. The memory
 * tests run in a child process, because the address space cap they set holds for the whole
 * process.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "planner/planner.hpp"
#include "registry/registry.hpp"
#include "run/arms.hpp"
#include "run/run_test_support.hpp"
#include "test_support.hpp"

namespace vop::run {
namespace {

using Json = nlohmann::ordered_json;

// extra holds the other members as JSON text without outer braces. It must not be empty, as the
// comma before it would then make the parse throw. Dumping the program as a JSON string escapes
// the quotes and line ends it may contain.
Json worker_job(const std::string& qasm, const std::string& extra) {
    return Json::parse(R"({"qasm": )" + Json(qasm).dump() + ", " + extra + "}");
}

TEST(DensityMatrixMethod, NoisyBellPairIsPlannedAndRunExactly) {
    const std::string bell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
    // No method is named, so the plan checked below is the planner's own choice for a small noisy
    // job.
    auto run = planner::run_planned_job(
        worker_job(bell, R"("shots": 1000, "observables": ["Z0 Z1"], "noise": {"depolarizing_2q": 0.02})"), 1u << 30);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->plan.method, "density_matrix");
    EXPECT_EQ(run->plan.why, "density matrix of 2 qubits under the noise model, each gate and its noise one superoperator pass");
    EXPECT_EQ(run->result["accuracy"],
              Json::parse(R"({"class": "exact", "note": "the noisy state itself, under the model; counts are seeded samples of its distribution"})"));
    std::uint64_t shots = 0;
    for (const auto& [text, count] : run->result["counts"].items()) shots += count.get<std::uint64_t>();
    EXPECT_EQ(shots, 1000u);
    ASSERT_EQ(run->result["expectations"].size(), 1u);
    // After cx, the two-qubit channel keeps ZZ for the 12 of its 16 Paulis that commute with it.
    EXPECT_NEAR(run->result["expectations"][0]["value"].get<double>(), 1 - 0.02 * 8.0 / 15.0 * 2, 1e-12);
    auto again = planner::run_planned_job(
        worker_job(bell, R"("shots": 1000, "observables": ["Z0 Z1"], "noise": {"depolarizing_2q": 0.02})"), 1u << 30);
    ASSERT_TRUE(again);
    // The samples are seeded, so the same request has to give the same counts, not just similar
    // ones.
    EXPECT_EQ(again->result["counts"], run->result["counts"]);
}

TEST(DensityMatrixMethod, ReadoutAloneFlipsTheCounts) {
    auto run = planner::run_planned_job(worker_job("OPENQASM 3.0; qubit q; bit c; x q; c = measure q;",
                                                   R"("shots": 10000, "noise": {"readout": 0.1}, "method": "density_matrix")"),
                                        1u << 30);
    ASSERT_TRUE(run) << run.error();
    // A key that was not sampled is absent from the counts, so it is read with 0 as the fallback.
    const std::uint64_t zeros = run->result["counts"].value("0", std::uint64_t{0});
    // x leaves the qubit in 1, so each 0 is a readout flip: 10000 * 0.1 = 1000 expected. The
    // standard deviation is sqrt(10000 * 0.1 * 0.9) = 30, so the margin of 150 is five of them.
    EXPECT_NEAR(static_cast<double>(zeros), 1000.0, 150.0);
    EXPECT_FALSE(run->result.contains("expectations"));
}

// A registered channel that flips its qubits, of arity 1 or 2.
class Flip final : public noise::NoiseChannel {
public:
    explicit Flip(std::uint32_t arity) : arity_(arity) {}
    // The name follows the arity, so the two variants are different components to a registry.
    std::string name() const override { return arity_ == 1 ? "flip" : "flip2"; }
    std::string version() const override { return "1"; }
    std::string title() const override { return "flip"; }
    noise::Json descriptor() const override { return noise::Json::object(); }
    std::vector<noise::ChannelParameter> parameters() const override { return {{"p", "unused", 0.0, 1.0}}; }
    std::uint32_t arity() const override { return arity_; }
    bool on_readout() const override { return false; }
    // One unitary operator, so the flip is certain and the expected values need no averaging.
    // Arity 1 gives X; arity 2 gives X on both qubits, a 4 by 4 matrix stored flat, with ones on
    // its antidiagonal at 3, 6, 9 and 12. The parameters are ignored.
    std::vector<noise::KrausOperator> kraus(const std::vector<double>&) const override {
        if (arity_ == 1) return {{0, 1, 1, 0}};
        noise::KrausOperator xx(16, 0.0);
        xx[3] = xx[6] = xx[9] = xx[12] = 1.0;
        return {xx};
    }
    // An empty optional, not an empty list of terms: the channel offers no Pauli form, so kraus is
    // its only description.
    std::optional<std::vector<noise::PauliTerm>> pauli_form(const std::vector<double>&) const override { return {}; }
    noise::ChannelModel modelled_by(std::string_view) const override { return {true, "exactly"}; }

private:
    std::uint32_t arity_;
};

// Runs the same two-gate circuit under a Flip of the given arity and returns the values of Z0 and
// of Z1 weighted by 0.5. It goes straight to the arm, so it fills in the registry, noise model and
// channel uses itself.
std::vector<double> z_values(std::uint32_t arity) {
    registry::Registry r = registry::build_registry();
    // The registry is handed a bare pointer to this local, so it has to live until the run below
    // is over.
    Flip flip(arity);
    EXPECT_TRUE(register_component(r, {registry::ComponentKind::Channel, nullptr, &flip},
                                   registry::ComponentOrigin::Registered));
    CircuitJob job = run_test::job_of("OPENQASM 3.0; qubit[2] q; x q[0]; cx q[0], q[1];");
    // The model holds no built-in noise, but it has to be there: without one the arm refuses the
    // job. The flips come from noise_channel_uses alone.
    job.noise = noise::NoiseModel{};
    job.noise->given = true;
    RunInput input;
    input.registry = &r;
    // The channel just registered is the last one, hence size() - 1. 0.5 lies within the declared
    // range of p, and since kraus ignores it, it does not change the result.
    input.noise_channel_uses = {{r.channels.size() - 1, {0.5}}};
    // The second observable carries a coefficient of 0.5, which scales its value: Z1 at -1 is
    // reported as -0.5.
    job.observables = {{"Z0", 1.0, {{0, 'Z'}}}, {"Z1", 0.5, {{1, 'Z'}}}};
    Json result = Json::object();
    const Status done = run_density_matrix(input, job, Plan{}, result);
    EXPECT_TRUE(done) << done.error();
    std::vector<double> values;
    for (const Json& e : result["expectations"]) values.push_back(e["value"].get<double>());
    return values;
}

TEST(DensityMatrixMethod, RegisteredChannelsFollowGatesOfTheirArity) {
    // Arity 1 flips each qubit of every gate after it: x then its flip leave 00, cx leaves 00
    // and its flips make 11.
    EXPECT_EQ(z_values(1), (std::vector<double>{-1.0, -0.5}));
    // Arity 2 acts only after cx: 11 becomes 00.
    EXPECT_EQ(z_values(2), (std::vector<double>{1.0, 0.5}));
}

// The arm makes this check itself and does not leave it to the planner, which is not involved
// here.
TEST(DensityMatrixMethod, WithoutNoiseItRefuses) {
    CircuitJob job = run_test::job_of("OPENQASM 3.0; qubit q; h q;");
    Json result = Json::object();
    EXPECT_EQ(run_density_matrix(RunInput{}, job, Plan{}, result).error(), "no noise model");
}

}  // namespace
}  // namespace vop::run

namespace vop::run {
namespace {

TEST(TrajectoriesMethod, TrajectoryCountsShotsAndTheirRecord) {
    const std::string bell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
    // Fixes the method and the noise, so that the calls below differ only in extra. After a failed
    // run it gives a null Json, and the failure is already recorded with its error.
    const auto run = [&](const std::string& extra) {
        auto r = planner::run_planned_job(
            worker_job(bell, R"("method": "trajectories", "noise": {"depolarizing_1q": 0.01}, )" + extra), 1u << 30);
        EXPECT_TRUE(r) << r.error();
        return r ? r->result : Json();
    };
    const Json forty = run(R"("shots": 100, "options": {"trajectories": 40})");
    // The trajectories option overrides the shots asked for: 40 trajectories give 40 shots, not
    // 100, and the counts add up to the same 40.
    EXPECT_EQ(forty["shots"], 40);
    std::uint64_t sum = 0;
    for (const auto& [text, count] : forty["counts"].items()) sum += count.get<std::uint64_t>();
    EXPECT_EQ(sum, 40u);
    // Both ends of the method's range run, and the number in the record is the one asked for,
    // although just 10 shots were requested.
    EXPECT_EQ(run(R"("shots": 10, "options": {"trajectories": 1})")["accuracy"]["trajectories"], 1);
    EXPECT_EQ(run(R"("shots": 10, "options": {"trajectories": 1000000})")["accuracy"]["trajectories"], 1000000);
    // Past the method's range, never run at its end: 0 by the option's range, more than a
    // million (which the noisy stabilizer's frames take) by the method's own.
    for (const auto& [given, error] : {std::pair<std::string, std::string>{"0", "options.trajectories is a whole number from 1 to 10000000, not 0 [J003]"},
                                       {"5000000", "options.trajectories: trajectories runs at most 1000000 trajectories, not 5000000 [J003]"}}) {
        auto past = planner::run_planned_job(
            worker_job(bell, R"("method": "trajectories", "noise": {"depolarizing_1q": 0.01}, "shots": 10, )"
                             R"("options": {"trajectories": )" + given + "}"),
            1u << 30);
        ASSERT_FALSE(past) << given;
        EXPECT_EQ(past.error(), error);
    }
    // With no shots there is nothing to sample, so counts and shots are left out instead of being
    // reported as empty or 0. The means then come from the default 1000 trajectories, with a
    // standard error.
    const Json means = run(R"("shots": 0, "observables": ["Z0 Z1"])");
    EXPECT_FALSE(means.contains("counts"));
    EXPECT_FALSE(means.contains("shots"));
    std::vector<std::string> keys;
    for (const auto& [key, value] : means["accuracy"].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"class", "trajectories", "histories", "gate_applications", "note"}));
    EXPECT_EQ(means["accuracy"]["trajectories"], 1000);
    EXPECT_TRUE(means["expectations"][0].contains("stderr"));
    Json again = run(R"("shots": 100, "options": {"trajectories": 40})");
    // The elapsed time differs from run to run. Once it is removed, two runs of the same request
    // have to agree in every other member.
    again.erase("elapsed_ms");
    Json first = forty;
    first.erase("elapsed_ms");
    EXPECT_EQ(again, first);
}

// Planned with room to spare, run where the process may hold only 1 GiB more: the 28 qubits'
// state (4 GiB) cannot be had, and the job answers the state vector's own sentence.
void trajectories_under_a_cap() {
    // The cap stays on the process once set, so this function belongs in the child that
    // EXPECT_EXIT starts. The budget of 1 TiB given to the planner lets the plan pass, so the
    // failure comes from the allocation: 2^28 amplitudes of 16 bytes are 4294967296.
    vop_test::cap_address_space(std::uint64_t{1} << 30);
    auto r = planner::run_planned_job(
        worker_job("OPENQASM 3.0; qubit[28] q; bit[28] c; h q[0]; c = measure q;",
                   R"("method": "trajectories", "shots": 10, "noise": {"dephasing": 0.1})"),
        std::uint64_t{1} << 40);
    vop_test::exit_with_failure_text(r);
}

// The density matrix of 16 qubits (64 GiB) planned with room to spare, run where the process may
// hold only 1 GiB more: the sentence names its memory, as the state vector's does.
void density_under_a_cap() {
    // The matrix has 4^16 = 2^32 entries of 16 bytes, which makes the 68719476736 bytes named in
    // the sentence.
    vop_test::cap_address_space(std::uint64_t{1} << 30);
    auto r = planner::run_planned_job(
        worker_job("OPENQASM 3.0; qubit[16] q; bit[16] c; h q[0]; c = measure q;",
                   R"("method": "density_matrix", "shots": 10, "noise": {"dephasing": 0.1})"),
        std::uint64_t{1} << 40);
    vop_test::exit_with_failure_text(r);
}

TEST(DensityMatrixMethod, OutOfMemoryIsInWords) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory cannot live under the memory cap this test sets";
#endif
    // The pattern is anchored at both ends, so the child's error output must be this one sentence
    // and nothing more, and its exit code 0.
    EXPECT_EXIT(density_under_a_cap(), ::testing::ExitedWithCode(0),
                "^a density matrix of 16 qubits needs 68719476736 bytes of memory, which could not be allocated; run "
                "fewer qubits or another method\n$");
}

// A method that allocates without words of its own (the bit-exact state of 24 qubits, 512 MiB,
// where 256 MiB more may be had) answers in the dispatcher's: its plan's memory and what to change.
void exact_under_a_cap() {
    // The cap is below the 512 MiB state but leaves room for the planner's own work before the
    // run.
    vop_test::cap_address_space(std::uint64_t{256} << 20);
    auto r = planner::run_planned_job(
        worker_job("OPENQASM 3.0; qubit[24] q; bit[24] c; h q[0]; c = measure q;", R"("method": "exact", "shots": 10)"),
        std::uint64_t{1} << 40);
    vop_test::exit_with_failure_text(r);
}

TEST(ExactMethod, OutOfMemoryIsInWords) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory cannot live under the memory cap this test sets";
#endif
    // The number is the plan's whole estimate, 939524096 bytes or 896 MiB, which is more than the
    // 512 MiB state alone.
    EXPECT_EXIT(exact_under_a_cap(), ::testing::ExitedWithCode(0),
                "^the exact run, planned to hold 939524096 bytes of memory, needed memory that could not be "
                "allocated; give the job more memory, run fewer qubits or another method\n$");
}

TEST(TrajectoriesMethod, OutOfMemoryIsTheStateVectorsSentence) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory cannot live under the memory cap this test sets";
#endif
    // The trajectories arm holds an ordinary state, so the sentence speaks of a state of 28 qubits
    // and does not mention trajectories.
    EXPECT_EXIT(trajectories_under_a_cap(), ::testing::ExitedWithCode(0),
                "^a state of 28 qubits needs 4294967296 bytes of memory, which could not be allocated; run fewer "
                "qubits or another method\n$");
}

}  // namespace
}  // namespace vop::run

namespace vop::run {
namespace {

TEST(PauliMethod, LadderRungsAccuracyAndAuto) {
    const std::string program = "OPENQASM 3.0; qubit[2] q; rx(0.3) q[0]; cx q[0], q[1]; ry(0.2) q[1];";
    auto fine = planner::run_planned_job(
        worker_job(program, R"("method": "pauli", "observables": ["Z0", "Z0 Z1"], "options": {"threshold": 0.005})"), 1u << 30);
    ASSERT_TRUE(fine) << fine.error();
    EXPECT_EQ(fine->result["accuracy"], Json::parse(R"({"class": "bounded", "threshold": 0.005, "max_weight": null})"));
    for (const Json& entry : fine->result["expectations"]) {
        // The job is answered at three thresholds, each ten times finer than the one before: 0.5,
        // 0.05, 0.005. The last rung is the threshold asked for, and its value is the one
        // reported.
        ASSERT_EQ(entry["ladder"].size(), 3u);
        EXPECT_EQ(entry["ladder"][0]["threshold"], 0.5);
        EXPECT_EQ(entry["ladder"][1]["threshold"], 0.05);
        EXPECT_EQ(entry["ladder"][2]["threshold"], 0.005);
        EXPECT_EQ(entry["value"], entry["ladder"][2]["value"]);
    }
    // Z0 commutes with the cx it controls, and the ry acts on the other qubit, so only the rx
    // counts: cos(0.3) = 0.955336.
    EXPECT_NEAR(fine->result["expectations"][0]["value"].get<double>(), std::cos(0.3), 1e-15);
    auto coarse = planner::run_planned_job(
        worker_job(program, R"("method": "pauli", "observables": ["Z0"], "options": {"threshold": 0.5})"), 1u << 30);
    ASSERT_TRUE(coarse);
    // At 0.5 there is no coarser rung to compare with, so the ladder is left out instead of being
    // given with a single entry.
    EXPECT_FALSE(coarse->result["expectations"][0].contains("ladder"));
    // A threshold of 0 has no coarser multiples and stands alone, even when a ladder is asked for.
    // Without the ladder the given threshold is returned by itself; with it, 1e-5 gives four.
    EXPECT_EQ(ladder_thresholds(0.0, true), (std::vector<double>{0.0}));
    EXPECT_EQ(ladder_thresholds(1e-5, false), (std::vector<double>{1e-5}));
    EXPECT_EQ(ladder_thresholds(1e-5, true).size(), 4u);

    // The angle 0.3 is not a Clifford one, which rules out the stabilizer method, and a state of
    // 30 qubits at 16 bytes an amplitude would take 16 GiB against a budget of 1 GiB.
    std::string wide = "OPENQASM 3.0; qubit[30] q; rx(0.3) q; cx q[0], q[1];";
    auto chosen = planner::run_planned_job(worker_job(wide, R"("observables": ["Z1"])"), 1u << 30);
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_EQ(chosen->plan.method, "pauli");
    // rfind with position 0 can match just at the start, so this compares a prefix. The reason
    // that follows the colon is left open.
    EXPECT_EQ(chosen->plan.why.rfind("sparse Pauli dynamics over 30 qubits, with a bound on what truncation drops; not stabilizer: ", 0), 0u);
    // Taken back through the cx, Z1 becomes Z0 Z1, and each of the two qubits was turned by 0.3:
    // cos(0.3)^2 = 0.912668. The bound of 0 says that no term was dropped on the way.
    EXPECT_NEAR(chosen->result["expectations"][0]["value"].get<double>(), std::cos(0.3) * std::cos(0.3), 1e-12);
    EXPECT_EQ(chosen->result["expectations"][0]["bound"], 0.0);
}

TEST(PauliMethod, CliffordCircuitsGiveExactSigns) {
    auto run = planner::run_planned_job(
        worker_job("OPENQASM 3.0; qubit[3] q; h q[0]; cx q[0], q[1]; s q[2]; x q[2];",
                   R"("method": "pauli", "observables": ["X0 X1", "Z0 Z1", "Z2", "Z0"])"),
        1u << 30);
    ASSERT_TRUE(run) << run.error();
    // Z2 changes sign at the x and is left alone by the s, which gives -1. Z0 becomes X0 at the h,
    // and its mean on |0> is 0.
    const double expected[] = {1.0, 1.0, -1.0, 0.0};
    for (std::size_t i = 0; i < 4; ++i) {
        // Compared without a tolerance: a Clifford gate turns one Pauli into one signed Pauli, so
        // the coefficients stay at 1 or -1 and there is nothing to round or truncate.
        EXPECT_EQ(run->result["expectations"][i]["value"].get<double>(), expected[i]) << i;
        EXPECT_EQ(run->result["expectations"][i]["bound"].get<double>(), 0.0);
    }
}

}  // namespace
}  // namespace vop::run
