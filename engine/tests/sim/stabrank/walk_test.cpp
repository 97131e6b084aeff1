/*
 * Checks the sum over Clifford branches that stands in for a Clifford+T program. Each T or Tdg
 * splits a branch in two, each leaf adds its amplitudes to integer counters, and one factor of
 * `weight` per T gate is applied only when the counters are turned into numbers. Exact walks are
 * compared with the state vector; sampled walks are checked for their term count and for giving
 * the same result at different thread counts. Errors raised inside a walk must come back as a
 * message in the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "sim/stabrank/stabrank_test_support.hpp"
#include "sim/stabrank/walk.hpp"

namespace vop {
namespace {

constexpr double weight = 0.541196100146197;  // 1 / (2 cos(pi/8))

RankProgram program_of(std::uint32_t n, std::vector<CliffordGate> gates, std::uint8_t phase = 0) {
    RankProgram p;
    p.qubits = n;
    p.ops = std::move(gates);
    p.phase = phase;
    return p;
}

// The exact walk of the whole program as one prefix at gate 0.
Result<std::vector<AmplitudeSum>> walk_exact(const RankProgram& p, const std::vector<std::vector<std::uint8_t>>& targets,
                                             unsigned threads = 1) {
    // A single prefix in the all-zero state carries the program's phase, so the entire branch tree
    // is one work item whatever `threads` is. The returned sums are unscaled.
    std::vector<BranchPrefix> prefixes(1);
    prefixes[0].state = new_tracked_tableau(p.qubits).value();
    prefixes[0].phase = p.phase;
    return stabrank_walk_branches(1, targets.size(), threads, stabrank_exact_item(prefixes, p, targets));
}

TEST(BranchWalk, CliffordProgramHoldsOneTerm) {
    const RankProgram p = program_of(2, {{CliffordOp::H, 0, 0}, {CliffordOp::Cx, 0, 1}});
    auto sums = walk_exact(p, {{0, 0}, {1, 1}, {1, 0}});
    ASSERT_TRUE(sums) << sums.error();
    EXPECT_EQ((*sums)[0].blocks.size(), 2u);
    EXPECT_EQ((*sums)[0].blocks[1][0], 1);
    EXPECT_EQ((*sums)[1].blocks[1][0], 1);
    EXPECT_TRUE((*sums)[2].blocks.empty());
}

TEST(BranchWalk, OneTGate) {
    // T equals weight * (e^(i pi / 8) I + e^(-i pi / 8) S). On |1>, S adds a factor i, so the two
    // branches have phases 1 and 3 in steps of pi / 8; their weighted sum is e^(i pi / 4).
    const RankProgram xt = program_of(1, {{CliffordOp::X, 0, 0}, {CliffordOp::T, 0, 0}});
    auto one = walk_exact(xt, {{1}, {0}});
    ASSERT_TRUE(one);
    ASSERT_EQ((*one)[0].blocks.size(), 1u);
    EXPECT_EQ((*one)[0].blocks[0], (std::array<std::int64_t, 8>{0, 1, 0, 1, 0, 0, 0, 0}));
    const auto [re, im] = amplitude_sum_value((*one)[0], weight);
    EXPECT_NEAR(re, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(im, std::sqrt(0.5), 1e-15);
    EXPECT_TRUE((*one)[1].blocks.empty());
    EXPECT_EQ(amplitude_sum_value((*one)[1], 3.0), std::make_pair(0.0, 0.0));

    auto t = walk_exact(program_of(1, {{CliffordOp::T, 0, 0}}), {{0}});
    ASSERT_TRUE(t);
    // On |0> both branches keep their own phase: +1 step fills counter 1, and -1 step, the same as
    // 15, puts -1 in counter 7. Unscaled, they add up to 2 cos(pi / 8).
    EXPECT_EQ((*t)[0].blocks[0], (std::array<std::int64_t, 8>{0, 1, 0, 0, 0, 0, 0, -1}));
    EXPECT_NEAR(amplitude_sum_value((*t)[0], 1.0).first, 2 * std::cos(M_PI / 8), 1e-15);
}

TEST(BranchWalk, SumValueOfOneBlock) {
    AmplitudeSum sum;
    amplitude_sum_add(sum, 3, 0);
    // Power 3 is 2^(-3/2), or 0.7071 * 0.5, and the scale 2.0 brings it back to 0.7071.
    // Multiplying by powers of two is exact here, so the doubles can be compared for equality.
    EXPECT_EQ(amplitude_sum_value(sum, 2.0).first, 0.7071067811865476 * 0.5 * 2.0);
}

TEST(BranchWalk, ShortTargetFailsAtTheFirstLeaf) {
    const RankProgram p = program_of(3, {{CliffordOp::T, 0, 0}});
    auto sums = walk_exact(p, {{0, 0}});
    ASSERT_FALSE(sums);
    EXPECT_EQ(sums.error(), "qubit 2 of a 3-qubit tableau");
}

TEST(BranchWalk, RefusedGateEndsTheWalk) {
    // The bad gate comes after a T, so it is met once the walk has branched, and its error must
    // still reach the caller.
    auto sums = walk_exact(program_of(2, {{CliffordOp::T, 0, 0}, {CliffordOp::Cz, 1, 1}}), {{0, 0}});
    ASSERT_FALSE(sums);
    EXPECT_EQ(sums.error(), "qubit 1 named twice");
}

// Exact amplitudes against the state vector on random Clifford+T circuits, split into prefixes
// at the first T gates as the run does, and independent of the thread count.
TEST(BranchWalk, ExactSumMatchesTheStateVector) {
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        const std::uint32_t n = 2 + static_cast<std::uint32_t>(seed % 5) * 2;  // 4 .. 12
        const int t = static_cast<int>(4 + seed % 11);                          // up to 14
        const RankProgram p = program_of(n, vop_test::random_clifford_t_gates(n, 6 * static_cast<int>(n), t, seed));
        const StateVector dense = vop_test::dense_clifford_t_state(n, p.ops);
        std::vector<std::vector<std::uint8_t>> targets;
        // The uneven stride thins out the targets, starting 0, 1, 4, 8, 10, 11, so that larger
        // registers stay affordable.
        for (std::uint64_t i = 0; i < (std::uint64_t{1} << n); i += 1 + (i * 7) % 5) targets.push_back(vop_test::basis_bytes(n, i));
        auto one = walk_exact(p, targets, 1);
        auto many = walk_exact(p, targets, 4);
        ASSERT_TRUE(one) << one.error();
        ASSERT_TRUE(many) << many.error();
        // The counters are integers, so results can be compared exactly, with no tolerance for the
        // order of addition.
        EXPECT_EQ(*one, *many);
        double scale = 1.0;
        // The walk leaves out one factor of `weight` per T or Tdg gate, so the scale is weight to
        // the power t.
        for (int i = 0; i < t; ++i) scale *= weight;
        for (std::size_t k = 0; k < targets.size(); ++k) {
            std::uint64_t index = 0;
            // Undoes basis_bytes: qubit 0 is the highest bit of the dense index.
            for (std::uint32_t q = 0; q < n; ++q) index |= std::uint64_t{targets[k][q]} << (n - 1 - q);
            const auto [re, im] = amplitude_sum_value((*one)[k], scale);
            ASSERT_NEAR(re, dense.re[index], 1e-12) << seed << " " << index;
            ASSERT_NEAR(im, dense.im[index], 1e-12) << seed << " " << index;
        }
    }
}

TEST(BranchWalk, SampledItemsAndThreads) {
    const RankProgram p = program_of(3, {{CliffordOp::H, 0, 0}, {CliffordOp::T, 0, 0}, {CliffordOp::Cx, 0, 1},
                                         {CliffordOp::Tdg, 1, 0}, {CliffordOp::H, 2, 0}, {CliffordOp::T, 2, 0}});
    const std::vector<std::vector<std::uint8_t>> targets = {{0, 0, 0}, {1, 1, 1}};
    // With no items to run, the result still has one sum per target, and they are empty.
    auto none = stabrank_walk_branches(0, targets.size(), 4, stabrank_sample_item(0, 9, p, targets));
    ASSERT_TRUE(none);
    EXPECT_TRUE((*none)[0].blocks.empty());
    auto one = stabrank_walk_branches(2, targets.size(), 1, stabrank_sample_item(65, 9, p, targets));
    ASSERT_TRUE(one);
    std::int64_t terms = 0;
    for (const auto& block : (*one)[0].blocks) {
        // Absolute values are added because a phase of 8 steps or more is counted negatively.
        // Opposite phases would cancel within a counter, so 65 also shows that no two samples did.
        for (const std::int64_t c : block) terms += c < 0 ? -c : c;
    }
    EXPECT_EQ(terms, 65);  // every branch reaches 000 with a nonzero amplitude
    // Includes more threads than the two work items; the sampled branches must not depend on which
    // thread runs them.
    for (const unsigned threads : {2u, 8u, 16u}) {
        auto other = stabrank_walk_branches(2, targets.size(), threads, stabrank_sample_item(65, 9, p, targets));
        ASSERT_TRUE(other);
        EXPECT_EQ(*one, *other);
    }
    auto reseeded = stabrank_walk_branches(2, targets.size(), 1, stabrank_sample_item(65, 10, p, targets));
    EXPECT_NE(*one, *reseeded);
}

TEST(BranchWalk, AFailingWorkerEndsTheRun) {
    // Throws for item 3 only. The caller gets a fixed message instead of the exception's own text,
    // with one thread as well as with four.
    const BranchItemFn throws = [](std::uint64_t i, std::vector<AmplitudeSum>&) -> TableauStatus {
        if (i == 3) throw std::runtime_error("injected");
        return std::nullopt;
    };
    for (const unsigned threads : {1u, 4u}) {
        auto sums = stabrank_walk_branches(8, 1, threads, throws);
        ASSERT_FALSE(sums);
        EXPECT_EQ(sums.error(), "a branch walk does not panic");
    }
    // The first worker in start order that refused gives the message.
    const BranchItemFn refuses = [](std::uint64_t, std::vector<AmplitudeSum>&) -> TableauStatus {
        return tableau_qubit_out_of_range(4, 2);
    };
    EXPECT_EQ(stabrank_walk_branches(5, 1, 3, refuses).error(), "qubit 4 of a 2-qubit tableau");
}

}  // namespace
}  // namespace vop
