/*
 * Runs the built-in "approximate" pass by itself and checks how it divides what is left of ε among
 * the rotations, what it records for each, and when it refuses. Each test goes through one helper
 * that sets the budget and the amount already spent. The results are then compared with the pass's
 * own records and, in one test, with dense unitaries of the input and output.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "pipeline/pass/compile_pass.hpp"
#include "synth/mat.hpp"

namespace {

using vop::qasm::GateKind;
using vop::qasm::Op;

constexpr double kPi = std::numbers::pi;

Op g(GateKind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
    return Op{kind, std::move(qubits), std::move(params)};
}

// The register is fixed at three qubits, so gates must stay on qubits 0 to 2. `spent` stands for
// the distance earlier passes used up.
vop::PassOutput approximate(const std::vector<Op>& ops, double epsilon, double spent) {
    vop::PassArgs args;
    args.ops = ops;
    args.qubits = 3;
    args.options.epsilon = epsilon;
    args.spent = spent;
    return vop::run_builtin_pass("approximate", args);
}

TEST(ApproximatePass, NothingToApproximate) {
    const std::vector<Op> ops = {g(GateKind::Rz, {0}, {kPi / 2}), g(GateKind::Cx, {0, 1}), g(GateKind::Cp, {0, 1}, {kPi / 2})};
    // With no rotations the 10.0 already spent neither reduces the share nor causes a refusal. The
    // share is then ε itself, capped at 0.5: 1e-6 stays, 2.0 becomes 0.5.
    for (const auto& [epsilon, expected_share] : {std::pair{1e-6, 1e-6}, std::pair{2.0, 0.5}}) {
        const auto out = approximate(ops, epsilon, 10.0);
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(out->ops, ops);
        EXPECT_EQ(out->check.at("verdict"), "proof");
        EXPECT_EQ(out->check.at("rotations"), 0);
        EXPECT_EQ(out->check.at("t_count"), 0);
        EXPECT_EQ(out->check.at("distance").get<double>(), 0.0);
        EXPECT_EQ(out->check.at("epsilon_each").get<double>(), expected_share);
        EXPECT_TRUE(out->rotation_records.empty());
    }
}

TEST(ApproximatePass, SharesTheBudgetAndEachWordIsWithinItsShare) {
    const std::vector<Op> ops = {g(GateKind::Rz, {0}, {0.3}), g(GateKind::H, {0}), g(GateKind::Rz, {1}, {-1.1}),
                                 g(GateKind::Rz, {2}, {0.3})};
    const double epsilon = 1e-6;
    const double spent = 1e-7;
    const auto out = approximate(ops, epsilon, spent);
    ASSERT_TRUE(out.ok()) << out.error();
    // (1e-6 − 1e-7) / 3 = 3e-7; the h takes no share. The comparisons below are exact, so the pass
    // must round the same way as this expression.
    const double share = (epsilon - spent) / 3;
    EXPECT_EQ(out->check.at("epsilon_each").get<double>(), share);
    EXPECT_EQ(out->each, share);
    EXPECT_EQ(out->rotations, 3u);
    EXPECT_EQ(out->check.at("verdict"), "approximate");
    EXPECT_EQ(out->check.at("rotations"), 3);
    ASSERT_EQ(out->rotation_records.size(), 3u);
    // The same angle, one word: both records agree.
    EXPECT_EQ(out->rotation_records[0], out->rotation_records[2]);
    double total = 0.0;
    for (const auto& record : out->rotation_records) total += record.at("distance").get<double>();
    EXPECT_EQ(out->distance, total);
    // No gate may keep an angle: every rotation has become a word of fixed gates.
    for (const Op& op : out->ops) EXPECT_TRUE(op.params.empty());
    // Dense oracle: the whole output against the input, within the summed distances.
    const auto before = vop::synth::circuit_unitary(3, ops);
    const auto after = vop::synth::circuit_unitary(3, out->ops);
    ASSERT_TRUE(before.ok() && after.ok());
    EXPECT_LE(vop::synth::distance_up_to_phase(*before, *after), out->distance + 1e-12);
    EXPECT_LE(out->distance, epsilon - spent + 1e-15);
}

TEST(ApproximatePass, RecordsStopAt64) {
    // The 65 equal rotations are not merged. Records stop at 64, but the rotation count and the T
    // count still cover the 65th.
    const std::vector<Op> ops(65, g(GateKind::Rz, {0}, {0.7}));
    const auto out = approximate(ops, 1e-3, 0.0);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->rotation_records.size(), 64u);
    EXPECT_EQ(out->check.at("rotations"), 65);
    EXPECT_EQ(out->check.at("t_count").get<std::uint64_t>(), 65 * out->rotation_records[0].at("t_count").get<std::uint64_t>());
}

TEST(ApproximatePass, Refusals) {
    const std::vector<Op> one = {g(GateKind::Rz, {0}, {0.3})};
    // The whole budget of 1.0 would go to one rotation, but a share is capped at 0.5.
    auto out = approximate(one, 1.0, 0.0);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->each, 0.5);
    // Everything is already spent, so the share is (1e-6 − 1e-6) / 1 = 0.
    out = approximate(one, 1e-6, 1e-6);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(),
              "ε = 1e-6 shared by 1 rotations leaves 0e0 each, below the 1e-15 a rotation is approximated to; give a "
              "larger ε or fewer rotations");
    // p(0.3) equals rz(0.3) up to a phase and is still refused: only rz may arrive with an
    // arbitrary angle. The valid rz in front shows that one bad gate fails the whole call.
    for (const auto& [op, name] : {std::pair{g(GateKind::Rx, {0}, {0.3}), "Rx"}, std::pair{g(GateKind::P, {0}, {0.3}), "P"}}) {
        out = approximate({one[0], op}, 1e-3, 0.0);
        ASSERT_FALSE(out.ok());
        EXPECT_EQ(out.error(), std::string(name) + " at an arbitrary angle reached the approximation pass unlowered");
    }
}

}  // namespace
