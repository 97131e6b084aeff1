/*
 * Checks noisy simulation by trajectories, where the shots are divided among the branches of each
 * channel and each leaf of the resulting tree holds the shots that share one path. The tree tests
 * hand a program of gate and channel ops to noisy_run_tree and examine its leaves, counts and
 * work. The run tests give gates and noise events to noisy_run_trees, then compare counts and
 * expectations with a density matrix built from the same channels. Results must depend on the seed
 * alone, not on the depth limit or the number of threads. Memory failures are provoked in child
 * processes.
 */
#include "sim/noisy/trajectories.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "core/bits.hpp"
#include "core/splitmix.hpp"
#include "sim/noisy/density.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/readouts.hpp"
#include "test_support.hpp"

namespace vop::noisy {
namespace {

SvOp trajectories_hadamard(std::uint32_t q) {
    const double h = 1 / std::sqrt(2.0);
    return one_qubit_op(q, {h, 0}, {h, 0}, {h, 0}, {-h, 0});
}

SvOp trajectories_cx(std::uint32_t c, std::uint32_t t) {
    SvOp op;
    op.qubits = {c, t};
    op.matrix.assign(16, {0, 0});
    op.matrix[0] = op.matrix[5] = op.matrix[11] = op.matrix[14] = {1, 0};
    return op;
}

// The operand is an integer field, so the probability travels as the bit pattern of the double.
NoisyOp channel(std::uint32_t kind, std::uint32_t qubit, double p) {
    NoisyOp op;
    op.kind = kind;
    op.qubit = qubit;
    op.operand = double_bits(p);
    return op;
}

// The operand is an index into the program's gates, and the kind keeps its default, which marks a
// gate.
NoisyOp gate(std::uint64_t index) {
    NoisyOp op;
    op.operand = index;
    return op;
}

// Comparing generator states compares how many numbers the calls consumed. A draw at 0.7 mirrors
// the draw at 0.3 on the same stream, so both take equally many.
TEST(BinomialDraw, SymmetryAndDrawCounts) {
    std::uint64_t a = 5, b = 5;
    EXPECT_EQ(binomial_draw(20, 0.7, a), 20 - binomial_draw(20, 0.3, b));
    EXPECT_EQ(a, b);
    std::uint64_t s = 9, t = 9;
    // Eight trials take exactly eight numbers, one for each.
    binomial_draw(8, 0.25, s);
    for (int i = 0; i < 8; ++i) splitmix64_next(t);
    EXPECT_EQ(s, t);
    std::uint64_t u = 9;
    binomial_draw(9, 0.25, u);
    EXPECT_NE(u, 9u);
    std::uint64_t v = 9;
    // A certain result consumes nothing, so v is still at its seed after both calls.
    EXPECT_EQ(binomial_draw(50, 0.0, v), 0u);
    EXPECT_EQ(binomial_draw(50, 1.0, v), 50u);
    EXPECT_EQ(v, 9u);
}

// Channels sit between the gates in the op list: kind 2 acts on qubit 0 before the CNOT, kind 3 on
// qubit 1 after it. Tests that change p.ops leave the gates in place, since ops refer to them by
// index.
TrajectoryProgram bell_program() {
    TrajectoryProgram p;
    p.qubits = 2;
    p.gates = {trajectories_hadamard(0), trajectories_cx(0, 1)};
    p.ops = {gate(0), channel(2, 0, 0.3), gate(1), channel(3, 1, 0.2)};
    p.observables = {{{1.0, {{0, U'Z'}, {1, U'Z'}}}}, {{0.5, {{0, U'X'}, {1, U'X'}}}}};
    return p;
}

// Zero shots give no leaf and no work. Without channels all the shots share one leaf with an empty
// path, and the work is 2, one application per gate however many shots there are.
TEST(TrajectoryTrees, EmptyAndNoiselessTrees) {
    TrajectoryProgram p = bell_program();
    auto none = noisy_run_tree(p, 0, 1);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->leaves.empty());
    EXPECT_EQ(none->work, 0u);
    p.ops = {gate(0), gate(1)};
    auto clean = noisy_run_tree(p, 100, 1);
    ASSERT_TRUE(clean);
    ASSERT_EQ(clean->leaves.size(), 1u);
    EXPECT_TRUE(clean->leaves[0].path.empty());
    EXPECT_EQ(clean->leaves[0].shots, 100u);
    EXPECT_EQ(clean->work, 2u);
}

TEST(TrajectoryTrees, CertainAndImpossibleChannels) {
    TrajectoryProgram p;
    p.qubits = 1;
    p.gates = {trajectories_hadamard(0)};
    p.ops = {channel(3, 0, 0.0), channel(2, 0, 1.0), channel(4, 0, 0.5)};
    auto r = noisy_run_tree(p, 50, 3);
    ASSERT_TRUE(r);
    std::uint64_t total = 0;
    for (const TrajectoryLeaf& leaf : r->leaves) {
        // Every shot left the identity at the certain channel; the damping of a qubit in 0 or 1
        // after X, Y or Z: X and Y leave it in 1 (both branches possible), Z keeps 0 (no branch).
        ASSERT_FALSE(leaf.path.empty());
        // A path records the op index of each choice. The first is op 1 because the channel of
        // probability 0 at op 0 adds no entry.
        EXPECT_EQ(leaf.path[0].op, 1u);
        total += leaf.shots;
    }
    EXPECT_EQ(total, 50u);
}

// Work is what the limit may change: a limit of 1 applies more gates than a limit of 8. The draws
// must therefore not depend on the order in which branches are run. Leaves are sorted by path
// before they are compared, as their order may differ.
TEST(TrajectoryTrees, DepthLimitChangesWorkNotResults) {
    TrajectoryProgram p = bell_program();
    p.depth_limit = 1;
    auto deferred = noisy_run_tree(p, 2000, 11);
    p.depth_limit = 8;
    auto nested = noisy_run_tree(p, 2000, 11);
    ASSERT_TRUE(deferred && nested);
    EXPECT_EQ(deferred->counts, nested->counts);
    auto sorted = [](std::vector<TrajectoryLeaf> leaves) {
        std::vector<std::pair<std::vector<BranchChoice>, std::uint64_t>> out;
        for (auto& leaf : leaves) out.emplace_back(leaf.path, leaf.shots);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(sorted(deferred->leaves), sorted(nested->leaves));
    EXPECT_GT(deferred->work, nested->work);
}

TEST(TrajectoryTrees, GoldenTreeOfOneSeed) {
    // Locks the stream: a change to the order of the draws changes these figures.
    TrajectoryProgram p = bell_program();
    p.readout.uniform = 0.1;
    // The limit is part of the locked figures, since the work depends on it.
    p.depth_limit = 2;
    auto tree = noisy_run_tree(p, 1000, 7);
    ASSERT_TRUE(tree);
    std::vector<std::pair<std::vector<BranchChoice>, std::uint64_t>> leaves;
    for (const TrajectoryLeaf& leaf : tree->leaves) leaves.emplace_back(leaf.path, leaf.shots);
    std::uint64_t folded = 0;
    for (const auto& [path, shots] : leaves) {
        // The fold depends on the order of the leaves and of the choices in each path, so a
        // reordering shows as well as a changed count. Overflow wraps, as it does for unsigned
        // integers.
        for (const BranchChoice& choice : path) folded = folded * 31 + choice.op * 16 + choice.branch;
        folded = folded * 31 + shots;
    }
    // Only the readout changes the pair's parity: 2 x 0.1 x 0.9 = 0.18 odd (here 0.171).
    EXPECT_EQ(tree->counts, (std::map<std::uint64_t, std::uint64_t>{{0, 397}, {1, 87}, {2, 84}, {3, 432}}));
    EXPECT_EQ(leaves.size(), 8u);
    EXPECT_EQ(folded, 1500893819004972390u);
    EXPECT_EQ(tree->work, 11u);
}

// Flipping each of the three zeros gives 111, which is 7.
TEST(TrajectoryTrees, ReadoutFlips) {
    TrajectoryProgram p;
    p.qubits = 3;
    p.readout.uniform = 1.0;
    auto all = noisy_run_tree(p, 10, 1);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->counts, (std::map<std::uint64_t, std::uint64_t>{{7, 10}}));
    // A per-qubit list replaces the uniform rate, even for qubits it does not reach. Its one pair
    // flips qubit 0 from 0 to 1 with certainty and leaves the others alone, giving 100, which is 4
    // because qubit 0 is the highest bit.
    p.readout.per_qubit = std::vector<std::pair<double, double>>{{1.0, 0.0}};
    auto first = noisy_run_tree(p, 10, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->counts, (std::map<std::uint64_t, std::uint64_t>{{4, 10}}));
}

// Counts against the outcome probabilities: an outcome counted that cannot happen fails at once;
// over the others a chi-square with at most 7 degrees of freedom stays below 40 except with a
// probability far below 1e-5. Every shot is counted once.
void expect_counts_follow(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& counts,
                          const std::vector<double>& probabilities, std::uint64_t shots, int circuit) {
    std::uint64_t total = 0;
    for (const auto& [outcome, count] : counts) {
        total += count;
        // The assertion guards the indexing below. It leaves this helper but not the calling test.
        ASSERT_LT(outcome, probabilities.size()) << "circuit " << circuit;
        EXPECT_GT(probabilities[outcome], 1e-12)
            << "circuit " << circuit << ": outcome " << outcome << " cannot happen, yet was counted " << count << " times";
    }
    EXPECT_EQ(total, shots) << "circuit " << circuit;
    double chi = 0;
    for (std::uint64_t outcome = 0; outcome < probabilities.size(); ++outcome) {
        std::uint64_t seen = 0;
        for (const auto& [o, c] : counts) seen += o == outcome ? c : 0;
        const double expected = probabilities[outcome] * static_cast<double>(shots);
        // Outcomes of probability zero are left out, as they would divide by zero. For two
        // outcomes expected 10000 times each and seen 10100 and 9900 times, the sum is 1 + 1 = 2.
        if (probabilities[outcome] > 1e-12) {
            const double d = static_cast<double>(seen) - expected;
            chi += d * d / expected;
        }
    }
    EXPECT_LT(chi, 40.0) << "circuit " << circuit;
}

TEST(TrajectoryRuns, TheSameForAnyThreadCountAndConvergeToTheDensityMatrix) {
    std::uint64_t s = 77;
    for (int circuit = 0; circuit < 3; ++circuit) {
        const std::uint32_t n = 3;
        std::vector<SvOp> gates;
        std::vector<NoiseEvent> events;
        for (int g = 0; g < 6; ++g) {
            const auto q = static_cast<std::uint32_t>(splitmix64_next(s) % n);
            const bool two = splitmix64_next(s) % 2 == 0;
            gates.push_back(two ? trajectories_cx(q, (q + 1) % n) : trajectories_hadamard(q));
            events.push_back({0, gates.size() - 1, 0.0});
            if (two) {
                // Both qubits share the operand, the first in the low 32 bits and the second in
                // the high 32. Qubits 1 and 2 give 1 + 2 * 2^32 = 8589934593.
                events.push_back({1, q | (static_cast<std::uint64_t>((q + 1) % n) << 32), 0.05});
            } else {
                events.push_back({2, q, 0.1});
                events.push_back({4, q, 0.2});
            }
            events.push_back({3, q, 0.05});
        }
        const std::vector<std::vector<ObservableTerm>> observables = {{{1.0, {{0, U'Z'}}}}, {{1.0, {{1, U'X'}, {2, U'X'}}}},
                                                                      {{1.0, {{0, U'Z'}, {2, U'Z'}}}}};
        auto one = noisy_run_trees(gates, n, events, {}, observables, 20000, 5, 4, 1);
        auto eight = noisy_run_trees(gates, n, events, {}, observables, 20000, 5, 4, 8);
        ASSERT_TRUE(one && eight);
        EXPECT_EQ(one->counts, eight->counts);
        // The expectations are doubles compared exactly, so the partial sums must be combined in
        // an order that does not depend on the threads.
        EXPECT_EQ(one->expectations, eight->expectations);
        EXPECT_EQ(one->gate_applications, eight->gate_applications);

        // The same channels in the same places as one density matrix.
        std::vector<NoisyStep> steps;
        for (const NoiseEvent& e : events) {
            if (e.kind == 0) {
                steps.emplace_back(gates[e.operand]);
                continue;
            }
            // The marker tells builtin_channels_after the gate's width and qubits. It is not
            // itself added to the steps, because the event of kind 0 has already added the real
            // gate.
            SvOp marker;
            if (e.kind == 1) {
                marker = trajectories_cx(static_cast<std::uint32_t>(e.operand & 0xFFFFFFFF), static_cast<std::uint32_t>(e.operand >> 32));
                for (auto& c : builtin_channels_after(marker, {0, e.probability, 0, 0, 0})) steps.emplace_back(c);
            } else {
                marker = trajectories_hadamard(static_cast<std::uint32_t>(e.operand));
                // The kinds do not follow the order of the strengths: 2 sets the first, 3 the
                // fourth and 4 the third. One nonzero strength at a time keeps other channels out
                // of the matrix.
                const NoiseStrengths strengths = e.kind == 2   ? NoiseStrengths{e.probability, 0, 0, 0, 0}
                                                 : e.kind == 3 ? NoiseStrengths{0, 0, 0, e.probability, 0}
                                                               : NoiseStrengths{0, 0, e.probability, 0, 0};
                for (auto& c : builtin_channels_after(marker, strengths)) steps.emplace_back(c);
            }
        }
        auto rho = density_from_noisy_ops(n, steps);
        ASSERT_TRUE(rho);
        for (std::size_t j = 0; j < observables.size(); ++j) {
            vop::Observable o;
            o.coeff = 1.0;
            o.pauli = observables[j][0].factors;
            const double exact = dm_pauli_expectation(*rho, o);
            // The allowance is five times the error reported with the estimate. The small constant
            // matters when that error is 0, where rounding alone could fail the comparison.
            EXPECT_NEAR(one->expectations[j].first, exact, 5 * one->expectations[j].second + 1e-12)
                << "circuit " << circuit << " observable " << j;
        }
        // The readout error is 0 here to match the default readout passed to both runs.
        expect_counts_follow(one->counts, dm_readout_probabilities(*rho, 0.0), 20000, circuit);
    }
}

// A noiseless qubit 2 that nothing touches, and noise that never changes what is measured
// (dephasing): half the outcomes cannot happen, and none of them may be counted.
TEST(TrajectoryRuns, ImpossibleOutcomesAreNeverCounted) {
    const std::vector<SvOp> gates = {trajectories_hadamard(0), trajectories_cx(0, 1)};
    // The first dephasing acts on the CNOT's control, where a Z commutes with the gate, and the
    // later ones only change phases. The outcome probabilities therefore stay those of the
    // noiseless circuit.
    const std::vector<NoiseEvent> events = {{0, 0, 0.0}, {3, 0, 0.3}, {0, 1, 0.0}, {3, 1, 0.2}, {3, 0, 0.2}};
    auto run = noisy_run_trees(gates, 3, events, {}, {}, 20000, 9, 4, 2);
    ASSERT_TRUE(run);
    // Outcome bits read q0 first: 000 and 110 (index 6), one half each.
    expect_counts_follow(run->counts, {0.5, 0, 0, 0, 0, 0, 0.5, 0}, 20000, 0);
}

// 28 qubits (4 GiB) with 1 GiB to spare: the first state cannot be had.
void first_state_under_a_cap() {
    vop_test::cap_address_space(std::uint64_t{1} << 30);
    vop_test::exit_with_failure_text(noisy_run_trees({trajectories_hadamard(0)}, 28, {{0, 0, 0.0}, {3, 0, 0.5}}, {}, {}, 100, 1, 4, 1));
}

// 24 qubits (256 MiB) with 384 MiB to spare: the first state fits, the copy for a second
// branch of the dephasing does not. On one processor, so that no thread's stack and heap arena
// take the room first.
void branch_copy_under_a_cap() {
    // A named object lives until the function ends, so it covers the whole run; a temporary would
    // be destroyed at the end of its own statement.
    const SvProcessorOverride one(1);
    // The cap leaves 402653184 bytes. One state takes 268435456, and the remaining 134217728 are
    // half of what the copy needs. With 100 shots at probability 0.5, both branches receive shots,
    // so the copy is requested.
    vop_test::cap_address_space(std::uint64_t{384} << 20);
    vop_test::exit_with_failure_text(noisy_run_trees({trajectories_hadamard(0)}, 24, {{0, 0, 0.0}, {3, 0, 0.5}}, {}, {}, 100, 1, 4, 1));
}

TEST(TrajectoryRuns, AStateThatCannotBeAllocatedIsTheStateVectorsMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory cannot live under the memory cap this test sets";
#endif
    // EXPECT_EXIT runs the function in a child process, so the memory cap does not affect later
    // tests. The pattern is anchored at both ends, so any other text on standard error fails it.
    // The size is 2^28 amplitudes of 16 bytes.
    EXPECT_EXIT(first_state_under_a_cap(), ::testing::ExitedWithCode(0),
                "^a state of 28 qubits needs 4294967296 bytes of memory, which could not be allocated; run fewer "
                "qubits or another method\n$");
    EXPECT_EXIT(branch_copy_under_a_cap(), ::testing::ExitedWithCode(0),
                "^a state of 24 qubits needs 268435456 bytes of memory, which could not be allocated; run fewer "
                "qubits or another method\n$");
}

// Qubit 3 does not exist in a register of two, and the message gives the gate's zero-based index.
TEST(TrajectoryRuns, RefuseGatesOutsideTheRegisterBeforeRunning) {
    auto r = noisy_run_trees({trajectories_hadamard(3)}, 2, {{0, 0, 0.0}}, {}, {}, 10, 1, 1, 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "BadGate(0)");
}

}  // namespace
}  // namespace vop::noisy
