/*
 * Checks the "phase_fold" pass, which adds up phase gates acting on the same parity of the qubits
 * and writes the sum once, where the first of them stood. A table fixes the exact output for small
 * circuits, random circuits test equivalence and length, and a last test measures the error spent
 * when angles are rounded. The verdict depends on the angles: "proof" when the sums are whole
 * eighths of a turn, "exact" for off-grid sums of doubles, and "approximate" once something has
 * been rounded onto the grid.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pipeline/pass/compile_pass.hpp"
#include "pipeline/pass/equivalence.hpp"

namespace {

using vop::qasm::GateKind;
using vop::qasm::Op;

// The two texts must match the pass's "how" entry word for word; they differ only in the ending,
// whole eighths against rounded sums.
const char* kProof =
    "the phase polynomial recomputed: the same gates once the phases are taken out, and the same angle on every "
    "parity, in whole eighths of a turn";
const char* kRounded =
    "the phase polynomial recomputed: the same gates once the phases are taken out, and the same angle on every "
    "parity to the rounding of the sums";

Op phase_fold_g(GateKind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
    return Op{kind, std::move(qubits), std::move(params)};
}

// The qubit count is fixed at 3, so ops may use q[0] to q[2] only. The result is returned without
// unwrapping, so callers check ok() first.
vop::PassOutput fold(const std::vector<Op>& ops) {
    vop::PassArgs args;
    args.ops = ops;
    args.qubits = 3;
    return vop::run_builtin_pass("phase_fold", args);
}

TEST(PhaseFoldPass, Table) {
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::vector<Op> expected;
        std::uint64_t merged;
        const char* verdict;
    };
    // An x turns the parity into its complement, which flips the sign of a phase: T X T sums to 1
    // - 1 = 0 and only the x is left. In X T T both terms count -1, but the sum is written where
    // the qubit is still complemented, so -2 becomes S, not Sdg. In the cx case the second and
    // third cx cancel, so q[1] holds the same parity at both T gates. In the off-grid case,
    // starting from -0.0 leaves the first term unchanged, and the addition order matters because
    // parameters are compared exactly.
    const Case cases[] = {
        {"no phase gates", {phase_fold_g(GateKind::H, {0}), phase_fold_g(GateKind::Cx, {0, 1})}, {phase_fold_g(GateKind::H, {0}), phase_fold_g(GateKind::Cx, {0, 1})}, 0,
         "proof"},
        {"two T across an unrelated cx",
         {phase_fold_g(GateKind::T, {0}), phase_fold_g(GateKind::Cx, {1, 2}), phase_fold_g(GateKind::T, {0})},
         {phase_fold_g(GateKind::S, {0}), phase_fold_g(GateKind::Cx, {1, 2})},
         1,
         "proof"},
        {"T then Tdg vanish", {phase_fold_g(GateKind::T, {0}), phase_fold_g(GateKind::Tdg, {0})}, {}, 1, "proof"},
        {"T X T: opposite signs cancel",
         {phase_fold_g(GateKind::T, {0}), phase_fold_g(GateKind::X, {0}), phase_fold_g(GateKind::T, {0})},
         {phase_fold_g(GateKind::X, {0})},
         1,
         "proof"},
        {"X T T: the first sign is negative",
         {phase_fold_g(GateKind::X, {0}), phase_fold_g(GateKind::T, {0}), phase_fold_g(GateKind::T, {0})},
         {phase_fold_g(GateKind::X, {0}), phase_fold_g(GateKind::S, {0})},
         1,
         "proof"},
        {"two off-grid rotations",
         {phase_fold_g(GateKind::Rz, {0}, {0.3}), phase_fold_g(GateKind::Rz, {0}, {0.4})},
         {phase_fold_g(GateKind::Rz, {0}, {-0.0 + 0.3 + 0.4})},
         1,
         "exact"},
        {"an H between gives a fresh variable",
         {phase_fold_g(GateKind::T, {0}), phase_fold_g(GateKind::H, {0}), phase_fold_g(GateKind::T, {0})},
         {phase_fold_g(GateKind::T, {0}), phase_fold_g(GateKind::H, {0}), phase_fold_g(GateKind::T, {0})},
         0,
         "proof"},
        {"a parity carried by cx",
         {phase_fold_g(GateKind::Cx, {0, 1}), phase_fold_g(GateKind::T, {1}), phase_fold_g(GateKind::Cx, {0, 1}), phase_fold_g(GateKind::Cx, {0, 1}),
          phase_fold_g(GateKind::T, {1})},
         {phase_fold_g(GateKind::Cx, {0, 1}), phase_fold_g(GateKind::S, {1}), phase_fold_g(GateKind::Cx, {0, 1}), phase_fold_g(GateKind::Cx, {0, 1})},
         1,
         "proof"},
    };
    for (const Case& c : cases) {
        const auto out = fold(c.ops);
        ASSERT_TRUE(out.ok()) << c.name;
        EXPECT_EQ(out->ops, c.expected) << c.name;
        // The size check rules out further entries: without rounding, the report holds just "how",
        // "verdict" and "merged".
        ASSERT_EQ(out->check.size(), 3u) << c.name;
        EXPECT_EQ(out->check.at("verdict"), c.verdict) << c.name;
        // Converting to std::string makes == compare the characters; two const char* would compare
        // addresses.
        EXPECT_EQ(out->check.at("how"), std::string(c.verdict) == "proof" ? kProof : kRounded) << c.name;
        EXPECT_EQ(out->check.at("merged"), c.merged) << c.name;
        // This holds for the off-grid row too: the floating-point error of adding 0.3 and 0.4 is
        // not counted as distance.
        EXPECT_EQ(out->distance, 0.0);
        EXPECT_TRUE(vop::check_local_equivalence(c.ops, out->ops)) << c.name;
    }
}

// Random circuits of phase gates, x and cx: the folded circuit is the same operation and never
// longer.
TEST(PhaseFoldPass, RandomCircuitsStayEquivalent) {
    std::uint64_t state = 12345;
    auto next = [&state](std::uint64_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % bound;
    };
    // The H entries matter here: an H starts a new variable on its qubit, so phases on either side
    // of it must stay apart.
    const GateKind one[] = {GateKind::T, GateKind::Tdg, GateKind::S, GateKind::Z, GateKind::X, GateKind::Rz, GateKind::H};
    for (int round = 0; round < 40; ++round) {
        std::vector<Op> ops;
        for (int i = 0; i < 20; ++i) {
            if (next(3) == 0) {
                const auto a = static_cast<std::uint32_t>(next(3));
                // The offset is 1 or 2 modulo 3, so the two cx qubits always differ.
                const auto b = static_cast<std::uint32_t>((a + 1 + next(2)) % 3);
                ops.push_back(phase_fold_g(GateKind::Cx, {a, b}));
            } else {
                const GateKind kind = one[next(std::size(one))];
                const auto q = static_cast<std::uint32_t>(next(3));
                // Angles run from 0.0 to 2.9 in steps of 0.1, so a circuit can mix rotations off
                // the π/4 grid with gates on it.
                ops.push_back(kind == GateKind::Rz ? phase_fold_g(kind, {q}, {0.1 * static_cast<double>(next(30))}) : phase_fold_g(kind, {q}));
            }
        }
        vop::PassArgs args;
        args.ops = ops;
        args.qubits = 3;
        const auto out = vop::run_builtin_pass("phase_fold", args);
        ASSERT_TRUE(out.ok());
        EXPECT_NE(out->check.at("verdict"), "rejected") << round;
        // Folding can only remove or replace phase gates, so a longer output would mean that a sum
        // was written in more gates than went into it.
        EXPECT_LE(out->ops.size(), ops.size());
        EXPECT_TRUE(vop::check_local_equivalence(ops, out->ops)) << round;
    }
}

// Phases just off the π/4 grid are merged in whole eighths, each term's rounding spent; a sum of
// off-grid angles that lands just off the grid is written as its word, that rounding spent.
TEST(PhaseFoldPass, RoundingOntoTheGridIsSpent) {
    const double pi = 3.141592653589793;
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::vector<Op> expected;
        double left_out;  // the total |δ| the merge rounds away
    };
    // In the first row the offsets are +1e-13 and -3e-13. They are rounded term by term, so their
    // sizes add to 4e-13 instead of partly cancelling to 2e-13. In the second row neither angle is
    // near the grid, but the sum is π/2 + 2e-13, so only that one offset is rounded away.
    const Case cases[] = {
        {"two near-T phases", {phase_fold_g(GateKind::Rz, {0}, {pi / 4 + 1e-13}), phase_fold_g(GateKind::Cx, {1, 2}), phase_fold_g(GateKind::P, {0}, {pi / 4 - 3e-13})},
         {phase_fold_g(GateKind::S, {0}), phase_fold_g(GateKind::Cx, {1, 2})}, 4e-13},
        {"a sum landing near the grid", {phase_fold_g(GateKind::Rz, {1}, {0.3}), phase_fold_g(GateKind::Rz, {1}, {pi / 2 - 0.3 + 2e-13})},
         {phase_fold_g(GateKind::S, {1})}, 2e-13},
    };
    for (const Case& c : cases) {
        const auto out = fold(c.ops);
        ASSERT_TRUE(out.ok()) << c.name;
        EXPECT_EQ(out->ops, c.expected) << c.name;
        EXPECT_EQ(out->check.at("verdict"), "approximate") << c.name;
        // An angle error δ costs about |δ|/2 in distance, so the rows expect 2e-13 and 1e-13. The
        // margins leave room for the rounding of doubles near π/2, which is itself around 1e-16.
        EXPECT_GE(out->distance, c.left_out / 2 * (1 - 1e-3)) << c.name;
        EXPECT_LE(out->distance, c.left_out / 2 * (1 + 1e-2)) << c.name;
        EXPECT_EQ(out->check.at("distance"), out->distance) << c.name;
    }
}

}  // namespace
