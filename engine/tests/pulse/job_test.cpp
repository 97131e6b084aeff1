// Pulse jobs end to end: the request's members and defaults, the integration plan, the plan's
// memory and reason, and the physics a user relies on (a π pulse, T1 decay).
#include <gtest/gtest.h>

#include <cmath>

#include "pulse/job.hpp"
#include "pulse/plan.hpp"
#include "pulse/readout.hpp"

namespace vop::pulse {
namespace {

// These tests take a pulse request through read_pulse_job, then either run it with run_pulse or
// size it with plan_from_pulse_job. They pin the defaults and the exact refusal texts, and compare
// the computed populations with known physics inside the error bound that the result document
// itself reports. Most of them build on this one program, a constant play of 20 samples that turns
// qubit 0 from 0 to 1. At the default 0.5 ns per sample it lasts 10 ns.
const std::string pi_pulse =
    "OPENQASM 3.0;\ncal { port d0; frame f0 = newframe(d0, 5.0e9, 0); }\n"
    "defcal x $0 { play(f0, constant(1, 20dt)); }\nx $0;\n";

// A null pulse argument leaves the member out altogether, so the request exercises the defaults
// and not the handling of an explicit null.
Json request_of(const std::string& qasm, Json pulse = nullptr) {
    Json r = Json::object();
    r["qasm"] = qasm;
    if (!pulse.is_null()) r["pulse"] = std::move(pulse);
    return r;
}

// A plan with nothing but its method set is enough for run_pulse here; the memory estimate is
// tested separately.
Result<Json> run(const Json& request) {
    run::Plan plan;
    plan.method = "pulse";
    return run_pulse(request, plan);
}

// Call this after checking that the run succeeded: it reads the population of outcome "1" without
// looking for an error.
double p1(const Json& doc) { return doc["pulse"]["populations"]["1"].get<double>(); }

TEST(PulseJob, DefaultsOfAProgramAlone) {
    auto job = read_pulse_job(request_of(pi_pulse));
    ASSERT_TRUE(job) << job.error();
    EXPECT_EQ(job->schedule.dt_ns, 0.5);
    EXPECT_EQ(job->device.levels, 2u);
    EXPECT_EQ(job->integration.tolerance, 1e-6);
    EXPECT_EQ(job->shots, 1024u);
    EXPECT_EQ(job->seed, 1u);
    EXPECT_FALSE(job->target);
    // The reader picks the number of substeps itself, so the test checks what the choice must
    // achieve: at least one step, and both error parts together within the tolerance.
    EXPECT_GE(job->integration.substeps, 1u);
    EXPECT_LE(job->integration.truncation_bound + job->integration.rounding_estimate, 1e-6);
}

TEST(PulseJob, RefusalsOfTheRequest) {
    // Messages are compared whole, so a change of wording or code shows up here. Some values sit
    // right at a limit: 1000001 shots, 4097 substeps, and a tolerance of exactly 1, which is
    // excluded.
    const std::vector<std::pair<Json, std::string>> cases = {
        {Json::array(), "a job is a JSON object [J001]"},
        {Json::object(), "a job needs \"qasm\": a pulse program (OpenPulse calibrations on physical qubits) [J001]"},
        {Json{{"qasm", pi_pulse}, {"observables", Json::array()}},
         "\"observables\": a pulse run takes qasm, shots, seed, pulse and target; observables, amplitudes, noise, "
         "compile, repair, intent and mitigate belong to the circuit methods (its decay comes from T1 and T2) [J040]"},
        {Json{{"qasm", pi_pulse}, {"verdict", 1}}, "\"verdict\" is true or false; a pulse run always carries its verdict [J040]"},
        {Json{{"qasm", pi_pulse}, {"shots", 1000001}}, "shots is a whole number of at most 1000000 [J005]"},
        {Json{{"qasm", pi_pulse}, {"shots", -1}}, "shots is a whole number of at most 1000000 [J005]"},
        {Json{{"qasm", pi_pulse}, {"seed", 1.5}}, "seed is a whole number [J040]"},
        {Json{{"qasm", "OPENQASM 3.0;"}},
         "the schedule plays nothing: a pulse run needs a calibration that plays, delays or captures on a frame [J040]"},
        {Json{{"qasm", "qubit q;"}},
         "line 1: a pulse program names physical qubits ($0, $1, …), which its calibrations and ports name; a declared "
         "qubit reaches no port [Q460]"},
        {request_of(pi_pulse, Json{{"qubits", {{"3", {{"t1_us", 10}}}}}}),
         "pulse.qubits.3: the schedule does not act on qubit 3; it acts on $0 [J040]"},
        {request_of(pi_pulse, Json{{"levels", nullptr}}), "pulse.levels is 2 or 3 [J040]"},
        {request_of(pi_pulse, Json{{"substeps", 4097}}), "pulse.substeps is a whole number from 0 to 4096 [J040]"},
        {request_of(pi_pulse, Json{{"substeps", 0}}), "pulse.substeps is at least 1 [J040]"},
        {request_of(pi_pulse, Json{{"tolerance", 1}}), "pulse.tolerance is 1; it is between 0 and 1 [J040]"},
        {request_of(pi_pulse, Json::array()), "\"pulse\" is an object: the run's options [J040]"},
        {request_of(pi_pulse, Json{{"couplings", Json::array({Json{{"qubits", {3, 3}}, {"zz_khz", 1}}})}}),
         "pulse.couplings[0]: a coupling is between two qubits [J040]"},
        {Json{{"qasm", pi_pulse}, {"target", "synthetic-line-5"}, {"pulse", {{"qubits", {{"0", {{"t2_us", 3}, {"t1_us", 1}}}}}}}},
         "qubit 0: T2 (3000 ns) is at most 2·T1 (2000 ns) [J040]"},
    };
    for (const auto& [request, message] : cases) {
        auto job = read_pulse_job(request);
        // Accepting a request ends the test here, because the next line reads an error that would
        // not exist. A wrong message lets the other cases go on.
        ASSERT_FALSE(job) << request.dump();
        EXPECT_EQ(job.error(), message) << request.dump();
    }
}

TEST(PulseJob, FiveQubitsAtTwoLevelsAreTooMany) {
    std::string text = "cal {";
    // Each qubit gets a play on its own drive frame, so all five count towards the space: 2^5 =
    // 32, twice the limit.
    for (int q = 0; q < 5; ++q) {
        const std::string s = std::to_string(q);
        text += " port d" + s + "; frame f" + s + " = newframe(d" + s + ", " + std::to_string(5 + 0.1 * q) + "e9, 0); play(f" + s + ", constant(0.1, 4dt));";
    }
    text += " }";
    auto job = read_pulse_job(request_of(text));
    ASSERT_FALSE(job);
    EXPECT_EQ(job.error(), "5 qubits at 2 levels is a space of 32; the simulator holds at most 16 [J040]");
}

TEST(PulseJob, APiPulseFlipsTheQubit) {
    auto doc = run(request_of(pi_pulse));
    ASSERT_TRUE(doc) << doc.error();
    const double bound = (*doc)["accuracy"]["bound"].get<double>();
    // The allowed error is the bound the run claims, so a claim that is too tight fails as surely
    // as a wrong population.
    EXPECT_NEAR(p1(*doc), 1.0, bound + 1e-12);
    EXPECT_EQ((*doc)["accuracy"]["class"], "bounded");
    EXPECT_EQ((*doc)["pulse"]["read"], "the final state, each simulated qubit read at the schedule's end");
    // With the population this close to 1, all 1024 default shots land on the same outcome.
    EXPECT_EQ((*doc)["counts"], Json::parse(R"({"1": 1024})"));
    EXPECT_EQ((*doc)["verdict"]["schema"], "vop.rodavar.verdict/1");
}

TEST(PulseJob, RelaxationAfterAPiPulse) {
    // An independent dense integration of the same master equation gives 0.36650319650.
    auto doc = run(request_of(pi_pulse + "delay[1000ns] $0;\n", Json{{"qubits", {{"0", {{"t1_us", 1}}}}}}));
    ASSERT_TRUE(doc) << doc.error();
    const double bound = (*doc)["accuracy"]["bound"].get<double>();
    // The value lies a little under e⁻¹ = 0.3679 because the qubit already decays during the 10 ns
    // pulse, before the 1000 ns delay starts.
    EXPECT_NEAR(p1(*doc), 0.36650319650, bound + 5e-8);
    // This check does not depend on the reported bound, so a loose bound cannot hide a drift in
    // the seventh decimal.
    EXPECT_EQ(std::round(p1(*doc) * 1e7) / 1e7, 0.3665032);
}

TEST(PulseJob, TheSameJobGivesTheSameDocument) {
    const Json request = request_of(pi_pulse + "delay[100ns] $0;\n", Json{{"qubits", {{"0", {{"t1_us", 3}, {"t2_us", 2}}}}}});
    auto a = run(request);
    auto b = run(request);
    ASSERT_TRUE(a && b);
    // Comparing the dumped text covers member order, digits and the sampled counts along with the
    // physics.
    EXPECT_EQ(a->dump(), b->dump());
}

TEST(PulseJob, APlanOfAnotherMethodIsRefused) {
    run::Plan plan;
    plan.method = "statevector";
    auto doc = run_pulse(request_of(pi_pulse), plan);
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error(), "a pulse run's plan has the method pulse, not statevector [J040]");
}

TEST(PulsePlan, MemoryReasonAndBudget) {
    auto job = read_pulse_job(request_of(pi_pulse));
    ASSERT_TRUE(job);
    // All bits set is the largest budget there is, so the plan cannot be refused for its size.
    auto plan = plan_from_pulse_job(*job, ~std::uint64_t{0});
    ASSERT_TRUE(plan) << plan.error();
    // d = 2, 20 samples, one instruction, one waveform of 20 samples.
    const std::uint64_t memory = 64 * (4 + 20) + 96 + 16 * 20 + 33554432;
    EXPECT_EQ(plan->memory_bytes, memory);
    EXPECT_EQ(plan->method, "pulse");
    // rfind with position 0 tests for a prefix, which leaves the rest of the reason free to
    // change.
    EXPECT_EQ(plan->why.rfind("a pulse schedule of 20 samples (10 ns) on $0 at 2 levels: ", 0), 0u) << plan->why;
    EXPECT_TRUE(plan_from_pulse_job(*job, memory));
    // The budget is inclusive: the exact size passes and one byte less is refused. Both figures in
    // the message read 32 MiB because they are shown in whole MiB.
    auto refused = plan_from_pulse_job(*job, memory - 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the pulse run takes about 32 MiB; a job here takes at most 32 MiB [J005]");
}

}  // namespace
}  // namespace vop::pulse
