// Planning of the circuit methods against the memory budget and each method's work budget.
#include "catalog/catalog.hpp"

#include <optional>

#include "catalog/plan.hpp"
#include "core/splitmix.hpp"
#include "run/run_test_support.hpp"
#include "run/tensor_network.hpp"
#include "sim/tn/search.hpp"

namespace {

using namespace vop::run;

constexpr std::uint64_t reserve = 256 * mib;

Plan plan_ok(const char* method, const CircuitJob& job, std::uint64_t budget) {
    RunInput input;
    input.job = &job;
    input.memory = budget;
    auto plan = find_circuit_method(method)->plan(input);
    EXPECT_TRUE(plan.ok()) << method << ": " << (plan.ok() ? "" : plan.error());
    return plan.ok() ? plan.value() : Plan{};
}

std::string plan_refusal(const char* method, const CircuitJob& job, std::uint64_t budget = ~std::uint64_t{0},
                    const vop::Json* request = nullptr) {
    RunInput input;
    input.job = &job;
    input.memory = budget;
    input.request = request;
    auto plan = find_circuit_method(method)->plan(input);
    EXPECT_FALSE(plan.ok()) << method;
    return plan.ok() ? std::string() : plan.error();
}

TEST(PlanStatevector, BudgetEdge) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[3] q; h q[0]; cx q[0], q[1];", 100);
    const Plan plan = plan_ok("statevector", job, svx_bytes(3) + reserve);
    EXPECT_EQ(plan.why, "dense double-precision state vector of 3 qubits");
    EXPECT_EQ(plan.memory_bytes, svx_bytes(3) + reserve + 2400);
    EXPECT_EQ(plan.work, 16u);
    EXPECT_EQ(plan.qubits, 3u);
    EXPECT_FALSE(plan.metered);
    EXPECT_EQ(plan_refusal("statevector", job, svx_bytes(3) + reserve - 1), "statevector holds at most 2 qubits in a job's memory");
    RunInput none;
    EXPECT_EQ(find_circuit_method("statevector")->plan(none).error(),
              "internal: this method reads its own program, and the job was not read");
}

TEST(PlanRefusals, FixedMessages) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[2] q; h q[0]; t q[1];", 10);
    EXPECT_EQ(plan_refusal("statevector_single", job), "statevector_single needs a GPU: this build has no GPU state vector");
    EXPECT_EQ(plan_refusal("cutrank_single", job), "cutrank_single needs a GPU: this build has no GPU cut-rank table");
    EXPECT_EQ(plan_refusal("tensor_network", job), "tensor_network answers amplitudes only");
    EXPECT_EQ(plan_refusal("pauli", job), "pauli answers expectation values only");
    EXPECT_EQ(plan_refusal("trajectories", job), "trajectories is for noisy circuits (give \"noise\")");
    EXPECT_EQ(plan_refusal("density_matrix", job), "density_matrix is for noisy circuits (give \"noise\")");
    EXPECT_EQ(plan_refusal("stabilizer", job), "stabilizer needs a Clifford circuit: T is not a Clifford gate");
    job.noise = NoiseModel{};
    EXPECT_EQ(plan_refusal("density_matrix", job, reserve + 65),
              "density_matrix holds at most 0 qubits in a job's memory and answers counts and expectations");
    static constexpr std::string_view classes[] = {"exact"};
    const MethodRecord odd{{}, "odd", classes, false};
    RunInput input;
    input.job = &job;
    EXPECT_EQ(CircuitMethod(odd).plan(input).error(), "unknown method odd; GET /v1/methods lists them [J010]");
}

TEST(PlanStabilizer, CliffordJob) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;", 100);
    const Plan plan = plan_ok("stabilizer", job, 0);
    EXPECT_EQ(plan.why, "Clifford circuit: the stabilizer tableau of 2 qubits");
    // 2w(g) + n(n w + shots ceil(meas/64)) = 2*2 + 2*(2 + 100)
    EXPECT_EQ(plan.work, 4u + 204u);
    EXPECT_EQ(plan.memory_bytes, 4u + 2u + 100u * 64u + 64 * mib);
    job.noise = NoiseModel{};
    job.noise->amplitude_damping = 0.1;
    EXPECT_EQ(plan_refusal("stabilizer", job),
              "stabilizer models Pauli noise (depolarizing, dephasing, readout), not amplitude damping [J061]");
}

TEST(PlanMps, BondOptionAndMeter) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[2] q; h q[0]; cx q[0], q[1];", 0);
    struct Case {
        const char* options;
        std::uint64_t bond;
    } cases[] = {{"{}", 64}, {R"({"max_bond": 1000})", 256}, {R"({"max_bond": 0})", 1}, {R"({"max_bond": 2.5})", 64}};
    for (const Case& c : cases) {
        job.options = vop::Json::parse(c.options);
        EXPECT_EQ(max_bond_option(job), c.bond) << c.options;
    }
    job.options = vop::Json::object();
    const Plan plan = plan_ok("mps", job, ~std::uint64_t{0});
    EXPECT_EQ(plan.why, "matrix product state of 2 qubits at bond dimension 64");
    // h: 4 chi^2; cx on (0, 1): d = 1, cursor 0: 8 chi^3 + |0 - 0| 4 chi^3.
    EXPECT_EQ(plan.work, 4u * 64 * 64 + 8u * 64 * 64 * 64);
}

