/*
 * Runs hand-built programs with mid-circuit measurements, resets and conditional jumps through the
 * branching state-vector code. A test fills a DynamicCircuit and passes it to dynamic_walk_counts
 * for seeded shot counts, or to dynamic_mix for expectation values weighed over the branches. A
 * gate step holds only an index, so ops and gates have to be filled in the same order. The last
 * tests call the helpers for final measurements, collapse and the memory limit directly.
 */
#include "run/dynamic.hpp"
#include "sim/statevector/state.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vop::dynamic {
namespace {

using qasm::Step;

Step dynamic_gate(std::uint64_t op) { return Step{Step::Gate{op}}; }
Step dynamic_measure(std::uint32_t q, std::uint32_t b) { return Step{Step::Measure{q, b}}; }
Step dynamic_reset(std::uint32_t q) { return Step{Step::Reset{q}}; }
// With negate false the jump is taken when the listed bits equal value; target is an index into
// the steps.
Step dynamic_jump_if(std::vector<std::uint32_t> bits, std::uint64_t value, bool negate, std::uint64_t target) {
    return Step{Step::JumpIf{std::move(bits), value, negate, target}};
}

const double r = 1.0 / std::sqrt(2.0);
SvOp h(std::uint32_t q) { return one_qubit_op(q, {r, 0}, {r, 0}, {r, 0}, {-r, 0}); }
SvOp x(std::uint32_t q) { return one_qubit_op(q, {0, 0}, {1, 0}, {1, 0}, {0, 0}); }
// The kind is H even beside an x matrix: this entry tells which qubit the gate step touches, while
// the amplitudes change by the SvOp at the same index.
qasm::Op op_on(std::uint32_t q) { return qasm::Op{qasm::GateKind::H, {q}, {}}; }

struct DynamicCircuit {
    std::vector<Step> steps;
    std::vector<qasm::Op> ops;
    std::vector<SvOp> gates;
    std::uint32_t n = 1;
    std::uint32_t bits = 1;
};

// Starts one fresh state at step 0 and lets the walk add its leaves to counts. An error from
// making the state or from the walk is handed back as it is.
Result<BranchCounts> dynamic_walk_counts(const DynamicCircuit& c, std::uint64_t shots, std::uint64_t seed, std::uint64_t limit = 16) {
    WalkContext context{c.steps, c.bits, seed, limit};
    BranchCounts counts;
    auto state = state_vector_new(c.n);
    if (!state) return std::move(state).take_error();
    // The register is sized from the steps as well as the declared bits, since a step may write a
    // bit beyond those declared.
    auto ok = dynamic_walk_sv(context, 0, std::move(*state), BitRegister(bit_register_length(c.steps, c.bits), 0),
                              shots, counts, c.gates);
    if (!ok) return std::move(ok).take_error();
    // The walk records its peak in the context, so it has to be copied into the answer.
    counts.peak = context.peak;
    return counts;
}

// Takes no shots or seed: the values are weighed by branch probability, not sampled.
Result<MixtureResult> dynamic_mix(const DynamicCircuit& c, std::vector<std::vector<PauliTerm>> observables, std::uint64_t limit = 16) {
    auto state = state_vector_new(c.n);
    if (!state) return std::move(state).take_error();
    return dynamic_run_sv(c.steps, c.ops, c.bits, std::move(*state), observables, limit, c.gates);
}

// h q0; measure q0 -> b0; if (b0 == 1) x q1; measure q1 -> b1.
DynamicCircuit feed_forward() {
    DynamicCircuit c;
    c.n = 2;
    c.bits = 2;
    c.gates = {h(0), x(1)};
    c.ops = {op_on(0), op_on(1)};
    // The jump is the inverse of the source's if: when b0 is 0 it goes to step 4 and skips the x
    // at step 3, so the x runs just when b0 read 1.
    c.steps = {dynamic_gate(0), dynamic_measure(0, 0), dynamic_jump_if({0}, 0, false, 4), dynamic_gate(1), dynamic_measure(1, 1)};
    return c;
}

TEST(DynamicWalk, FeedForwardCountsFollowTheMeasuredBit) {
    auto counts = dynamic_walk_counts(feed_forward(), 1000, 5);
    ASSERT_TRUE(counts) << counts.error();
    std::uint64_t total = 0;
    for (const auto& [key, n] : counts->counts) {
        EXPECT_TRUE(key == "00" || key == "11") << key;
        total += n;
    }
    EXPECT_EQ(total, 1000u);
    EXPECT_EQ(counts->leaves, 2u);
    EXPECT_EQ(counts->peak, 2u);
    auto again = dynamic_walk_counts(feed_forward(), 1000, 5);
    EXPECT_EQ(again->counts, counts->counts);
}

TEST(DynamicWalk, BranchLimitOfOneFailsAtTheFirstSplit) {
    // The limit of 1 leaves no room for the second state that measuring the superposed q0 needs.
    auto counts = dynamic_walk_counts(feed_forward(), 100, 1, 1);
    ASSERT_FALSE(counts);
    EXPECT_EQ(counts.error(),
              "this program's measurements branch into more states at once than the job's memory holds (it holds 1 at "
              "once); measure fewer qubits in the middle of the circuit, or use fewer qubits");
}

TEST(DynamicWalk, ResetOfACertainOneFlipsWithoutSplitting) {
    DynamicCircuit c;
    c.gates = {x(0)};
    c.ops = {op_on(0)};
    // After the x the qubit is surely 1, so the reset has one outcome to follow, and all 50 shots
    // then read 0.
    c.steps = {dynamic_gate(0), dynamic_reset(0), dynamic_measure(0, 0)};
    auto counts = dynamic_walk_counts(c, 50, 9);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->counts, (std::map<std::string, std::uint64_t>{{"0", 50}}));
    EXPECT_EQ(counts->peak, 1u);
    EXPECT_EQ(counts->leaves, 1u);
}

