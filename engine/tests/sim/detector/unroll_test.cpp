/*
 * Builds detector circuits from text or from hand-made instruction lists and checks the flat
 * result: operations, measurement records, detectors, observables, coordinates and tags. Text is
 * read into a tree of lines and blocks, which build_detector_circuit unrolls into one list of
 * operations. Refusals are compared by message, so the line a refusal names is part of what is
 * tested; build_error gives an empty string when the circuit is built. Work, bytes and nesting are
 * tried at their exact limit and one past it.
 */
#include "sim/detector/unroll.hpp"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "sim/detector/detector_test_support.hpp"
#include "test_support.hpp"

namespace vop::detector {
namespace {

using testing::build_error;
using testing::built;

// Fields not set here keep their defaults, so comparing a built operation with this one also
// checks that the builder left nothing else in it.
FrameOp pauli_error(FramePauli pauli, std::uint32_t q, double p) {
    FrameOp op;
    op.kind = FrameOpKind::pauli_error;
    op.pauli = pauli;
    op.a = q;
    op.probability = p;
    return op;
}

// Records are numbered in the order targets are written, not by qubit: in M !3 0, qubit 3 takes
// record 0 and qubit 0 takes record 1. The closing RX makes an operation but no record, hence six
// operations and five measurements.
TEST(DetectorUnroll, MeasurementsTakeRecordsInOrder) {
    const DetectorCircuit c = built("M(0.01) !3 0\nMR 0\nMRX 1\nMX 2\nRX 1\n");
    ASSERT_EQ(c.ops.size(), 6u);
    EXPECT_EQ(c.qubits, 4u);
    EXPECT_EQ(c.measurements, 5u);
    EXPECT_EQ(c.ops[0].a, 3u);
    EXPECT_EQ(c.ops[0].record, 0u);
    EXPECT_EQ(c.ops[0].probability, 0.01);
    EXPECT_EQ(c.ops[1].record, 1u);
    EXPECT_TRUE(c.ops[2].z_basis && c.ops[2].reset_after);
    EXPECT_TRUE(!c.ops[3].z_basis && c.ops[3].reset_after);
    EXPECT_TRUE(!c.ops[4].z_basis && !c.ops[4].reset_after);
    EXPECT_EQ(c.ops[5].kind, FrameOpKind::reset);
    EXPECT_FALSE(c.ops[5].z_basis);
}

// C_XYZ becomes S then H, which takes X to Y, Y to Z and Z to X up to sign, and C_ZYX is the same
// pair reversed. X 7 leaves no operation but still raises the qubit count to 8, while the targets
// of QUBIT_COORDS and TICK do not count as qubits.
TEST(DetectorUnroll, InstructionsCompileAsTheirTableSays) {
    const DetectorCircuit c = built("H(0.5) 0\nC_XYZ 1\nC_ZYX 1\nQUBIT_COORDS(1, 2) 99\nTICK 5\nX 7\n");
    ASSERT_EQ(c.ops.size(), 5u);
    const FrameOpKind kinds[] = {FrameOpKind::h, FrameOpKind::s, FrameOpKind::h, FrameOpKind::h, FrameOpKind::s};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(c.ops[i].kind, kinds[i]) << i;
    EXPECT_EQ(c.qubits, 8u);
}

TEST(DetectorUnroll, RefusesEachLineWithItsMessage) {
    const std::pair<std::string, std::string> cases[] = {
        {"MY 0", "line 1: unsupported instruction 'MY'"},
        {"RY 0", "line 1: unsupported instruction 'RY'"},
        {"CY 0 1", "line 1: unsupported instruction 'CY'"},
        {"C_XYZ(0.5) 0", "line 1: C_XYZ takes no arguments"},
        {"X_ERROR 0", "line 1: missing probability"},
        {"X_ERROR(1.5) 0", "probability 1.5 is out of range"},
        {"DEPOLARIZE1(0.8) 0", "probability 0.8 is out of range"},
        {"DEPOLARIZE2(0.94) 0 1", "probability 0.94 is out of range"},
        {"CX 0 1 2", "line 1: two-qubit gate needs an even number of targets"},
        {"CX 0 0", "line 1: two-qubit gate on one qubit"},
        {"CX 0 1 2 2", "line 1: two-qubit gate on one qubit"},
        {"H rec[-1]", "line 1: 'H' takes qubit targets"},
        {"H !0", "line 1: 'H' takes qubit targets"},
        {"M 0\nDETECTOR 0", "line 2: DETECTOR takes rec[-k] targets"},
        {"\nDETECTOR rec[-1]", "line 2: measurement record out of range"},
        {"M 0\nOBSERVABLE_INCLUDE(64) rec[-1]", "line 2: observable index must be 0..=63"},
        {"M 0\nOBSERVABLE_INCLUDE(1.5) rec[-1]", "line 2: observable index must be 0..=63"},
        {"OBSERVABLE_INCLUDE rec[-1]", "line 1: missing observable index"},
        {"OBSERVABLE_INCLUDE(0) 3", "line 1: OBSERVABLE_INCLUDE takes rec[-k] and Pauli targets"},
        {"PAULI_CHANNEL_1(0.1, 0.2) 0", "line 1: PAULI_CHANNEL_1 takes three probabilities: of X, of Y and of Z"},
        {"PAULI_CHANNEL_1(0.5, 0, 0.6) 0", "probability 1.1 is out of range"},
        {"E(0.1) 0", "line 1: E takes Pauli targets, like X1 Y2 Z3"},
        {"E(0.1) !X0", "line 1: E takes Pauli targets, like X1 Y2 Z3"},
        {"CORRELATED_ERROR(0.1, 0.2) X0", "line 1: CORRELATED_ERROR takes one probability"},
        {"M(2) 0", "probability 2 is out of range"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(build_error(text), message) << text;
    // The largest probabilities accepted are 3/4 on one qubit and 15/16 on a pair; the table above
    // holds values just past them.
    EXPECT_EQ(build_error("DEPOLARIZE1(0.75) 0\nDEPOLARIZE2(0.9375) 0 1\n"), "");
}

TEST(DetectorUnroll, DetectorsObservablesAndCoordinates) {
    const DetectorCircuit c = built("M 0 1\nSHIFT_COORDS(1, 2)\nDETECTOR(0, 0, 0) rec[-1] rec[-1] rec[-2]\nDETECTOR\n"
                                    "OBSERVABLE_INCLUDE(3)\nOBSERVABLE_INCLUDE(0) X2 rec[-1]\n");
    ASSERT_EQ(c.detectors.size(), 2u);
    // With two measurements so far, rec[-1] is record 1 and rec[-2] is record 0. A record named
    // twice stays twice, in written order; the builder does not cancel the pair.
    EXPECT_EQ(c.detectors[0], (std::vector<std::uint32_t>{1, 1, 0}));
    EXPECT_TRUE(c.detectors[1].empty());
    EXPECT_EQ(c.detector_coords[0], (std::vector<double>{1, 2, 0}));
    // Naming observable 3 makes the list four long even though it has no targets. The Pauli target
    // X2 becomes an operation instead of a record, and it alone raises the qubit count to 3.
    ASSERT_EQ(c.observables.size(), 4u);
    EXPECT_EQ(c.observables[0], (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(c.qubits, 3u);
    EXPECT_EQ(c.ops.back().kind, FrameOpKind::observable_include);
}

// The exclusive chances of X, Y and Z are turned into separate independent flips with the same
// effect. Flips of chance q on X and Y must satisfy (1 - 2q)^2 = 1 - 2(0.1 + 0.1) = 0.6, which
// gives q = (1 - sqrt(0.6)) / 2, about 0.113. A flip of chance zero leaves no operation.
TEST(DetectorUnroll, PauliChannelsBecomeIndependentFlips) {
    EXPECT_EQ(built("PAULI_CHANNEL_1(0.1, 0, 0) 0").ops, (FrameOps{pauli_error(FramePauli::X, 0, 0.1)}));
    const DetectorCircuit even = built("PAULI_CHANNEL_1(0.1, 0.1, 0.1) 0");
    ASSERT_EQ(even.ops.size(), 3u);
    for (const FrameOp& op : even.ops) EXPECT_NEAR(op.probability, (1 - std::sqrt(0.6)) / 2, 1e-15);
    const DetectorCircuit half = built("PAULI_CHANNEL_1(0.25, 0.25, 0.25) 0");
    for (const FrameOp& op : half.ops) EXPECT_EQ(op.probability, 0.5);
    // X or Y at one half each always flips the bit, and flips the phase half the time: a certain X
    // followed by a Z of 0.5. This case has its own check because 1 - 2p reaches -1 and 0 here.
    EXPECT_EQ(built("PAULI_CHANNEL_1(0.5, 0.5, 0) 0").ops,
              (FrameOps{pauli_error(FramePauli::X, 0, 1.0), pauli_error(FramePauli::Z, 0, 0.5)}));
}

// Each correlated error flips the carrier once, spreads that flip to its targets by controlled
// gates, then resets the carrier so the next error starts afresh. Y3 needs both a CX and a CZ, and
// E(0.3) without targets leaves just the flip and the reset, so the operations number 4 + 4 + 2 =
// 10.
TEST(DetectorUnroll, CorrelatedErrorsShareOneCarrierPastTheLastQubit) {
    const DetectorCircuit c = built("E(0.1) X0 Z1\nCORRELATED_ERROR(0.2) Y3\nE(0.3)\n");
    EXPECT_EQ(c.qubits, 5u);
    // The carrier follows the highest qubit of the whole text, 3, although the first line names
    // only qubits 0 and 1.
    const std::uint32_t carrier = 4;
    ASSERT_EQ(c.ops.size(), 10u);
    EXPECT_EQ(c.ops[0], pauli_error(FramePauli::X, carrier, 0.1));
    EXPECT_EQ(c.ops[1].kind, FrameOpKind::cx);
    EXPECT_EQ(c.ops[1].a, carrier);
    EXPECT_EQ(c.ops[1].b, 0u);
    EXPECT_EQ(c.ops[2].kind, FrameOpKind::cz);
    EXPECT_EQ(c.ops[3].kind, FrameOpKind::reset);
    EXPECT_EQ(c.ops[3].a, carrier);
    EXPECT_EQ(c.ops[5].kind, FrameOpKind::cx);
    EXPECT_EQ(c.ops[6].kind, FrameOpKind::cz);
    // Qubit 16777215 alone fills the limit exactly, so the carrier is the one too many, and the
    // line named is that of the correlated error.
    EXPECT_EQ(build_error("M 16777215\nH 0\nE(0.1) X0\n"),
              "line 3: 16777217 qubits with the correlated errors' carrier, past the 16777216 a circuit here holds");
}

TEST(DetectorUnroll, TagsAreNumberedByFirstAppearance) {
    const DetectorCircuit c = built("H[a] 0\nH[b] 1\nH[a] 2\nH 3\n");
    EXPECT_EQ(c.tags, (std::vector<std::string>{"a", "b"}));
    // Tag numbers start at 1, because 0 marks an operation without a tag.
    EXPECT_EQ(c.op_tags, (std::vector<std::uint32_t>{1, 2, 1, 0}));
}

TEST(DetectorUnroll, BlocksRepeatAndZeroCountBlocksLeaveNothing) {
    const DetectorCircuit c = built("REPEAT 3 {\nM 0\nDETECTOR rec[-1]\n}\n");
    EXPECT_EQ(c.measurements, 3u);
    EXPECT_EQ(c.detectors, (std::vector<std::vector<std::uint32_t>>{{0}, {1}, {2}}));
    // The block's record is gone once the block ends, so rec[-1] has nothing to point at.
    EXPECT_EQ(build_error("REPEAT 0 {\nM 0\n}\nDETECTOR rec[-1]\n"), "line 4: measurement record out of range");
    // A zero-count body is still walked once, so its mistakes are refused; a huge block inside it
    // counts as a single pass and does not meet the work limit.
    EXPECT_EQ(build_error("REPEAT 0 {\nX_ERROR(2) 0\n}\n"), "probability 2 is out of range");
    EXPECT_EQ(build_error("REPEAT 0 {\nREPEAT 1000000000 {\nH 0\n}\n}\n"), "");
    EXPECT_EQ(build_error("REPEAT 1000 {\nH 0\n}\n"), "");
}

// The skipped block touches records, the coordinate shift, an old and a new observable, a new tag,
// a higher qubit and a detector. After it, DETECTOR(0) must still land at coordinate 1, not 6, and
// rec[-1] must still be record 1, not 2.
TEST(DetectorUnroll, AZeroCountBlockRollsBackEverythingItTouched) {
    const std::string before = "M 0 1\nSHIFT_COORDS(1)\nOBSERVABLE_INCLUDE(1) rec[-1]\nH[a] 0\n";
    const DetectorCircuit plain = built(before + "DETECTOR(0) rec[-1]\n");
    const DetectorCircuit skipped = built(before +
                                          "REPEAT 0 {\nM 2\nSHIFT_COORDS(5)\nOBSERVABLE_INCLUDE(1) rec[-1]\n"
                                          "OBSERVABLE_INCLUDE(5) rec[-2]\nH[b] 9\nDETECTOR rec[-1]\n}\n"
                                          "DETECTOR(0) rec[-1]\n");
    EXPECT_EQ(skipped, plain);
}

TEST(DetectorUnroll, WorkLimitCountsPassesAndOps) {
    std::vector<CircuitInstruction> lines(1);
    lines[0].is_block = true;
    // The body is empty, so passes alone make up the count, and exactly 50000000 still fits.
    lines[0].count = 50000000;
    lines[0].line = 7;
    EXPECT_TRUE(build_detector_circuit(lines));
    lines[0].count = 50000001;
    auto over = build_detector_circuit(lines);
    ASSERT_FALSE(over);
    EXPECT_EQ(fmt_circuit_error(over.error()),
              "line 7: the circuit unrolls to more than 50000000 operations and passes through its blocks");
}

// The work limit counted pass by pass, as it is defined: every pass of every block counts one,
// every qubit target of a line one operation; a zero-count block's body is walked once and its
// operations dropped after. The line of the block whose pass ends past the limit, or nothing.
std::optional<std::uint64_t> unroll_passes_past_limit(const std::vector<CircuitInstruction>& lines, std::uint64_t& passes,
                                               std::uint64_t& ops, bool dry) {
    for (const CircuitInstruction& line : lines) {
        if (!line.is_block) {
            // Record and Pauli targets cost nothing: a DETECTOR line adds no operations, while H 0
            // 1 adds two.
            for (const CircuitTarget& t : line.targets) ops += t.kind == TargetKind::Qubit ? 1 : 0;
            continue;
        }
        // Only the operations are put back afterwards; passes counted inside the dry walk stay
        // counted.
        if (line.count == 0 && !dry) {
            const std::uint64_t kept = ops;
            const auto past = unroll_passes_past_limit(line.body, passes, ops, true);
            ops = kept;
            if (past) return past;
            continue;
        }
        // In a dry walk each block, whatever its count, is walked exactly once.
        for (std::uint64_t pass = 0; pass < (dry ? 1 : line.count); ++pass) {
            passes += 1;
            if (auto past = unroll_passes_past_limit(line.body, passes, ops, dry)) return past;
            if (passes + ops > 50000000) return line.line;
        }
    }
    return std::nullopt;
}

// The texts put the crossing in different places. In the second, a pass costs three (itself,
// X_ERROR and M), so 16666667 passes come to 50000001, one too many. The 6 * 5 * 2000000 nest is
// refused, while the same nest with 4 outer passes stays near 40 million.
TEST(DetectorUnroll, ABlockPastTheWorkLimitIsRefusedAtTheLinePassByPassCountingFinds) {
    const std::vector<std::string> texts{
        "REPEAT 1000000000 {\nX_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]\n}\n",
        "REPEAT 16666667 {\nX_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]\n}\n",
        "REPEAT 3 {\nREPEAT 20000000 {\n}\n}\n",
        "REPEAT 2 {\nH 0\nREPEAT 25000000 {\n}\n}\n",
        "H 0 1 2\nREPEAT 60 {\nH 0\nREPEAT 300000 {\nH 0 1\n}\nH 0 1 2 3\n}\n",
        "REPEAT 1000000000 {\nREPEAT 0 {\nH 0 1 2\n}\n}\n",
        "REPEAT 6 {\nREPEAT 5 {\nREPEAT 2000000 {\n}\nH 0\n}\n}\n",
        "REPEAT 4 {\nREPEAT 5 {\nREPEAT 2000000 {\n}\nH 0\n}\n}\n",
        "REPEAT 49999999 {\n}\n",
        "REPEAT 0 {\nREPEAT 1000000000 {\nH 0\n}\n}\n",
        "REPEAT 1000 {\nH 0\nREPEAT 0 {\nH 1\n}\n}\n",
    };
    for (const std::string& text : texts) {
        auto tree = read_detector_circuit(text);
        ASSERT_TRUE(tree) << text;
        std::uint64_t passes = 0, ops = 0;
        const auto past = unroll_passes_past_limit(*tree, passes, ops, false);
        const std::string expected =
            past ? "line " + std::to_string(*past) +
                       ": the circuit unrolls to more than 50000000 operations and passes through its blocks"
                 : "";
        EXPECT_EQ(build_error(text), expected) << text;
    }
    // What fits is built whole, pass after pass.
    const DetectorCircuit fits = built("REPEAT 3 {\nM 0\nREPEAT 2 {\nH 0\n}\nDETECTOR rec[-1]\n}\n");
    // Each outer pass leaves one M and two H, and DETECTOR adds no operation, so three passes make
    // nine.
    EXPECT_EQ(fits.ops.size(), 9u);
    EXPECT_EQ(fits.detectors, (std::vector<std::vector<std::uint32_t>>{{0}, {1}, {2}}));
}

TEST(DetectorUnroll, ACircuitPastTheJobBytesIsRefusedAsItIsBuilt) {
    const std::string text = "R 0\nREPEAT 1000000 {\nX_ERROR(0.1) 0\nM 0\nDETECTOR(1, 2) rec[-1]\n}\n";
    auto tree = read_detector_circuit(text);
    ASSERT_TRUE(tree);
    // The text costs about three million passes and operations, far below the work limit, so only
    // the byte budget can refuse it.
    const std::uint64_t job = std::uint64_t{10} << 20;
    auto refused = build_detector_circuit(*tree, job);
    ASSERT_FALSE(refused);
    EXPECT_EQ(fmt_circuit_error(refused.error()),
              "line 2: the circuit unrolls to more than 10485760 bytes, the most a job here takes; give fewer passes or "
              "a smaller circuit");
    // A plain line past the budget is refused at its own line.
    auto wide = read_detector_circuit("H 0\nM 0 1 2 3 4 5 6 7\n");
    auto narrow = build_detector_circuit(*wide, 100);
    ASSERT_FALSE(narrow);
    // The first 40 characters end at "than", which leaves the byte figure out of the comparison.
    EXPECT_EQ(fmt_circuit_error(narrow.error()).substr(0, 40), "line 2: the circuit unrolls to more than");
    // What is built fits a budget of exactly its own count, and its count holds at least the
    // operations and the detectors' records as they lie in memory.
    auto small = read_detector_circuit("R 0\nREPEAT 1000 {\nX_ERROR(0.1) 0\nM 0\nDETECTOR(1, 2) rec[-1]\n}\n"
                                       "OBSERVABLE_INCLUDE(0) rec[-1] rec[-2]\n");
    auto whole = build_detector_circuit(*small);
    ASSERT_TRUE(whole);
    const std::uint64_t bytes = circuit_bytes(*whole);
    // Each of the 1000 detectors holds a vector and one 4-byte record, and the observable holds
    // two more records. This is a lower bound, as coordinates and the rest are not added.
    EXPECT_GE(bytes, whole->ops.size() * sizeof(FrameOp) + 1000 * (sizeof(std::vector<std::uint32_t>) + 4) + 2 * 4);
    EXPECT_TRUE(build_detector_circuit(*small, bytes));
    EXPECT_FALSE(build_detector_circuit(*small, bytes - 1));
}

// A text whose blocks would unroll past every limit is refused, not failed on the room its
// lists were sized for: under an address space of 64 MB more than the child holds.
void refuse_huge_blocks_under_a_cap() {
    // The cap holds for the whole process and stays until it ends, so this function must run only
    // in the death test's child.
    vop_test::cap_address_space(std::uint64_t{64} << 20);
    const std::string error =
        build_error("REPEAT 1000000000000 {\nCX 0 1 2 3 4 5 6 7\nDEPOLARIZE2(0.1) 0 1 2 3\nM 0\nDETECTOR rec[-1]\n}\n");
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(0);
}

TEST(DetectorUnroll, BlocksPastEveryLimitAreRefusedUnderATightAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory cannot live under the memory cap this test sets";
#endif
    // The child must both exit with 0 and print just this message. A failed allocation that nobody
    // catches would abort it instead, and the exit code would not match.
    EXPECT_EXIT(refuse_huge_blocks_under_a_cap(), ::testing::ExitedWithCode(0),
                "^line 1: the circuit unrolls to more than 50000000 operations and passes through its blocks\n$");
}

TEST(DetectorUnroll, NestingGivenAsLinesStopsAtThirtyTwo) {
    const auto nest = [](int levels) {
        CircuitInstruction inner;
        inner.name = "H";
        inner.targets.push_back({TargetKind::Qubit, 0, 0, false});
        inner.line = 99;
        for (int i = levels; i >= 1; --i) {
            CircuitInstruction block;
            block.is_block = true;
            block.count = 1;
            block.line = static_cast<std::uint64_t>(i);
            block.body.push_back(std::move(inner));
            inner = std::move(block);
        }
        return std::vector<CircuitInstruction>{std::move(inner)};
    };
    EXPECT_TRUE(build_detector_circuit(nest(32)));
    auto deep = build_detector_circuit(nest(33));
    ASSERT_FALSE(deep);
    EXPECT_EQ(fmt_circuit_error(deep.error()), "line 33: blocks nested deeper than 32");
}

TEST(DetectorUnroll, FindsTheFirstCorrelatedErrorDepthFirst) {
    auto tree = read_detector_circuit("H 0\nREPEAT 2 {\nH 1\n}\nREPEAT 1 {\nREPEAT 1 {\nE(0.1) X0\n}\n}\nE(0.2) X1\n");
    ASSERT_TRUE(tree);
    EXPECT_EQ(fmt_circuit_error(correlated_error_past_last(*tree)),
              "line 7: a correlated error is carried on a qubit past the text's last, and qubit 4294967294 leaves none");
    auto none = read_detector_circuit("H 0\n");
    EXPECT_EQ(fmt_circuit_error(correlated_error_past_last(*none)),
              "line 0: a correlated error is carried on a qubit past the text's last, and qubit 4294967294 leaves none");
}

}  // namespace
}  // namespace vop::detector
