// The shared evaluations: ideal values on the state vector, the noisy circuit's steps, exact
// noisy values on the density matrix, and the observable record.
#include "mitigate/evaluations.hpp"

#include <cmath>

#include "mitigate_test_support.hpp"

namespace vop::mitigate {
namespace {

using mitigate_test::program_of;

std::vector<SvOp> ops_of(const char* body) {
    auto ops = program_of(body).sv_ops();
    EXPECT_TRUE(ops.ok());
    return ops.ok() ? std::move(ops).value() : std::vector<SvOp>{};
}

TEST(MitigationEvaluations, IdealValues) {
    const std::vector<SvOp> ops = ops_of("qubit q; h q; s q;");
    const std::vector<Observable> observables = {{"Y0", 1.0, {{0, 'Y'}}}, {"X0", 1.0, {{0, 'X'}}},
                                                 {"I0", 1.0, {{0, 'I'}}}, {"none", 3.0, {}}};
    auto values = ideal_expectations(1, ops, observables);
    ASSERT_TRUE(values.ok());
    EXPECT_NEAR((*values)[0], 1.0, 1e-15);
    EXPECT_FALSE(std::signbit((*values)[1]));
    EXPECT_NEAR((*values)[1], 0.0, 1e-15);
    EXPECT_NEAR((*values)[2], 1.0, 1e-15);
    EXPECT_NEAR((*values)[3], 1.0, 1e-15);  // unit weight: the coefficient is the record's
    auto noisy = noisy_expectations(1, noisy_steps(ops, {}), observables);
    ASSERT_TRUE(noisy.ok());
    for (std::size_t i = 0; i < observables.size(); ++i) EXPECT_NEAR((*noisy)[i], (*values)[i], 1e-15) << i;

    EXPECT_EQ(ideal_expectations(33, {}, observables).error(),
              "a state vector holds at most 32 qubits, not 33; run fewer qubits or another method");
    EXPECT_EQ(ideal_expectations(1, ops_of("qubit[2] q; h q[1];"), observables).error(), "BadGate(0)");
    EXPECT_EQ(noisy_expectations(17, {}, observables).error(), "a density matrix holds at most 16 qubits, not 17; run fewer qubits or another method");
}

TEST(MitigationEvaluations, NoiseAfterEachGate) {
    const std::vector<SvOp> ops = ops_of("qubit[3] q; h q[0]; cx q[0], q[1]; ccx q[0], q[1], q[2];");
    const std::vector<noisy::NoisyStep> steps = noisy_steps(ops, mitigate_test::depolarizing(0.01, 0.02));
    // h, its channel; cx, one pair channel; ccx, one channel on each of its qubits in order.
    ASSERT_EQ(steps.size(), 2u + 2u + 4u);
    EXPECT_TRUE(std::holds_alternative<SvOp>(steps[0]));
    EXPECT_EQ(std::get<std::vector<noisy::KrausTerm>>(steps[3]).size(), 16u);
    for (std::size_t i = 5; i < 8; ++i) {
        const auto& channel = std::get<std::vector<noisy::KrausTerm>>(steps[i]);
        EXPECT_EQ(channel[0].op.qubits, std::vector<std::uint32_t>{std::get<SvOp>(steps[4]).qubits[i - 5]});
    }
}

// One qubit under depolarizing p after each gate: ⟨X⟩ after h is 1 − 4p/3, against the density
// matrix written in the test.
TEST(MitigationEvaluations, NoisyValueOfAWrittenDensityMatrix) {
    const double p = 0.06;
    const double c = 1 - 4 * p / 3;
    const std::vector<SvOp> ops = ops_of("qubit q; h q; s q;");
    const std::vector<Observable> observables = {{"X0", 1, {{0, 'X'}}}, {"Y0", 1, {{0, 'Y'}}}, {"Z0", 1, {{0, 'Z'}}}};
    auto values = noisy_expectations(1, noisy_steps(ops, mitigate_test::depolarizing(p)), observables);
    ASSERT_TRUE(values.ok());
    // ρ = (I + c² Y) / 2: X and Z vanish, Y shrinks by c after each of the two gates.
    EXPECT_NEAR((*values)[0], 0.0, 1e-15);
    EXPECT_NEAR((*values)[1], c * c, 1e-15);
    EXPECT_NEAR((*values)[2], 0.0, 1e-15);
}

TEST(MitigationEvaluations, Record) {
    const Observable o{"Z0 Z1", -2.0, {{0, 'Z'}, {1, 'Z'}}};
    const Json record = observable_record(o, 0.5, 0.01, std::nan(""), 0.25, 1.0);
    EXPECT_EQ(mitigate_test::keys_of(record),
              (std::vector<std::string>{"observable", "coeff", "raw", "raw_stderr", "mitigated", "stderr", "ideal"}));
    EXPECT_EQ(record["observable"], "Z0 Z1");
    EXPECT_EQ(record["coeff"], -2.0);
    EXPECT_EQ(record["raw"], -1.0);
    EXPECT_EQ(record["raw_stderr"], 0.02);
    EXPECT_TRUE(record["mitigated"].is_null());
    EXPECT_EQ(record["stderr"], 0.5);
    EXPECT_EQ(record["ideal"], -2.0);
}

}  // namespace
}  // namespace vop::mitigate