TEST(PlanTrajectories, HoldersAndWork) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[2] q; h q[0]; cx q[0], q[1];", 100);
    job.noise = NoiseModel{};
    job.noise->depolarizing_1q = 0.01;
    job.noise->depolarizing_2q = 0.02;
    const Plan plan = plan_ok("trajectories", job, 16 * gib);
    EXPECT_EQ(plan.why, "100 noisy trajectories of 2 qubits, shots that share their errors sharing a state");
    EXPECT_EQ(plan.memory_bytes, svx_bytes(2) * 8 * 16 + reserve);
    // (g 2^n) (r T + 1) with r = 0.03.
    EXPECT_EQ(plan.work, static_cast<std::uint64_t>(8.0 * (0.03 * 100 + 1)));
}

TEST(PlanBranching, Rules) {
    auto job = run_test::job_of("OPENQASM 3.0; qubit[1] q; bit c; c = measure q[0]; x q[0];", 10);
    ASSERT_TRUE(job.program.steps);
    EXPECT_EQ(plan_refusal("mps", job), "mps does not run programs that measure in the middle, reset, or act on measured "
                                   "bits; statevector and stabilizer do");
    const Plan plan = plan_ok("statevector", job, gib);
    EXPECT_EQ(plan.why, "dense double-precision state vector of 1 qubits, its shots split at each of 1 mid-circuit "
                        "measurements and resets");
    job.amplitudes.push_back("0");
    EXPECT_EQ(plan_refusal("statevector", job), "a program that measures in the middle leaves no single state to give "
                                           "amplitudes of; ask for counts or expectation values");
    job.noise = NoiseModel{};
    EXPECT_EQ(plan_refusal("statevector", job),
              "noise in a program that measures in the middle, resets or acts on measured bits is not simulated yet");
}

TEST(PlanStabilizerRank, SamplingOptions) {
    CircuitJob job;
    struct Case {
        const char* options;
        const char* message;
    } cases[] = {
        {R"({"confidence": 1})", "options.confidence is a probability strictly between 0 and 1 [J003]"},
        {R"({"terms": 5, "epsilon": 0.1})", "give options.terms or options.epsilon, not both [J003]"},
        {R"({"epsilon": -1})", "options.epsilon is a positive number [J003]"},
        {R"({"terms": 0})", "options.terms is 1 to 100000000 [J003]"},
    };
    for (const Case& c : cases) {
        job.options = vop::Json::parse(c.options);
        auto mode = stabrank_sampling(job, 3);
        ASSERT_FALSE(mode.ok()) << c.options;
        EXPECT_EQ(mode.error(), c.message);
    }
    job.options = vop::Json::parse(R"({"terms": 7})");
    EXPECT_TRUE(stabrank_sampling(job, 3)->sampled);
    job.options = vop::Json::parse(R"({"epsilon": 0.5})");
    const auto mode = stabrank_sampling(job, 0);
    ASSERT_TRUE(mode.ok());
    EXPECT_EQ(mode->terms, 1u);
    EXPECT_EQ(stabrank_branches_text(StabrankSampling{}, 4, true), "4^4 branches for an expectation value");
}

TEST(PlanFigures, MemoryCapsAndSaturation) {
    CircuitJob job;
    job.options = vop::Json::parse(R"({"memory_gb": 0})");
    EXPECT_EQ(memory_gb_cap(job, 16, gib), 0u);
    job.options = vop::Json::object();
    EXPECT_EQ(memory_gb_cap(job, 16, gib), gib);
    EXPECT_EQ(sat_mul(~std::uint64_t{0}, 2), ~std::uint64_t{0});
    EXPECT_EQ(saturating_u64(-1.0), 0u);
    EXPECT_EQ(saturating_u64(1e30), ~std::uint64_t{0});
    EXPECT_EQ(branching_max_qubits(reserve), std::nullopt);
}

}  // namespace

