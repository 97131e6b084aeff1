/*
 * Tests programs that measure in the middle and act on the result, run on a stabilizer tableau
 * that splits where an outcome is random. The first part builds step lists by hand and sends them
 * down two paths: walk_counts shares shots among the branches, and mix weighs the branches to get
 * exact expectation values. The second part starts from program text and runs whole methods,
 * comparing the tableau with the state vector for one seed. Steps refer to gates by index into the
 * circuit's ops, so the two lists must be kept in step.
 */
#include <gtest/gtest.h>

#include "run/dynamic.hpp"
#include "run/arms.hpp"
#include "run/run_test_support.hpp"

namespace vop::dynamic {
namespace {

using qasm::GateKind;
using qasm::Step;

Step gate(std::uint64_t op) { return Step{Step::Gate{op}}; }
Step measure(std::uint32_t q, std::uint32_t b) { return Step{Step::Measure{q, b}}; }
Step reset(std::uint32_t q) { return Step{Step::Reset{q}}; }
// Jumps to step number target when the listed bits read value, and otherwise goes on to the next
// step.
Step jump_if(std::vector<std::uint32_t> bits, std::uint64_t value, std::uint64_t target) {
    return Step{Step::JumpIf{std::move(bits), value, false, target}};
}

// Defaults to one qubit and one bit; a test that uses more must set n and bits itself.
struct Circuit {
    std::vector<Step> steps;
    std::vector<qasm::Op> ops;
    std::uint32_t n = 1;
    std::uint32_t bits = 1;
};

std::vector<qasm::CliffordGateOps> gates_of(const Circuit& c) {
    auto gates = qasm::clifford_ops_per_gate(c.ops);
    // A fatal assertion cannot be used in a function that returns a value, so a failure is
    // recorded here and an empty list is returned.
    EXPECT_TRUE(gates);
    return gates ? *gates : std::vector<qasm::CliffordGateOps>{};
}

// Walks the circuit from step 0 with a zeroed bit register. Failures to make the tableau or to
// walk come back as errors, so tests can check their text.
Result<BranchCounts> walk_counts(const Circuit& c, std::uint64_t shots, std::uint64_t seed,
                                 std::uint64_t limit = tableau_branch_limit) {
    WalkContext context{c.steps, c.bits, seed, limit};
    BranchCounts counts;
    auto tableau = new_tableau(c.n);
    if (!tableau) return fail(fmt_tableau_error(tableau.error()));
    const auto gates = gates_of(c);
    auto ok = dynamic_walk_tableau(context, 0, std::move(*tableau),
                                   BitRegister(bit_register_length(c.steps, c.bits), 0), shots, counts, gates);
    if (!ok) return std::move(ok).take_error();
    // The walk keeps its peak in the context, so it has to be copied out before the context goes
    // away.
    counts.peak = context.peak;
    return counts;
}

// Follows the branches to their ends and returns one value per observable, in the order given; it
// takes no shots and no seed.
Result<MixtureResult> mix(const Circuit& c, std::vector<std::vector<PauliTerm>> observables) {
    auto tableau = new_tableau(c.n);
    if (!tableau) return fail(fmt_tableau_error(tableau.error()));
    return dynamic_run_tableau(c.steps, c.ops, c.bits, std::move(*tableau), observables, gates_of(c));
}

// h q0; cx q0, q1; measure q0 -> b0; if (b0 == 1) x q1; measure q1 -> b1: the second reading is
// settled by the first, and the fed-forward x always leaves q1 at 0.
Circuit bell_fed_forward() {
    Circuit c;
    c.n = 2;
    c.bits = 2;
    c.ops = {{GateKind::H, {0}, {}}, {GateKind::Cx, {0, 1}, {}}, {GateKind::X, {1}, {}}};
    // Step 3 jumps to step 5 when b0 is 0, passing over gate(2), the x on q1. When b0 is 1 the
    // walk falls through and applies it.
    c.steps = {gate(0), gate(1), measure(0, 0), jump_if({0}, 0, 5), gate(2), measure(1, 1)};
    return c;
}

TEST(DynamicTableauWalk, BellPairSplitsOnceAndTheSecondReadingIsSettled) {
    auto counts = walk_counts(bell_fed_forward(), 1000, 7);
    ASSERT_TRUE(counts) << counts.error();
    ASSERT_EQ(counts->counts.size(), 2u);
    // Bit 0 is the last character, so "01" means b0 = 1 and b1 = 0. Both keys have b1 = 0, as the
    // x undoes the correlation.
    EXPECT_EQ(counts->counts["00"] + counts->counts["01"], 1000u);
    // A fair split of 1000 shots lies near 500; 400 is a loose floor that still catches a lopsided
    // one.
    EXPECT_GT(counts->counts["00"], 400u);
    EXPECT_GT(counts->counts["01"], 400u);
    EXPECT_EQ(counts->leaves, 2u);
    EXPECT_EQ(counts->peak, 2u);
    // A single split takes one draw per shot; the settled second reading takes none.
    // The context holds a view of the steps, so the circuit must outlive it.
    const Circuit c = bell_fed_forward();
    WalkContext context{c.steps, 2, 7, 64};
    // Saved so that the number of draws can be worked out from how far the state moves.
    const auto before = context.random_state;
    BranchCounts again;
    auto tableau = new_tableau(2);
    ASSERT_TRUE(dynamic_walk_tableau(context, 0, *tableau, BitRegister(2, 0), 1000, again, gates_of(c)));
    // A draw adds the same constant to the state, so 1000 draws move it by 1000 times that,
    // wrapping as unsigned arithmetic does. An extra draw for the second reading would show here.
    EXPECT_EQ(context.random_state, before + 1000 * 0x9e3779b97f4a7c15ull);
    EXPECT_EQ(again.counts, counts->counts);
}

TEST(DynamicTableau, DeterminedOutcomesNeverSplit) {
    // x q0; measure q0 -> b0; reset q0; measure q0 -> b1.
    Circuit c;
    c.n = 1;
    c.bits = 2;
    c.ops = {{GateKind::X, {0}, {}}};
    c.steps = {gate(0), measure(0, 0), reset(0), measure(0, 1)};
    // With a limit of 1 a split would be refused, as the last test of this group shows, so success
    // means that neither the measurements nor the reset branched.
    auto counts = walk_counts(c, 50, 1, 1);
    ASSERT_TRUE(counts) << counts.error();
    // The first reading is 1 and the one after the reset is 0, written with bit 0 last as "01".
    EXPECT_EQ(counts->counts, (std::map<std::string, std::uint64_t>{{"01", 50}}));
    EXPECT_EQ(counts->leaves, 1u);
    // The qubit ends in state 0, where Z gives 1 and X gives 0.
    auto mixture = mix(c, {{{0, U'Z'}}, {{0, U'X'}}});
    ASSERT_TRUE(mixture) << mixture.error();
    EXPECT_EQ(mixture->leaves, 1u);
    EXPECT_EQ(mixture->values, (std::vector<double>{1.0, 0.0}));
}

TEST(DynamicTableauMixture, WeighsEachBranchAndZeroExpectationsAddNothing) {
    auto mixture = mix(bell_fed_forward(), {{{1, U'Z'}}, {{0, U'Z'}}, {{0, U'X'}}});
    ASSERT_TRUE(mixture) << mixture.error();
    EXPECT_EQ(mixture->leaves, 2u);
    // q1 always ends at 0; q0 reads 0 or 1 with weight 1/2 each; X on q0 is 0 on both leaves.
    EXPECT_EQ(mixture->values, (std::vector<double>{1.0, 0.0, 0.0}));
}

// Thirteen qubits each put in superposition and measured in the middle.
Circuit thirteen_splits() {
    Circuit c;
    c.n = 13;
    c.bits = 13;
    for (std::uint32_t q = 0; q < 13; ++q) {
        c.ops.push_back({GateKind::H, {q}, {}});
        c.steps.push_back(gate(q));
        c.steps.push_back(measure(q, q));
        // One bit cannot read 7, so the jump is not taken, and its target is the next step anyway.
        // The size is read before the push, so for q = 0 the jump sits at step 2 and aims at step
        // 3.
        c.steps.push_back(jump_if({q}, 7, c.steps.size() + 1));
    }
    return c;
}

TEST(DynamicTableauMixture, LeafLimitWhileTheWalkSucceeds) {
    // Thirteen even splits would give 2^13 = 8192 branches, twice the 4096 that the message
    // allows.
    auto mixture = mix(thirteen_splits(), {});
    ASSERT_FALSE(mixture);
    EXPECT_EQ(mixture.error(),
              "this program's measurements branch 4096+ ways, more than the exact expectation values follow; ask for "
              "counts, whose shots split only where they fall");
    // The same circuit works for counts, because 100 shots can reach at most 100 different ends.
    auto counts = walk_counts(thirteen_splits(), 100, 3);
    ASSERT_TRUE(counts) << counts.error();
    EXPECT_LE(counts->peak, 1u + 6u);  // 1 + floor(log2(100))
    std::uint64_t total = 0;
    for (const auto& [key, n] : counts->counts) total += n;
    EXPECT_EQ(total, 100u);
}

TEST(DynamicTableau, Refusals) {
    // One qubit by default, so a reset of qubit 3 is out of range.
    Circuit out_of_range;
    out_of_range.steps = {reset(3)};
    Circuit bad_observable = bell_fed_forward();
    // The results are computed while the table is built; the loop then just compares messages.
    struct Case {
        const char* name;
        Result<MixtureResult> got;
        const char* message;
    } cases[] = {
        {"qubit", mix(out_of_range, {}), "qubit 3 of a 1-qubit tableau"},
        {"twice", mix(bad_observable, {{{0, U'Z'}, {0, U'X'}}}), "qubit 0 named twice"},
        {"letter", mix(bad_observable, {{{0, U'Q'}}}), "'Q' is not a Pauli factor"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.got) << c.name;
        EXPECT_EQ(c.got.error(), c.message) << c.name;
    }
    // The counts path must report the same range error as the expectation path.
    auto walked = walk_counts(out_of_range, 5, 1);
    ASSERT_FALSE(walked);
    EXPECT_EQ(walked.error(), "qubit 3 of a 1-qubit tableau");
    // The Bell circuit splits once and needs two states at a time, one more than this limit.
    auto limited = walk_counts(bell_fed_forward(), 10, 1, 1);
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error(), states_at_once_message(1));
    Tableau tableau = *new_tableau(1);
    // A cx on qubits 0 and 1 for a tableau of one qubit: it must be refused with an error naming
    // qubit 1.
    const std::vector<qasm::CliffordGateOps> wide = {{{{qasm::CliffordOp::Cx, 0, 1}}, {0, 1}}};
    EXPECT_EQ(apply_tableau_gate_at(tableau, wide, 0).error(), "qubit 1 of a 1-qubit tableau");
}

}  // namespace
}  // namespace vop::dynamic

