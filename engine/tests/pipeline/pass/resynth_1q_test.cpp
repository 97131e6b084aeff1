/*
 * Checks prove_one_qubit_runs, which gathers consecutive gates on one qubit into runs and replaces
 * a run when a cheaper form exists, and op_gate_word, which gives a gate's Clifford+T word if it
 * has one. A run made up of such gates is multiplied out exactly and counted in "exact_runs"; a
 * run with any other gate is compared numerically and counted in "measured_runs". The basis
 * decides which form counts as cheaper. Unlike the other pass tests, these call the function
 * directly, so there is no error result to unwrap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <span>
#include <vector>

#include "compile/circuit.hpp"
#include "pipeline/pass/equivalence.hpp"
#include "pipeline/pass/resynth_1q.hpp"
#include "synth/steps.hpp"

namespace {

using vop::CompileBasis;
using vop::qasm::GateKind;
using vop::qasm::Op;

constexpr double kResynth1qPi = std::numbers::pi;
const char* kHow =
    "Clifford+T runs multiplied out in ring arithmetic against their normal form; other runs compared on their 2×2 "
    "matrices";

Op resynth_1q_g(GateKind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
    return Op{kind, std::move(qubits), std::move(params)};
}

TEST(ProveOneQubitRuns, UnchangedCases) {
    // The cx touches both qubits and so ends the run on q[0], which leaves two runs of a single h.
    // In the third list the gates are on different qubits, so each run again has one gate and
    // nothing to gain.
    const std::vector<std::vector<Op>> cases = {
        {},
        {resynth_1q_g(GateKind::H, {0}), resynth_1q_g(GateKind::Cx, {0, 1}), resynth_1q_g(GateKind::H, {0})},
        {resynth_1q_g(GateKind::T, {0}), resynth_1q_g(GateKind::H, {1})},
        {resynth_1q_g(GateKind::H, {0}), resynth_1q_g(GateKind::T, {0})},  // already its normal form
    };
    for (const auto& ops : cases) {
        for (const CompileBasis basis : {CompileBasis::Standard, CompileBasis::CliffordT}) {
            const auto out = vop::prove_one_qubit_runs(2, ops, basis);
            EXPECT_EQ(out.ops, ops);
            // Comparing the whole dump fixes the key order and the number format as well, and
            // shows that no "rounded" entry appears when nothing was replaced.
            EXPECT_EQ(out.check.dump(), std::string(R"({"how":")") + kHow +
                                            R"(","verdict":"proof","exact_runs":0,"measured_runs":0,"distance":0.0})");
            EXPECT_EQ(out.distance, 0.0);
        }
    }
}

TEST(ProveOneQubitRuns, CliffordTRunsTakeTheirNormalForm) {
    // T·T equals S, so the normal form needs no T at all, and the replacement must stay on q[1]
    // instead of moving to q[0].
    const std::vector<Op> tt = {resynth_1q_g(GateKind::T, {1}), resynth_1q_g(GateKind::T, {1})};
    auto out = vop::prove_one_qubit_runs(2, tt, CompileBasis::CliffordT);
    EXPECT_EQ(out.check.at("exact_runs"), 1);
    EXPECT_EQ(out.check.at("verdict"), "proof");
    for (const Op& op : out.ops) {
        EXPECT_NE(op.kind, GateKind::T);
        EXPECT_EQ(op.qubits, std::vector<std::uint32_t>{1});
    }
    EXPECT_TRUE(vop::check_local_equivalence(tt, out.ops));
    // A gate on no qubit inside the run does not split it and comes after the replacement.
    const std::vector<Op> split = {resynth_1q_g(GateKind::T, {0}), resynth_1q_g(GateKind::Id, {}), resynth_1q_g(GateKind::T, {0})};
    out = vop::prove_one_qubit_runs(1, split, CompileBasis::CliffordT);
    EXPECT_EQ(out.check.at("exact_runs"), 1);
    ASSERT_FALSE(out.ops.empty());
    EXPECT_EQ(out.ops.back(), resynth_1q_g(GateKind::Id, {}));
    // rz(π/4) is Clifford+T but counts no T as written: rz(π/4), rz(π/4) has T_old 0, and its
    // normal form s has fewer gates.
    const std::vector<Op> rz_pair = {resynth_1q_g(GateKind::Rz, {0}, {kResynth1qPi / 4}), resynth_1q_g(GateKind::Rz, {0}, {kResynth1qPi / 4})};
    out = vop::prove_one_qubit_runs(1, rz_pair, CompileBasis::CliffordT);
    EXPECT_EQ(out.check.at("exact_runs"), 1);
    EXPECT_EQ(out.check.at("measured_runs"), 0);
    EXPECT_TRUE(vop::check_local_equivalence(rz_pair, out.ops));
}

TEST(ProveOneQubitRuns, MeasuredRuns) {
    // Standard: rx, rx becomes one u.
    const std::vector<Op> rx = {resynth_1q_g(GateKind::Rx, {2}, {0.3}), resynth_1q_g(GateKind::Rx, {2}, {0.4})};
    auto out = vop::prove_one_qubit_runs(3, rx, CompileBasis::Standard);
    ASSERT_EQ(out.ops.size(), 1u);
    EXPECT_EQ(out.ops[0].kind, GateKind::U);
    EXPECT_EQ(out.ops[0].qubits, std::vector<std::uint32_t>{2});
    EXPECT_EQ(out.check.at("measured_runs"), 1);
    EXPECT_EQ(out.check.at("verdict"), "exact");
    EXPECT_LE(out.check.at("distance").get<double>(), 1e-12);
    EXPECT_TRUE(vop::check_local_equivalence(rx, out.ops));
    // Clifford+T: rz, rz has θ 0 and becomes one rz of about 0.3.
    const std::vector<Op> rz = {resynth_1q_g(GateKind::Rz, {0}, {0.1}), resynth_1q_g(GateKind::Rz, {0}, {0.2})};
    out = vop::prove_one_qubit_runs(1, rz, CompileBasis::CliffordT);
    ASSERT_EQ(out.ops.size(), 1u);
    EXPECT_EQ(out.ops[0].kind, GateKind::Rz);
    // The angle is recovered from a numeric matrix product, and 0.1 + 0.2 is not exactly 0.3 in
    // doubles, hence the tolerance.
    EXPECT_NEAR(out.ops[0].params[0], 0.3, 1e-12);
    EXPECT_TRUE(vop::check_local_equivalence(rz, out.ops));
    // An sx in a run is measured; three rotations about different axes are kept only when the
    // Euler form is cheaper.
    const std::vector<Op> mixed = {resynth_1q_g(GateKind::Sx, {0}), resynth_1q_g(GateKind::Rz, {0}, {0.3}), resynth_1q_g(GateKind::Ry, {0}, {0.2}),
                                   resynth_1q_g(GateKind::Rx, {0}, {0.7})};
    for (const CompileBasis basis : {CompileBasis::Standard, CompileBasis::CliffordT}) {
        out = vop::prove_one_qubit_runs(1, mixed, basis);
        EXPECT_EQ(out.check.at("exact_runs"), 0);
        EXPECT_TRUE(vop::check_local_equivalence(mixed, out.ops));
        // Written as "not cheaper before than after", so an unchanged run with equal cost also
        // passes. What must not happen is a replacement that costs more.
        EXPECT_FALSE(vop::gate_cost(mixed, basis) < vop::gate_cost(out.ops, basis));
    }
}

TEST(OpGateWord, Words) {
    EXPECT_EQ(vop::op_gate_word(resynth_1q_g(GateKind::H, {0})), (vop::synth::GateWord{GateKind::H}));
    EXPECT_EQ(vop::op_gate_word(resynth_1q_g(GateKind::Rz, {0}, {-kResynth1qPi / 4})), (vop::synth::GateWord{GateKind::Tdg}));
    EXPECT_EQ(vop::op_gate_word(resynth_1q_g(GateKind::P, {0}, {3 * kResynth1qPi / 4})), (vop::synth::GateWord{GateKind::S, GateKind::T}));
    // An empty word is a real answer, the identity, and differs from having no word: an empty
    // optional would not compare equal to GateWord{}. The cases below return no word, because 0.3
    // is off the grid, sx is not among the word gates and cx acts on two qubits.
    EXPECT_EQ(vop::op_gate_word(resynth_1q_g(GateKind::Rz, {0}, {0.0})), vop::synth::GateWord{});
    EXPECT_FALSE(vop::op_gate_word(resynth_1q_g(GateKind::Rz, {0}, {0.3})).has_value());
    EXPECT_FALSE(vop::op_gate_word(resynth_1q_g(GateKind::Sx, {0})).has_value());
    EXPECT_FALSE(vop::op_gate_word(resynth_1q_g(GateKind::Cx, {0, 1})).has_value());
}

// A Clifford+T run holding an rz just off the grid is rounded to its word before the normal form:
// the pass spends that rounding; measured runs on different qubits add their distances.
TEST(ProveOneQubitRuns, WhatTheRunsSpend) {
    // The rz is rounded to T, and T with T makes S. The offset of 1e-13 costs half its size, hence
    // the 5e-14 below.
    const std::vector<Op> near = {resynth_1q_g(GateKind::Rz, {0}, {kResynth1qPi / 4 + 1e-13}), resynth_1q_g(GateKind::T, {0})};
    auto out = vop::prove_one_qubit_runs(1, near, CompileBasis::CliffordT);
    EXPECT_EQ(out.ops, (std::vector<Op>{resynth_1q_g(GateKind::S, {0})}));
    EXPECT_EQ(out.check.at("verdict"), "approximate");
    EXPECT_NEAR(out.distance, 5e-14, 1e-16);
    EXPECT_EQ(out.check.at("rounded"), out.distance);
    const std::vector<Op> two = {resynth_1q_g(GateKind::Rx, {0}, {0.3}), resynth_1q_g(GateKind::Rx, {0}, {0.4}), resynth_1q_g(GateKind::Ry, {1}, {0.3}),
                                 resynth_1q_g(GateKind::Ry, {1}, {0.5})};
    out = vop::prove_one_qubit_runs(2, two, CompileBasis::Standard);
    EXPECT_EQ(out.check.at("measured_runs"), 2);
    const std::span<const Op> all(two);
    // Each half is run alone, still with 2 qubits because the second half acts on q[1]. The total
    // must equal the sum of the two distances, while the report's "distance" entry shows only the
    // larger one.
    const double first = vop::prove_one_qubit_runs(2, all.first(2), CompileBasis::Standard).distance;
    const double second = vop::prove_one_qubit_runs(2, all.last(2), CompileBasis::Standard).distance;
    EXPECT_EQ(out.distance, first + second);
    EXPECT_EQ(out.check.at("distance"), std::max(first, second));
    EXPECT_FALSE(out.check.contains("rounded"));
}

}  // namespace