namespace {

// The search a tensor_network job runs once, with its contractions, and the most a pauli job
// may pass its terms over its gates, are in the plans' work.
TEST(PlanWork, CountsTheSearchAndTheTermsBound) {
    std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[5] q;";
    for (int i = 0; i < 100; ++i) text += " cx q[" + std::to_string(i % 5) + "], q[" + std::to_string((i + 1) % 5) + "]; t q[0];";
    CircuitJob job = run_test::job_of(text.c_str(), 0);
    job.amplitudes = {"00000", "00001", "10000"};
    const std::uint64_t gates = job.program.ops.size(), tensors = gates + 10, trial = tensors * tensors * ((tensors + 31) / 32);
    const Plan network = plan_ok("tensor_network", job, std::uint64_t{1} << 33);
    // A search may be paid for every amplitude, whose networks need not share a shape; each
    // network here simplifies to one scalar, read as one multiply-add.
    const std::uint64_t contractions = 3 * tensor_network_units_per_multiply_add;
    EXPECT_EQ(network.work, 3 * (8 * 64 * trial + gates) + contractions);
    // The run's own count: the searches it makes for these amplitudes (one restart, to keep the
    // test quick) and their contractions, within the plan's.
    {
        CircuitJob once = job;
        once.options = vop::Json{{"path_restarts", 1}};
        const Plan planned = plan_ok("tensor_network", once, std::uint64_t{1} << 33);
        auto ops = job.program.sv_ops();
        ASSERT_TRUE(ops.ok());
        std::optional<vop::run::TnOrder> order;
        double flops = 0.0;
        for (const std::string& request : job.amplitudes) {
            std::vector<std::uint8_t> bits(5);
            for (std::size_t i = 0; i < 5; ++i) bits[i] = static_cast<std::uint8_t>(request[4 - i] - '0');
            auto amplitude = vop::run::tn_amplitude(5, *ops, bits, 1, vop::tn::SearchSettings{}, std::uint64_t{1} << 33, &order);
            ASSERT_TRUE(amplitude);
            flops += amplitude->flops;
        }
        ASSERT_TRUE(order);
        EXPECT_GE(order->searches, 1u);
        EXPECT_LE(static_cast<double>(order->searches * (64 * trial + gates)) +
                      flops * static_cast<double>(tensor_network_units_per_multiply_add),
                  static_cast<double>(planned.work));
    }
    job.options = vop::Json{{"path_restarts", 2}};
    EXPECT_EQ(plan_ok("tensor_network", job, std::uint64_t{1} << 33).work, 3 * (2 * 64 * trial + gates) + contractions);

    job.amplitudes.clear();
    job.options = vop::Json::object();
    // A Z-type string stays one string through cx and t, so Z0 passes one term over each gate
    // at each of its four rungs.
    job.observables = read_observables(vop::Json::parse(R"(["Z0"])"), 5).value();
    EXPECT_EQ(plan_ok("pauli", job, std::uint64_t{1} << 33).work, gates * 4);
}

// A pauli plan's work is the work its run counts: the live terms before each step, summed over
// observables and rungs. Found by the plan's own term search while it is small, bounded past it.
TEST(PlanWork, PauliCountsWhatItsRunCounts) {
    const std::uint64_t memory = std::uint64_t{1} << 33;
    // Z0 back through rx(0.4) becomes Z0 and Y0; both pass over rx(0.3): 1 + 2.
    CircuitJob two = run_test::job_of("OPENQASM 3.0; include \"stdgates.inc\"; qubit[1] q; rx(0.3) q[0]; rx(0.4) q[0];", 0);
    two.observables = read_observables(vop::Json::parse(R"(["Z0"])"), 1).value();
    two.options = vop::Json{{"threshold", 0}, {"ladder", false}};
    EXPECT_EQ(plan_ok("pauli", two, memory).work, 3u);
    // With the ladder (thresholds 0.01 to 0.00001) each rung counts the same three.
    two.options = vop::Json::object();
    EXPECT_EQ(plan_ok("pauli", two, memory).work, 12u);

    // Seeded circuits of rotations and cx on 6 qubits: the plan against the run's count, with
    // the search stopped early so that the rest is bounded.
    std::uint64_t seed = 3;
    std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[6] q;";
    for (int i = 0; i < 60; ++i) {
        const std::uint64_t r = vop::splitmix64_next(seed);
        const int a = static_cast<int>(r % 6), b = static_cast<int>((a + 1 + (r >> 8) % 5) % 6);
        const std::string angle = std::to_string(0.1 + static_cast<double>((r >> 40) % 1000) / 700.0);
        text += (r >> 20) % 3 == 0   ? " cx q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];"
                : (r >> 20) % 3 == 1 ? " rz(" + angle + ") q[" + std::to_string(a) + "];"
                                     : " rx(" + angle + ") q[" + std::to_string(a) + "];";
    }
    CircuitJob job = run_test::job_of(text.c_str(), 0);
    job.observables = read_observables(vop::Json::parse(R"(["Z0", "X1 Y2"])"), 6).value();
    for (const vop::Json& options : {vop::Json::object(), vop::Json{{"max_terms", 64}}, vop::Json{{"threshold", 0.01}}}) {
        job.options = options;
        const std::uint64_t counted = pauli_search_work(job, memory, UINT64_MAX);
        EXPECT_EQ(plan_ok("pauli", job, memory).work, counted) << options.dump();
        // Less search, a bound further above the count, never below it.
        std::uint64_t last = counted;
        for (std::uint64_t allowance : {std::uint64_t{1000}, std::uint64_t{100}, std::uint64_t{0}}) {
            const std::uint64_t bounded = pauli_search_work(job, memory, allowance);
            EXPECT_GE(bounded, last) << options.dump() << " " << allowance;
            last = bounded;
        }
        // A sum held at its term limit grows no further, so the bound stays near the count.
        if (options.contains("max_terms")) { EXPECT_LE(last, 3 * counted); }
    }
}

}  // namespace
