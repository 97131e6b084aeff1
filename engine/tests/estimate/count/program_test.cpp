/*
 * Runs small OpenQASM programs through the counter and checks the counts, the layout derived from
 * them, the rotation synthesis and the notes. Two helpers put a common header before each body and
 * unwrap either the outcome or the refusal text. Where rotations occur, the expected T counts come
 * from calling the synthesiser again with the accuracy the outcome reports, so the tests hold
 * whatever word it finds. One test goes past the text reader and edits a parsed program, to reach
 * a refusal that source text does not lead to.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

#include "compile/program_text.hpp"
#include "estimate/count/program.hpp"
#include "receipt/receipt.hpp"
#include "synth/rz/synthesize.hpp"

namespace {

using vop::estimate::count_program;
using vop::estimate::CountOutcome;
using Json = nlohmann::ordered_json;

const std::string head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";

// A failed count is recorded with its message and a default outcome is returned, so the calling
// test goes on and its later checks fail too instead of reading an error as a value.
CountOutcome program_counted(const std::string& body, double budget = 1e-3) {
    auto out = count_program(head + body, budget);
    EXPECT_TRUE(out.ok()) << out.error();
    return out.ok() ? std::move(*out) : CountOutcome{};
}

// An unexpected success returns an empty string, which then also fails the caller's comparison
// with the message.
std::string program_refusal(const std::string& body, double budget = 1e-3) {
    auto out = count_program(head + body, budget);
    EXPECT_FALSE(out.ok());
    return out.ok() ? std::string() : out.error();
}

TEST(EstimateProgramCounts, ABellPair) {
    const std::string bell = "qubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";
    CountOutcome out = program_counted(bell);
    EXPECT_EQ(out.counts["qubits"], 2);
    EXPECT_EQ(out.counts["clifford_gates"], 2);
    EXPECT_EQ(out.counts["measurements"], 2);
    // The longest chain is h, cx, measure, hence 3. The Clifford gates add to this depth but not
    // to min_steps, which is 2 for the two measurements alone.
    EXPECT_EQ(out.counts["depth"], 3);
    EXPECT_EQ(out.counts["non_clifford_depth"], 0);
    EXPECT_EQ(out.counts["t_depth"], 0);
    EXPECT_EQ(out.counts["bound"], "exact");
    EXPECT_EQ(out.layout.min_steps, 2u);
    EXPECT_EQ(out.layout.t_states, 0u);
    EXPECT_EQ(out.layout.tiles, 9u);
    EXPECT_EQ(out.origin, "circuit");
    // The digest covers the whole source text, header included, and not just the body.
    EXPECT_EQ(out.digest, vop::blake3(head + bell));
    // With no rotation there is no accuracy per rotation to report, so the member is null, while
    // the synthesis share is a true zero.
    EXPECT_EQ(out.epsilon["each"], nullptr);
    EXPECT_EQ(out.epsilon["t_per_rotation"], nullptr);
    EXPECT_EQ(out.epsilon["synthesis"], 0.0);
    EXPECT_TRUE(out.notes.empty());
    EXPECT_EQ(out.rotations, Json::array());

    out = program_counted("qubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nt q[1];\nc = measure q;\n");
    EXPECT_EQ(out.counts["t_gates"], 1);
    EXPECT_EQ(out.counts["non_clifford_depth"], 1);
    EXPECT_EQ(out.counts["t_depth"], 1);
    EXPECT_EQ(out.counts["depth"], 4);
    // The T gate adds one step to the two measurements and needs one T state.
    EXPECT_EQ(out.layout.min_steps, 3u);
    EXPECT_EQ(out.layout.t_states, 1u);
    EXPECT_EQ(out.counts["t_states"], 1);
}

// Readers of the output may rely on member order, and ordered_json keeps insertion order, so the
// keys are joined into one string and compared as a sequence.
TEST(EstimateProgramCounts, CountsKeepTheirMembersInOrder) {
    const CountOutcome out = program_counted("qubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\n");
    std::string keys;
    for (const auto& [key, value] : out.counts.items()) keys += key + " ";
    EXPECT_EQ(keys,
              "qubits ancillas logical_qubits measurements resets clifford_gates t_gates toffolis rotations angles "
              "rotation_t t_states non_clifford_depth rotation_layers rotation_steps t_depth depth ladders bound ");
    keys.clear();
    for (const auto& [key, value] : out.epsilon.items()) keys += key + " ";
    EXPECT_EQ(keys, "budget synthesis each rotations angles bound t_per_rotation ");
    EXPECT_EQ(out.layout.tiles, 6u);  // one logical qubit
}

TEST(EstimateProgramCounts, QuarterTurnsAreCliffordAndTAndOtherAnglesRotations) {
    // The angles are a T gate, a Clifford gate and a near miss. An offset of 1e-13 is absorbed
    // into the quarter turn, so the third gate costs no synthesis.
    CountOutcome out = program_counted("qubit[1] q;\nrz(pi/4) q[0];\nrz(pi/2) q[0];\nrz(pi/2 + 1e-13) q[0];\nmeasure q[0];\n");
    EXPECT_EQ(out.counts["rotations"], 0);
    EXPECT_EQ(out.counts["t_gates"], 1);

    out = program_counted("qubit[2] q;\nrz(0.1) q[0];\nrz(0.1) q[0];\nrz(0.1) q[1];\nmeasure q;\n");
    EXPECT_EQ(out.counts["rotations"], 3);
    EXPECT_EQ(out.counts["angles"], 1);
    ASSERT_EQ(out.rotations.size(), 1u);
    EXPECT_EQ(out.rotations[0]["count"], 3);
    const double each = out.each;
    // A third of the budget goes to synthesis and the three rotations share it equally. Repeats of
    // an angle count here, although the angle itself is listed once.
    EXPECT_EQ(each, 1e-3 / 3 / 3);
    const auto word = vop::synth::synthesize_rz(0.1, each);
    ASSERT_TRUE(word.ok());
    EXPECT_EQ(out.rotations[0]["t_count"], word->t_count);
    EXPECT_EQ(out.rotations[0]["gates"], word->word.size());
    EXPECT_EQ(out.rotation_t, 3 * word->t_count);
    EXPECT_EQ(out.counts["rotation_t"], 3 * word->t_count);
    // Two on q[0] in sequence, one on q[1] beside the first: two layers.
    EXPECT_EQ(out.counts["rotation_layers"], 2);
    // Rotations in one layer run side by side, so steps are paid per layer, while the T states
    // above are paid per rotation: 2 against 3 times the T count.
    EXPECT_EQ(out.counts["rotation_steps"], 2 * word->t_count);
    EXPECT_EQ(out.epsilon["t_per_rotation"]["min"], word->t_count);
    EXPECT_EQ(out.epsilon["t_per_rotation"]["max"], word->t_count);
    // The bound adds up the distance the synthesised word reached, not the accuracy that was asked
    // for.
    EXPECT_EQ(out.epsilon["bound"], 3 * word->distance);
    // Two measurements, one step for each of the three rotations, then the steps of the two
    // layers.
    EXPECT_EQ(out.layout.min_steps, 2u + 3 + 2 * word->t_count);
    EXPECT_EQ(out.layout.t_states, 3 * word->t_count);
    EXPECT_TRUE(out.layout.synthesizes);
}

TEST(EstimateProgramCounts, LayersFollowTheDependencies) {
    // Side by side: one layer, the steps the larger T count.
    CountOutcome out = program_counted("qubit[2] q;\nrz(0.1) q[0];\nrz(0.7) q[1];\nmeasure q;\n");
    EXPECT_EQ(out.counts["rotation_layers"], 1);
    const auto a = vop::synth::synthesize_rz(0.1, out.each), b = vop::synth::synthesize_rz(0.7, out.each);
    // A layer lasts as long as its longest member, so the cheaper of the two angles adds nothing.
    EXPECT_EQ(out.counts["rotation_steps"], std::max(a->t_count, b->t_count));
    // A Clifford gate joining two qubits carries the dependency without a layer of its own.
    out = program_counted("qubit[2] q;\nt q[0];\ncx q[0], q[1];\nt q[1];\nmeasure q;\n");
    // The cx makes the second T gate wait for the first. Without it, below, both T gates fit in
    // one layer.
    EXPECT_EQ(out.counts["non_clifford_depth"], 2);
    out = program_counted("qubit[2] q;\nt q[0];\nt q[1];\nmeasure q;\n");
    EXPECT_EQ(out.counts["non_clifford_depth"], 1);
}

TEST(EstimateProgramCounts, ToffolisResetsAndMeasurementsAlone) {
    CountOutcome out = program_counted("qubit[3] q;\nccx q[0], q[1], q[2];\nccz q[0], q[1], q[2];\ncswap q[0], q[1], q[2];\nmeasure q;\n");
    EXPECT_EQ(out.counts["toffolis"], 3);
    // Three Toffoli-class gates leave just two Clifford gates, which fits the usual form of cswap
    // as a Toffoli between two cx gates.
    EXPECT_EQ(out.counts["clifford_gates"], 2);
    EXPECT_EQ(out.layout.t_states, 12u);
    // Three measurements plus 3 steps for each of 3 Toffolis give 12, and 4 T states for each give
    // the 12 above.
    EXPECT_EQ(out.layout.min_steps, 3u + 9);

    out = program_counted("qubit[1] q;\nh q[0];\nreset q[0];\nh q[0];\nmeasure q[0];\n");
    EXPECT_EQ(out.counts["resets"], 1);
    // A reset is counted as a measurement and one more Clifford gate as well as a reset: 1 + 1
    // measurements, and 2 + 1 Clifford gates below.
    EXPECT_EQ(out.counts["measurements"], 2);
    EXPECT_EQ(out.counts["clifford_gates"], 3);

    out = program_counted("qubit[2] q;\nbit[2] c;\nc = measure q;\n");
    EXPECT_EQ(out.counts["measurements"], 2);
    EXPECT_EQ(out.layout.min_steps, 2u);
}

TEST(EstimateProgramCounts, LaddersAddAncillasAndANote) {
    const CountOutcome out = program_counted("qubit[4] q;\nctrl(3) @ x q[0], q[1], q[2], q[3];\nmeasure q;\n");
    EXPECT_EQ(out.counts["qubits"], 4);
    EXPECT_EQ(out.counts["ancillas"], 1);
    EXPECT_EQ(out.counts["logical_qubits"], 5);
    // The ancilla takes the AND of two controls, one Toffoli uses it, and a third undoes it. That
    // last one is what lets the ancilla be called clean again.
    EXPECT_EQ(out.counts["toffolis"], 3);
    EXPECT_EQ(out.counts["ladders"], 1);
    EXPECT_EQ(out.tally.logical_qubits, 5u);
    // Tiles follow the 5 logical qubits, ancilla included, and not the 4 declared ones:
    // ceil(sqrt(40)) is 7.
    EXPECT_EQ(out.layout.tiles, 2u * 5 + 7 + 1);
    ASSERT_EQ(out.notes.size(), 1u);
    EXPECT_EQ(out.notes[0],
              "1 gate(s) under several controls are written through 1 clean ancilla(s), computed and uncomputed by "
              "Toffolis; the ancillas are counted in logical_qubits.");
}

TEST(EstimateProgramCounts, BranchesBoundFromAboveAndLoopsAreRefused) {
    const CountOutcome out = program_counted("qubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\nif (c[0]) x q[1];\nc[1] = measure q[1];\n");
    EXPECT_EQ(out.counts["bound"], "upper");
    EXPECT_TRUE(out.upper);
    ASSERT_EQ(out.notes.size(), 1u);
    EXPECT_EQ(out.notes[0],
              "The program branches on what it measured: every step is counted once, so the counts and the estimate "
              "bound every run's from above.");
    // The reader bounds its own loops; a step list that jumps back is refused all the same.
    const std::string text = head + "qubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\nif (c[0]) x q[0];\nc[0] = measure q[0];\n";
    auto program = vop::program_from_qasm(text);
    ASSERT_TRUE(program.ok() && program->steps.has_value());
    // The loop aims the jump at step 0 and then at step 1, the jump itself. A jump to its own step
    // counts as a jump back, so the test for a loop has to include equality.
    for (std::uint64_t target : {std::uint64_t{1}, std::uint64_t{2}}) {
        // A fresh copy on each pass keeps the edited target out of the parsed program and out of
        // the next pass.
        vop::qasm::Program looping = *program;
        auto& steps = *looping.steps;
        ASSERT_TRUE(std::holds_alternative<vop::qasm::Step::JumpIf>(steps[1].payload));
        std::get<vop::qasm::Step::JumpIf>(steps[1].payload).target = target - 1;
        const auto r = vop::estimate::count_read_program(looping, text, 1e-3);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "step 1 jumps back to step " + std::to_string(target - 1) +
                                 ": the program loops on what it measured, and no count bounds it [QE02]");
    }
}

TEST(EstimateProgramCounts, RefusalsComeInOrder) {
    EXPECT_EQ(program_refusal("qubit[2] q;\nh q[0];\ncx q[0], q[1];\n"),
              "the program measures nothing and has no T gate, rotation or Toffoli: in this model it takes no logical "
              "step, and there is nothing to estimate [QE05]");
    EXPECT_NE(program_refusal("qubit[1] q;\nh q[0]\n").find("[Q"), std::string::npos);  // the reader's message
    // The budget per rotation is refused before any synthesis.
    const std::string tiny = program_refusal("qubit[1] q;\nrz(0.1) q[0];\nrz(0.2) q[0];\nmeasure q[0];\n", 3 * 0x1p-50);
    EXPECT_EQ(tiny,
              "a synthesis budget of 8.881784197001252e-16 shared by 2 rotations leaves 4.440892098500626e-16 each, "
              "below the 1e-15 a rotation is synthesised to; give a larger budget [QE04]");
}

TEST(EstimateProgramCounts, AtMost4096DistinctAngles) {
    std::string many = "qubit[1] q;\n";
    // The angles run from 0.001 to 0.4106 in steps of 0.0001, which survive the six decimals of
    // to_string, and stay below pi/4, so none merges with another or becomes a T gate. Each share
    // is about 8e-8, far above the synthesis floor, so the limit on angles is what refuses.
    for (int i = 0; i < 4097; ++i) many += "rz(" + std::to_string(0.001 + 0.0001 * i) + ") q[0];\n";
    many += "measure q[0];\n";
    EXPECT_EQ(program_refusal(many), "4097 distinct rotation angles, more than an estimate here synthesises (4096) [QE03]");
}

}  // namespace