TEST(DynamicWalk, NoDeclaredBitsGivesTheEmptyKeyAndJumpsPastTheEndStop) {
    DynamicCircuit c;
    c.bits = 0;
    c.gates = {h(0), x(0)};
    c.ops = {op_on(0), op_on(0)};
    // Bit 3 is written though none is declared, so the register needs 4 places. Reading 1 jumps to
    // 99, past the 4 steps, and ends there; reading 0 runs the x. Both ends fall under the empty
    // key, which covers declared bits only.
    c.steps = {dynamic_gate(0), dynamic_measure(0, 3), dynamic_jump_if({3}, 1, false, 99), dynamic_gate(1)};
    EXPECT_EQ(bit_register_length(c.steps, 0), 4u);
    auto counts = dynamic_walk_counts(c, 64, 2);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->counts.size(), 1u);
    EXPECT_EQ(counts->counts.at(""), 64u);
}

TEST(DynamicMixture, FinalMeasurementsAreNotBranched) {
    DynamicCircuit c;
    c.gates = {h(0)};
    c.ops = {op_on(0)};
    c.steps = {dynamic_gate(0), dynamic_measure(0, 0)};
    auto m = dynamic_mix(c, {{PauliTerm{0, U'X'}}});
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->leaves, 1u);
    // X is 1 on the superposed state. Had the measurement been branched, each half would give 0
    // and there would be two leaves, as the counts below do have.
    EXPECT_NEAR(m->values[0], 1.0, 1e-12);
    auto counts = dynamic_walk_counts(c, 200, 3);
    EXPECT_EQ(counts->leaves, 2u);
}

TEST(DynamicMixture, FeedForwardWeighsBothBranches) {
    auto m = dynamic_mix(feed_forward(), {{PauliTerm{1, U'Z'}}, {PauliTerm{0, U'Z'}, PauliTerm{1, U'Z'}}});
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->leaves, 2u);
    // The branches are 00 and 11 at weight one half: Z on q1 gives 0.5 - 0.5 = 0, while the
    // product of both Z is 1 in each.
    EXPECT_NEAR(m->values[0], 0.0, 1e-12);
    EXPECT_NEAR(m->values[1], 1.0, 1e-12);
}

// One qubit put in superposition, measured and reset k times: 2^k branches of equal weight.
DynamicCircuit many_ways(std::uint32_t k) {
    DynamicCircuit c;
    c.bits = k;
    c.gates.push_back(h(0));
    c.ops.push_back(op_on(0));
    // The reset brings the qubit back to 0, so the next h splits evenly again whatever was read
    // before.
    for (std::uint32_t b = 0; b < k; ++b) {
        c.steps.push_back(dynamic_gate(0));
        c.steps.push_back(dynamic_measure(0, b));
        c.steps.push_back(dynamic_reset(0));
    }
    return c;
}

TEST(DynamicMixture, LeafLimit) {
    // 2^12 = 4096 leaves are still followed, though the state limit is 16: that limit bounds
    // states held at once, not leaves. One more round would make 8192 and is refused.
    auto ok = dynamic_mix(many_ways(12), {{PauliTerm{0, U'Z'}}});
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->leaves, 4096u);
    EXPECT_NEAR(ok->values[0], 1.0, 1e-9);
    auto over = dynamic_mix(many_ways(13), {{PauliTerm{0, U'Z'}}});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(),
              "this program's measurements branch 4096+ ways, more than the exact expectation values follow; ask for "
              "counts, whose shots split only where they fall");
}

TEST(DynamicFlags, FinalMeasurements) {
    std::vector<qasm::Op> ops{op_on(0)};
    // A later measurement into the same bit leaves the first final; one of the same qubit does not.
    std::vector<Step> steps{dynamic_measure(0, 0), dynamic_measure(1, 0), dynamic_measure(0, 1)};
    // True marks a final measurement, one whose outcome and qubit are not used later.
    EXPECT_EQ(later_use_flags(steps, ops), (std::vector<bool>{false, true, true}));
    // Here the jump reads bit 0 and the gate, by its entry in ops, acts on qubit 0. Steps that are
    // not measurements are flagged false.
    std::vector<Step> read{dynamic_measure(0, 0), dynamic_jump_if({0}, 1, false, 3), dynamic_gate(0)};
    EXPECT_EQ(later_use_flags(read, ops), (std::vector<bool>{false, false, false}));
}

TEST(DynamicStates, CollapseAndLimit) {
    auto state = state_vector_new(1);
    ASSERT_TRUE(state);
    // The fresh state is surely 0, so reading 1 has probability zero and is an error. A qubit
    // outside the state is an error for collapse too, but prob_one answers 0 for it.
    auto ok = collapse_sv_qubit(*state, 0, 1);
    EXPECT_EQ(ok.error(), "qubit 0 cannot read 1");
    EXPECT_EQ(collapse_sv_qubit(*state, 3, 0).error(), "BadGate(0)");
    EXPECT_EQ(*prob_one(*state, 5), 0.0);
    // Two states of 2 qubits beside 256 MiB and the shots' bytes.
    const std::uint64_t v = 64 + 2;
    // The memory is exactly 2^28 + 240 + 132 bytes, which fits two states. With 100 bytes nothing
    // fits, yet the limit stays at 1 and not 0.
    EXPECT_EQ(sv_branch_limit((std::uint64_t{1} << 28) + 24 * 10 + 2 * v, 10, 2), 2u);
    EXPECT_EQ(sv_branch_limit(100, 10, 2), 1u);
}

}  // namespace
}  // namespace vop::dynamic
