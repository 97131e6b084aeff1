/*
 * Checks the "resynth_2q" pass, which gathers gates on one pair of qubits into a block and
 * replaces the block when its 4×4 matrix can be written with fewer gates. The resynth helper runs
 * the pass by name for a given basis and unwraps the result. The tests cover blocks that must stay
 * as they are, a block that shrinks while gates on another qubit keep their order, and the way
 * distances of several replaced blocks are combined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "compile/circuit.hpp"
#include "pipeline/pass/compile_pass.hpp"
#include "pipeline/pass/equivalence.hpp"

namespace {

using vop::CompileBasis;
using vop::qasm::GateKind;
using vop::qasm::Op;

Op resynth_2q_g(GateKind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
    return Op{kind, std::move(qubits), std::move(params)};
}

vop::PassResult resynth(const std::vector<Op>& ops, std::uint32_t qubits, CompileBasis basis) {
    vop::PassArgs args;
    args.ops = ops;
    args.qubits = qubits;
    args.options.basis = basis;
    auto out = vop::run_builtin_pass("resynth_2q", args);
    EXPECT_TRUE(out.ok());
    return std::move(out).value();
}

TEST(Resynth2qPass, BlocksLeftAsTheyAre) {
    // In the last two lists a cx on another pair or a ccx gets in the way, so no block holds two
    // cx of the same pair and there is nothing to shorten.
    const std::vector<std::vector<Op>> cases = {
        {},
        {resynth_2q_g(GateKind::H, {0}), resynth_2q_g(GateKind::Cx, {0, 1}), resynth_2q_g(GateKind::H, {1})},  // weight 1: not tried
        {resynth_2q_g(GateKind::Swap, {0, 1})},                                           // three cx are not fewer than 3
        {resynth_2q_g(GateKind::Cx, {0, 1}), resynth_2q_g(GateKind::Cx, {1, 2}), resynth_2q_g(GateKind::H, {0})},
        {resynth_2q_g(GateKind::Cx, {0, 1}), resynth_2q_g(GateKind::Ccx, {0, 1, 2}), resynth_2q_g(GateKind::Cx, {0, 1})},
    };
    for (const auto& ops : cases) {
        for (const CompileBasis basis : {CompileBasis::Standard, CompileBasis::CliffordT}) {
            const auto out = resynth(ops, 3, basis);
            EXPECT_EQ(out.ops, ops);
            EXPECT_EQ(out.check.dump(),
                      R"({"how":"each block compared with its replacement on their 4×4 matrices","verdict":"exact",)"
                      R"("blocks":0,"distance":0.0})");
            EXPECT_EQ(out.distance, 0.0);
        }
    }
}

TEST(Resynth2qPass, FourCnotsBecomeFewerAndTheOthersKeepTheirOrder) {
    // Four cx on one pair with rotations between, interleaved with a gate on q[2]; the
    // gates q[0] gathered before the first cx belong to the block.
    const std::vector<Op> ops = {
        resynth_2q_g(GateKind::Rz, {0}, {0.3}), resynth_2q_g(GateKind::Cx, {0, 1}), resynth_2q_g(GateKind::Ry, {1}, {0.5}), resynth_2q_g(GateKind::H, {2}),
        resynth_2q_g(GateKind::Cx, {1, 0}),     resynth_2q_g(GateKind::Rx, {0}, {0.2}), resynth_2q_g(GateKind::Cx, {0, 1}), resynth_2q_g(GateKind::Cx, {1, 0}),
        resynth_2q_g(GateKind::X, {2}),
    };
    const auto out = resynth(ops, 3, CompileBasis::Standard);
    EXPECT_EQ(out.check.at("blocks"), 1);
    EXPECT_LE(out.distance, 1e-9);
    EXPECT_TRUE(vop::check_local_equivalence(ops, out.ops));
    // The cost must fall strictly; an equivalent circuit of equal cost would mean that the block
    // was replaced for nothing.
    EXPECT_LT(vop::gate_cost(out.ops, CompileBasis::Standard), vop::gate_cost(ops, CompileBasis::Standard));
    // The h on q[2] stays before the x on q[2], and the replacement stands where the last cx was.
    std::vector<Op> on_two;
    for (const Op& op : out.ops) {
        if (op.qubits == std::vector<std::uint32_t>{2}) on_two.push_back(op);
    }
    EXPECT_EQ(on_two, (std::vector<Op>{resynth_2q_g(GateKind::H, {2}), resynth_2q_g(GateKind::X, {2})}));
    // The replacement is written at the place of the last cx, so the h on q[2], which stood
    // between gates of the block, now comes before all of it. This is allowed because the two
    // share no qubit.
    EXPECT_EQ(out.ops.back(), resynth_2q_g(GateKind::X, {2}));
    EXPECT_EQ(out.ops.front(), resynth_2q_g(GateKind::H, {2}));
}

// Two kept blocks on different pairs: the pass spends the sum of their distances, its check
// shows the larger.
TEST(Resynth2qPass, KeptBlocksAddTheirDistances) {
    // Repeats the four-cx pattern on a chosen pair. The angle differs between the two blocks, so
    // they are different matrices and not two copies of one problem.
    auto block = [](std::uint32_t a, std::uint32_t b, double angle) {
        return std::vector<Op>{resynth_2q_g(GateKind::Rz, {a}, {angle}), resynth_2q_g(GateKind::Cx, {a, b}), resynth_2q_g(GateKind::Ry, {b}, {0.5}),
                               resynth_2q_g(GateKind::Cx, {b, a}), resynth_2q_g(GateKind::Rx, {a}, {0.2}), resynth_2q_g(GateKind::Cx, {a, b}),
                               resynth_2q_g(GateKind::Cx, {b, a})};
    };
    const std::vector<Op> first = block(0, 1, 0.3), second = block(2, 3, 0.7);
    std::vector<Op> both = first;
    // The pairs {0, 1} and {2, 3} share no qubit, so neither block cuts the other and each gets
    // the same replacement as when it is run alone.
    both.insert(both.end(), second.begin(), second.end());
    const auto one = resynth(first, 4, CompileBasis::Standard);
    const auto other = resynth(second, 4, CompileBasis::Standard);
    const auto out = resynth(both, 4, CompileBasis::Standard);
    EXPECT_EQ(out.check.at("blocks"), 2);
    // Errors of separate replacements add up in the worst case, so the pass spends the sum. Exact
    // equality works because the same two doubles are added.
    EXPECT_EQ(out.distance, one.distance + other.distance);
    EXPECT_EQ(out.check.at("distance"), std::max(one.distance, other.distance));
}

}  // namespace
