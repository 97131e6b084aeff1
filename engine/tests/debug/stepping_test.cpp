/*
 * Checks how a session moves along one path through its program. Starting a session sets up its
 * state and follows leading jumps; each evolve call then takes one gate, measurement or reset and
 * follows the jumps after it, and returns false at the end. Measurements, and resets on pure
 * states, are settled from the recorded outcomes first, then by certainty or likelihood, and
 * logged as decisions. Seeking backwards restores a checkpoint and replays from there, so the
 * tests also check that the replay repeats the same path.
 */
#include "debug/stepping.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vop::debug {
namespace {

using qasm::Step;

// The outcomes are handed over at the start, because the decisions along the path use them up in
// order.
DebugSession started(const std::string& qasm, std::vector<std::uint8_t> outcomes = {}, const char* method = "auto",
                     const char* noise = nullptr) {
    Json args = Json::object();
    args["qasm"] = qasm;
    args["method"] = method;
    if (noise != nullptr) args["noise"] = Json::parse(noise);
    auto session = open_debug_session(args);
    EXPECT_TRUE(session.ok()) << (session.ok() ? "" : session.error());
    if (!session.ok()) return DebugSession{};
    EXPECT_TRUE(start_debug_session(*session, std::move(outcomes)).ok());
    return std::move(*session);
}

// A hand-made session on the state vector: the steps and ops given, one qubit per op.
DebugSession made(std::vector<Step> steps, std::uint32_t n, std::uint32_t bits, std::vector<SvOp> ops) {
    DebugSession session;
    session.method = DebugMethod::Statevector;
    session.program.num_qubits = n;
    session.program.num_bits = bits;
    session.steps = std::move(steps);
    // The step lines and final flags run parallel to the steps, so both need one entry per step
    // even when they say nothing.
    session.step_lines.assign(session.steps.size(), std::nullopt);
    session.final_flags.assign(session.steps.size(), false);
    // The program's operations must match the matrices index for index, because a gate step refers
    // to both by one number. The kind is X whatever the matrix holds.
    for (const SvOp& op : ops) session.program.ops.push_back(qasm::Op{qasm::GateKind::X, op.qubits, {}});
    session.sv_ops = std::move(ops);
    EXPECT_TRUE(start_debug_session(session, {}).ok());
    return session;
}

void run_to_end(DebugSession& session) {
    while (true) {
        auto taken = evolve_path(session);
        // An error and the end of the path are separate results: an error fails the test, while a
        // false value ends the loop normally.
        ASSERT_TRUE(taken.ok()) << taken.error();
        if (!*taken) return;
    }
}

TEST(DebugStepping, JumpsReadTheFirstListedBitAsTheLowest) {
    std::vector<std::uint8_t> bits = {1, 0};
    // Bits 0 and 1 hold 1 and 0, so the list {0, 1} reads 1 + 2 * 0 = 1 and the jump is taken. The
    // list {1, 0} reads 0 + 2 * 1 = 2 and it is not.
    EXPECT_TRUE(jump_taken(Step::JumpIf{{0, 1}, 1, false, 0}, bits));
    EXPECT_FALSE(jump_taken(Step::JumpIf{{1, 0}, 1, false, 0}, bits));
    // The third field negates the comparison: the value 1 is not different from 1, but it is
    // different from 2.
    EXPECT_FALSE(jump_taken(Step::JumpIf{{0, 1}, 1, true, 0}, bits));
    EXPECT_TRUE(jump_taken(Step::JumpIf{{0, 1}, 2, true, 0}, bits));
}

TEST(DebugStepping, LeadingJumpAndJumpPastTheEnd) {
    // The jump stands before any gate, so starting the session has to follow it: step 2 is next,
    // yet the position is still 0 because jumps are not counted.
    DebugSession leading = made({Step{Step::JumpIf{{0}, 0, false, 2}}, Step{Step::Gate{0}}, Step{Step::Gate{0}}}, 1, 1,
                                {pauli_op(0, 1)});
    EXPECT_EQ(leading.next_step, 2u);
    EXPECT_EQ(leading.position, 0u);

    // The target 2 equals the number of steps, which is a valid way to end. The jump is followed
    // within the same call as the gate, so the next call finds nothing to do and leaves the
    // position alone.
    DebugSession past = made({Step{Step::Gate{0}}, Step{Step::Goto{2}}}, 1, 1, {pauli_op(0, 1)});
    ASSERT_TRUE(*evolve_path(past));
    EXPECT_EQ(past.next_step, 2u);
    EXPECT_FALSE(*evolve_path(past));
    EXPECT_EQ(past.position, 1u);

    DebugSession empty = made({}, 1, 0, {});
    EXPECT_FALSE(*evolve_path(empty));
    EXPECT_EQ(empty.position, 0u);
}

TEST(DebugStepping, LikelierAndCertainDecisions) {
    // h then a measurement in the middle: P = 0.5 gives 0, likelier, and halves the weight.
    DebugSession s = started("OPENQASM 3.0;\nqubit q;\nbit c;\nh q;\nc = measure q;\nx q;\n", {}, "statevector");
    run_to_end(s);
    ASSERT_EQ(s.decisions.size(), 1u);
    EXPECT_EQ(s.decisions[0].outcome, 0);
    EXPECT_EQ(s.decisions[0].by, "likelier");
    EXPECT_NEAR(s.decisions[0].p, 0.5, 1e-15);
    EXPECT_NEAR(s.weight, 0.5, 1e-15);

    DebugSession ry = started("OPENQASM 3.0;\nqubit q;\nbit c;\nry(1.7721542475852274) q;\nc = measure q;\nx q;\n");
    run_to_end(ry);  // sin^2(theta / 2) = 0.6
    // The angle gives P(1) = 0.6, so the likelier reading is 1 here; an unrecorded measurement
    // does not simply default to 0.
    EXPECT_EQ(ry.decisions[0].outcome, 1);
    EXPECT_NEAR(ry.decisions[0].p, 0.6, 1e-12);

    DebugSession one = started("OPENQASM 3.0;\nqubit q;\nbit c;\nx q;\nc = measure q;\n");
    run_to_end(one);
    EXPECT_EQ(one.decisions[0].outcome, 1);
    EXPECT_EQ(one.decisions[0].by, "certain");
    EXPECT_EQ(one.decisions[0].p, 1.0);
}

TEST(DebugStepping, RecordedOutcomesAndTheirLimits) {
    const std::string text = "OPENQASM 3.0;\nqubit[3] q;\nbit[3] c;\nh q[0];\nc[0] = measure q[0];\nx q[0];\n"
                             "h q[1];\nc[1] = measure q[1];\nx q[1];\nc[2] = measure q[2];\nx q[2];\n";
    // The program has three measurements, so the last two entries are left over and ignored. The
    // third decision counts as recorded although qubit 2 could read nothing but 0.
    DebugSession longer = started(text, {1, 1, 0, 1, 1});
    run_to_end(longer);
    EXPECT_EQ(longer.decisions[0].outcome, 1);
    EXPECT_EQ(longer.decisions[0].by, "recorded");
    EXPECT_EQ(longer.decisions[2].by, "recorded");
    EXPECT_EQ(longer.bits, (std::vector<std::uint8_t>{1, 1, 0}));

    DebugSession impossible = started(text, {0, 0, 1});
    Status moved = seek_position(impossible, 100);
    EXPECT_EQ(moved.error(), "outcome 1 for the measurement of q2 on line 10 (decision 3) has probability 0 on this path");
    // The six steps before the impossible measurement stand, and the failed one adds neither a
    // position nor a decision.
    EXPECT_EQ(impossible.position, 6u);
    EXPECT_EQ(impossible.decisions.size(), 2u);

    DebugSession shorter = started(text, {1});
    // One entry covers the first measurement. The second is an even choice, and the third is
    // certain because qubit 2 was never touched.
    run_to_end(shorter);
    EXPECT_EQ(shorter.decisions[1].by, "likelier");
    EXPECT_EQ(shorter.decisions[2].by, "certain");
}

TEST(DebugStepping, ResetsOnThePureAndDensityForms) {
    const std::string text = "OPENQASM 3.0;\nqubit q;\nbit c;\nh q;\nreset q;\nc = measure q;\nx q;\n";
    DebugSession pure = started(text, {}, "statevector");
    run_to_end(pure);
    ASSERT_EQ(pure.decisions.size(), 2u);
    // A pure state cannot hold the mixture a reset produces, so the reset picks a branch as a
    // measurement would: it logs a decision and multiplies the weight by 0.5.
    EXPECT_TRUE(pure.decisions[0].reset);
    EXPECT_EQ(pure.decisions[0].outcome, 0);
    EXPECT_NEAR(pure.decisions[0].p, 0.5, 1e-15);
    EXPECT_NEAR(pure.weight, 0.5, 1e-15);
    EXPECT_EQ(pure.decisions[1].by, "certain");

    // The reset comes first and takes the one recorded entry. The later measurement has none left
    // and reads the qubit's certain 0.
    DebugSession flipped = started(text, {1}, "exact");
    run_to_end(flipped);
    EXPECT_EQ(flipped.decisions[0].outcome, 1);
    EXPECT_EQ(flipped.decisions[1].outcome, 0);  // the reset flipped the qubit back to 0

    // The same kind of list means something else here: with no decision at the reset, its entry
    // goes to the measurement. The weight stays 1 because no branch was discarded.
    DebugSession density = started(text, {0}, "density_matrix");
    run_to_end(density);
    ASSERT_EQ(density.decisions.size(), 1u);  // the reset mixes and spends no entry
    EXPECT_FALSE(density.decisions[0].reset);
    EXPECT_EQ(density.decisions[0].outcome, 0);
    EXPECT_EQ(density.decisions[0].by, "recorded");
    EXPECT_NEAR(density.weight, 1.0, 1e-15);
}

TEST(DebugStepping, NoiselessStateFollowsOrIsDropped) {
    const char* readout = R"({"readout": 0.1})";
    // The qubit is 0, and a reading of 1 is possible through the readout error alone. The
    // noiseless state gives that reading probability 0, so it is dropped and the note says why.
    DebugSession noisy = started("OPENQASM 3.0;\nqubit q;\nbit c;\nc = measure q;\nx q;\n", {1}, "auto", readout);
    run_to_end(noisy);
    EXPECT_FALSE(noisy.ideal.has_value());
    EXPECT_EQ(noisy.ideal_note,
              "without noise the measurement of q0 on line 4 cannot read 1: this path is the noise's alone");

    const char* dephasing = R"({"dephasing": 0.01})";
    // After h the reset could start from 0 or 1, and a single noiseless vector cannot follow both.
    DebugSession branching = started("OPENQASM 3.0;\nqubit q;\nh q;\nreset q;\n", {}, "auto", dephasing);
    run_to_end(branching);
    EXPECT_FALSE(branching.ideal.has_value());
    EXPECT_EQ(branching.ideal_note,
              "the noiseless state branches at the reset of q0 (step 1), which the density matrix mixes; it is not "
              "drawn past it");

    // After x the qubit is certainly 1, so the reset has one branch and the noiseless state can
    // follow it to 0.
    DebugSession kept = started("OPENQASM 3.0;\nqubit q;\nx q;\nreset q;\n", {}, "auto", dephasing);
    run_to_end(kept);
    ASSERT_TRUE(kept.ideal.has_value());
    EXPECT_NEAR(kept.ideal->re[0], 1.0, 1e-15);
}

TEST(DebugStepping, CheckpointsThinAfterSixtyFour) {
    std::string text = "OPENQASM 3.0;\nqubit q;\n";
    for (int i = 0; i < 1100; ++i) text += "x q;\n";
    DebugSession s = started(text);
    ASSERT_TRUE(seek_position(s, 1024).ok());
    // A checkpoint every 16 steps would make 1024 / 16 + 1 = 65, one over the limit. Doubling the
    // spacing to 32 leaves 1024 / 32 + 1 = 33, including the one at position 0.
    EXPECT_EQ(s.checkpoint_every, 32u);
    ASSERT_EQ(s.checkpoints.size(), 33u);
    for (std::size_t i = 0; i < s.checkpoints.size(); ++i) EXPECT_EQ(s.checkpoints[i].position, 32 * i);
}

TEST(DebugStepping, GoingBackReplaysTheSamePath) {
    std::string text = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\n";
    for (int i = 0; i < 12; ++i) text += "h q[0];\nc[0] = measure q[0];\ncx q[0], q[1];\n";
    // The entries settle the first three of the ten measurements met by position 30. The rest are
    // chosen by likelihood, and the replay has to repeat those choices as well.
    DebugSession s = started(text, {1, 0, 1});
    ASSERT_TRUE(seek_position(s, 30).ok());
    const auto bits = s.bits;
    const auto weight = s.weight;
    const auto trail = s.trail;
    const auto first = s.decisions;
    const auto amplitudes = std::get<ExactState>(s.state).amplitudes;
    // Position 20 is reached by restoring the checkpoint at 16 and taking four steps again, which
    // cuts the path short before it is extended to 30.
    ASSERT_TRUE(seek_position(s, 20).ok());
    EXPECT_EQ(s.position, 20u);
    ASSERT_TRUE(seek_position(s, 30).ok());
    EXPECT_EQ(s.bits, bits);
    EXPECT_EQ(s.weight, weight);
    EXPECT_EQ(s.trail, trail);
    EXPECT_EQ(std::get<ExactState>(s.state).amplitudes, amplitudes);
    ASSERT_EQ(s.decisions.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(s.decisions[i].outcome, first[i].outcome) << i;
        // Decisions from before the checkpoint at 16 are restored with their original reason.
        // Later ones are taken again from the outcomes of the first pass, so they now count as
        // recorded.
        EXPECT_EQ(s.decisions[i].by, first[i].position < 16 ? first[i].by : "recorded") << i;
    }
}

TEST(DebugStepping, TheStepLimit) {
    DebugSession s = started("OPENQASM 3.0;\nqubit q;\nx q;\nx q;\n");
    // Setting the position by hand avoids walking 200000 steps. One more step is allowed from
    // here, and the one after it is refused because the program still has steps left.
    s.position = path_step_limit - 1;
    ASSERT_TRUE(*evolve_path(s));
    EXPECT_EQ(evolve_path(s).error(), "the path is longer than the 200000 steps the debugger takes");
    DebugSession ended = started("OPENQASM 3.0;\nqubit q;\nx q;\n");
    ASSERT_TRUE(*evolve_path(ended));
    ASSERT_TRUE(*evolve_path(ended));  // the implicit final measurement
    ended.position = path_step_limit;
    // The end of the path is recognised before the limit is applied, so a path that finishes
    // exactly at the limit is not an error.
    EXPECT_FALSE(*evolve_path(ended));
}

}  // namespace
}  // namespace vop::debug
