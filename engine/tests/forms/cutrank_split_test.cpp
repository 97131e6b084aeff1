/*
 * Checks the split of a program into a Clifford circuit, one final layer of a 2x2 matrix per
 * qubit, and a global phase. Gates go to the Clifford list until a qubit receives a non-Clifford
 * gate; from then on that qubit's gates multiply into its matrix. Further tests cover the helpers
 * around it: the phase a Clifford list drops, the breakup of three-qubit gates into parts on at
 * most two qubits, and the work estimate for a matrix product state run.
 */
#include "forms/cutrank_split.hpp"

#include <gtest/gtest.h>

#include "forms/clifford_ops.hpp"
#include "forms/forms_test_support.hpp"
#include "sim/statevector/state.hpp"

namespace vop::qasm {
namespace {

constexpr double cutrank_split_pi = 3.141592653589793;
constexpr double s = 0.7071067811865476;

Program program_of(std::uint32_t qubits, std::vector<Op> ops) {
    Program p;
    p.num_qubits = qubits;
    p.ops = std::move(ops);
    return p;
}

TEST(CutrankSplit, BellPairThenT) {
    auto split = cutrank_split(program_of(2, {{GateKind::H, {0}, {}}, {GateKind::Cx, {0, 1}, {}}, {GateKind::T, {1}, {}}}));
    ASSERT_TRUE(split.ok()) << split.error();
    EXPECT_EQ(split->clifford, (std::vector<CliffordGate>{{CliffordOp::H, 0, 0}, {CliffordOp::Cx, 0, 1}}));
    // Qubit 0 gets no layer gate, and its matrix stays the identity rather than being absent, so
    // the layer can be indexed by any qubit.
    EXPECT_EQ(split->layer[0], (Matrix2{Complex{1, 0}, Complex{0, 0}, Complex{0, 0}, Complex{1, 0}}));
    EXPECT_EQ(split->layer[1], (Matrix2{Complex{1, 0}, Complex{0, 0}, Complex{0, 0}, Complex{s, s}}));
    EXPECT_EQ(split->phase, (Complex{1, 0}));
}

TEST(CutrankSplit, RefusalsNameTheGateAndTheShape) {
    // The Cx is Clifford itself, but T has already put qubit 0 in the layer. It cannot move ahead
    // of T into the Clifford part, and a two-qubit gate does not fit a layer of 2x2 matrices.
    auto after_t = cutrank_split(program_of(2, {{GateKind::T, {0}, {}}, {GateKind::Cx, {0, 1}, {}}}));
    ASSERT_FALSE(after_t.ok());
    EXPECT_EQ(after_t.error(),
              "Cx on qubits [0, 1] comes after a gate on qubit 0 that is not Clifford; cutrank takes a Clifford "
              "circuit, then one layer of one-qubit gates");
    auto ch = cutrank_split(program_of(2, {{GateKind::Ch, {1, 0}, {}}}));
    ASSERT_FALSE(ch.ok());
    EXPECT_EQ(ch.error(), "Ch is not a Clifford gate; cutrank takes a Clifford circuit, then one layer of one-qubit gates");
}

TEST(CutrankSplit, LayerGatesMultiplyAndCliffordPhasesAccumulate) {
    auto th = cutrank_split(program_of(1, {{GateKind::T, {0}, {}}, {GateKind::H, {0}, {}}}));
    ASSERT_TRUE(th.ok());
    // H is Clifford too, yet it follows T on the same qubit, so it must join the layer to keep the
    // order.
    EXPECT_TRUE(th->clifford.empty());
    // H T
    EXPECT_EQ(th->layer[0], (Matrix2{Complex{s, 0}, Complex{0.5000000000000001, 0.5000000000000001}, Complex{s, 0},
                                     Complex{-0.5000000000000001, -0.5000000000000001}}));

    auto rz = cutrank_split(program_of(1, {{GateKind::Rz, {0}, {cutrank_split_pi / 2}}}));
    ASSERT_TRUE(rz.ok());
    EXPECT_EQ(rz->clifford, (std::vector<CliffordGate>{{CliffordOp::S, 0, 0}}));
    // Rz(pi/2) is e^{-i pi/4} S. The list holds only S, so the phase must carry (s, -s).
    EXPECT_NEAR(rz->phase.re, s, 1e-15);
    EXPECT_NEAR(rz->phase.im, -s, 1e-15);
}

TEST(CliffordPhase, ReadsTheFactorOffTheLargestEntry) {
    const Op rx{GateKind::Rx, {3}, {cutrank_split_pi}};
    auto list = clifford_ops(std::span<const Op>(&rx, 1));
    ASSERT_TRUE(list.ok());
    // Rx(pi) = -i X = -i (H Z H).
    const Complex phi = clifford_phase(rx, list->gates);
    EXPECT_NEAR(phi.re, 0, 1e-15);
    EXPECT_NEAR(phi.im, -1, 1e-15);
    EXPECT_EQ(clifford_phase(Op{GateKind::Id, {0}, {}}, {}), (Complex{1, 0}));
}

TEST(TwoQubitDenseOps, ThreeQubitKindsInParts) {
    for (const GateKind kind : {GateKind::Ccx, GateKind::Ccz, GateKind::Cswap}) {
        const std::vector<Op> ops{{kind, {2, 0, 1}, {}}};
        std::vector<SvOp> parts;
        ASSERT_TRUE(two_qubit_dense_ops(ops, parts).ok());
        // Ccx has nine one-qubit parts and six Cx. The other two kinds add one part on each side
        // of it, giving 17.
        EXPECT_EQ(parts.size(), kind == GateKind::Ccx ? 15u : 17u);
        for (const SvOp& part : parts) EXPECT_LE(part.qubits.size(), 2u);
        EXPECT_TRUE(forms_test::equal_exactly_within(forms_test::unitary_of_sv_ops(parts, 3),
                                                     forms_test::unitary_of_ops(ops, 3)))
            << gate_kind_name(kind);
    }
    std::vector<SvOp> ccz;
    ASSERT_TRUE(two_qubit_dense_ops(std::vector<Op>{{GateKind::Ccz, {0, 1, 2}, {}}}, ccz).ok());
    // Neighbouring equal parts are kept, not cancelled: the H placed before the Ccx meets the
    // Ccx's own leading H on qubit 2.
    EXPECT_EQ(ccz[0], ccz[1]);
    EXPECT_EQ(ccz[0].qubits, (std::vector<std::uint32_t>{2}));

    // Whole gates keep all their qubits.
    std::vector<SvOp> whole;
    ASSERT_TRUE(two_qubit_dense_ops(std::vector<Op>{{GateKind::X, {0, 1, 2}, {}}}, whole).ok());
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].qubits.size(), 3u);
}