namespace vop::run {
namespace {

TEST(BranchingRun, TableauCountsMatchTheStateVectorForTheSameSeed) {
    // The same circuit as bell_fed_forward, this time as program text.
    auto job = run_test::job_of(
        "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; c[0] = measure q[0]; if (c[0]) x q[1]; c[1] = measure q[1];",
        500);
    job.seed = 11;
    RunInput input;
    // The input holds a pointer, so job has to outlive both runs.
    input.job = &job;
    Json by_method[2];
    const char* methods[] = {"stabilizer", "statevector"};
    for (int k = 0; k < 2; ++k) {
        Plan plan;
        plan.method = methods[k];
        plan.memory_bytes = std::uint64_t{1} << 30;
        by_method[k] = Json::object();
        // Each method writes into its own object, so nothing from the first run can leak into the
        // second.
        const auto done = find_circuit_method(methods[k])->run(input, plan, by_method[k]);
        ASSERT_TRUE(done.ok()) << methods[k] << ": " << done.error();
    }
    // Exact equality, not a statistical match: for one seed both methods must share out the shots
    // the same way.
    EXPECT_EQ(by_method[0]["counts"], by_method[1]["counts"]);
    EXPECT_EQ(by_method[0]["dynamic"], by_method[1]["dynamic"]);
    EXPECT_EQ(by_method[0]["dynamic"]["branches_run"], 2);
}

TEST(BranchingRun, TableauRefusesAGateThatIsNotClifford) {
    // The t gate comes after a measurement, so the circuit is a branching one; the refusal must
    // name the gate.
    auto job = run_test::job_of("OPENQASM 3.0; qubit[1] q; bit c; c = measure q[0]; t q[0];", 10);
    RunInput input;
    input.job = &job;
    Plan plan;
    plan.method = "stabilizer";
    Json result = Json::object();
    EXPECT_EQ(find_circuit_method("stabilizer")->run(input, plan, result).error(), "T is not a Clifford gate");
}

}  // namespace
}  // namespace vop::run