TEST(MpsWorkEstimate, CursorWalkAndSampling) {
    // The cursor starts at qubit 0. For qubits 0 and 3 the distance is 3, so there are 5 steps of
    // 8 and 4 + 2 steps of 4, the 2 being the walk to qubit 2: 40 + 24 = 64.
    EXPECT_EQ(mps_work_estimate(program_of(4, {{GateKind::Cx, {0, 3}, {}}}), 0, 1), 64u);
    EXPECT_EQ(mps_work_estimate(program_of(4, {{GateKind::H, {0}, {}}}), 10, 2), 16u + 2 * 4 * 4 * 10);
    EXPECT_EQ(mps_work_estimate(program_of(2, {{GateKind::Swap, {1, 1}, {}}}), 0, 8), 0u);
    // The product passes 64 bits, and the estimate stays at the largest value instead of wrapping
    // to a small one.
    EXPECT_EQ(mps_work_estimate(program_of(300, {}), ~0ull, 256), ~0ull);
    // Ccx: nine one-qubit parts and six Cx.
    const std::uint64_t ccx = mps_work_estimate(program_of(3, {{GateKind::Ccx, {0, 1, 2}, {}}}), 0, 1);
    std::uint64_t expected = 0, cursor = 0;
    for (const ToffoliPart& part : toffoli_parts()) {
        if (gate_arity(part.kind) == 1) {
            expected += 4;
            continue;
        }
        // The gate acts on qubits 0, 1, 2 in order, so operand positions serve directly as qubit
        // numbers.
        const std::uint64_t a = part.positions[0], b = part.positions[1];
        const std::uint64_t lo = std::min(a, b), hi = std::max(a, b), d = hi - lo;
        // The values are unsigned, so the larger is always the minuend; a plain difference would
        // wrap when the cursor walks left.
        const std::uint64_t walk = hi - 1 > cursor ? hi - 1 - cursor : cursor - (hi - 1);
        expected += (2 * d - 1) * 8 + (2 * d - 2 + walk) * 4;
        // The cursor rests on the higher qubit after a Cx, so the cost of the next one depends on
        // the order of the parts.
        cursor = hi;
    }
    EXPECT_EQ(ccx, expected);
}

}  // namespace
}  // namespace vop::qasm
