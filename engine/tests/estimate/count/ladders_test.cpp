/*
 * Gates with many controls are rewritten as ladders of Toffolis over ancillas, and the tests check
 * the resulting op lists. Program text is read and lowered where needed, prepare_ladders picks the
 * gates and ancillas, then counted walks the ops in order with that plan. Small cases are compared
 * with written-out lists, and flip ladders of three to six controls are also run on classical bits
 * for all inputs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compile/program_text.hpp"
#include "estimate/count/ladders.hpp"

namespace {

using vop::estimate::LadderPlan;
using vop::estimate::lower_for_count;
using vop::estimate::prepare_ladders;
using vop::qasm::GateKind;
using vop::qasm::Op;
using vop::qasm::Program;

// An op with more qubits than its kind takes still carries its controls as extra operands. The
// first one found sends the whole program through lowered(), so the search can stop there.
Program ladders_read(const std::string& text) {
    auto program = vop::program_from_qasm(text);
    EXPECT_TRUE(program.ok()) << program.error();
    Program p = std::move(*program);
    for (const Op& op : p.ops) {
        if (op.qubits.size() > vop::qasm::gate_arity(op.kind)) {
            auto lowered = p.lowered();
            EXPECT_TRUE(lowered.ok());
            return std::move(*lowered);
        }
    }
    return p;
}

std::vector<Op> counted(const Program& p, LadderPlan& plan) {
    std::vector<Op> out;
    for (std::size_t i = 0; i < p.ops.size(); ++i) lower_for_count(p, plan, i, out);
    return out;
}

// Runs a list of X, CX and CCX gates on a classical bit string: the oracle for ladders of flips.
std::uint64_t run_classical(const std::vector<Op>& ops, std::uint64_t bits) {
    const auto bit = [&](std::uint32_t q) { return (bits >> q) & 1u; };
    for (const Op& op : ops) {
        const std::uint32_t t = op.qubits.back();
        bool flip = true;
        if (op.kind == GateKind::Cx) flip = bit(op.qubits[0]);
        else if (op.kind == GateKind::Ccx) flip = bit(op.qubits[0]) && bit(op.qubits[1]);
        else EXPECT_EQ(op.kind, GateKind::X);
        if (flip) bits ^= std::uint64_t{1} << t;
    }
    return bits;
}

TEST(EstimateLadders, AnXUnderThreeControlsIsThreeToffolisThroughOneAncilla) {
    const Program p = ladders_read("OPENQASM 3.0;\nqubit[4] q;\nctrl(3) @ x q[0], q[1], q[2], q[3];\n");
    LadderPlan plan = prepare_ladders(p);
    ASSERT_EQ(plan.ancillas, std::vector<std::uint32_t>{4});
    const std::vector<Op> ops = counted(p, plan);
    // The first Toffoli puts q0 AND q1 in ancilla 4, the second flips the target when that and q2
    // are set, and the third repeats the first to return the ancilla to 0.
    const std::vector<Op> expected = {Op{GateKind::Ccx, {0, 1, 4}, {}}, Op{GateKind::Ccx, {4, 2, 3}, {}},
                                      Op{GateKind::Ccx, {0, 1, 4}, {}}};
    EXPECT_EQ(ops, expected);
    EXPECT_EQ(plan.ladders, 1u);
}

TEST(EstimateLadders, EveryFlipLadderFlipsTheTargetExactlyWhenAllControlsAreSet) {
    for (std::uint32_t n = 3; n <= 6; ++n) {
        std::string text = "OPENQASM 3.0;\nqubit[" + std::to_string(n + 1) + "] q;\nctrl(" + std::to_string(n) + ") @ x ";
        for (std::uint32_t q = 0; q <= n; ++q) text += (q ? ", q[" : "q[") + std::to_string(q) + "]";
        text += ";\n";
        const Program p = ladders_read(text);
        LadderPlan plan = prepare_ladders(p);
        ASSERT_EQ(plan.ancillas.size(), n - 2);
        const std::vector<Op> ops = counted(p, plan);
        // n - 2 Toffolis fill the ancillas, one flips the target and n - 2 undo the filling: 7 for
        // n = 5.
        EXPECT_EQ(ops.size(), 2 * n - 3);
        // Inputs set only the n + 1 program qubits, so ancillas start at 0. As the whole word is
        // compared, an ancilla left at 1 fails too.
        for (std::uint64_t input = 0; input < (std::uint64_t{1} << (n + 1)); ++input) {
            const bool all = (input & ((std::uint64_t{1} << n) - 1)) == (std::uint64_t{1} << n) - 1;
            const std::uint64_t expected = all ? input ^ (std::uint64_t{1} << n) : input;
            EXPECT_EQ(run_classical(ops, input), expected) << n << " controls, input " << input;
        }
    }
}

TEST(EstimateLadders, AncillasAreSharedAndSizedByTheLargestNeed) {
    const Program p = ladders_read(
        "OPENQASM 3.0;\nqubit[6] q;\nctrl(5) @ x q[0], q[1], q[2], q[3], q[4], q[5];\n"
        "ctrl(3) @ z q[0], q[1], q[2], q[3];\n");
    LadderPlan plan = prepare_ladders(p);
    // Five controls need 5 - 2 = 3 ancillas and three need 1. The pool is the larger need, not the
    // sum 4, because a ladder returns its ancillas to 0 before the next one starts.
    EXPECT_EQ(plan.ancillas, (std::vector<std::uint32_t>{6, 7, 8}));
    const std::vector<Op> ops = counted(p, plan);
    EXPECT_EQ(plan.ladders, 2u);
    // 7 Toffolis for five controls, then H, 3 Toffolis, H for the Z.
    ASSERT_EQ(ops.size(), 12u);
    EXPECT_EQ(ops[7], (Op{GateKind::H, {3}, {}}));
    EXPECT_EQ(ops[8], (Op{GateKind::Ccx, {0, 1, 6}, {}}));
    EXPECT_EQ(ops[11], (Op{GateKind::H, {3}, {}}));
}

TEST(EstimateLadders, APhaseUnderTwoControlsNeedsTwoAncillas) {
    const Program p = ladders_read("OPENQASM 3.0;\nqubit[3] q;\nctrl(2) @ p(0.3) q[0], q[1], q[2];\n");
    LadderPlan plan = prepare_ladders(p);
    // A controlled phase does not single out a target, so all three qubits are joined: q0 AND q1
    // into 3, that AND q2 into 4. Rz on ancilla 4 then acts as the phase up to a global phase, and
    // the two Toffolis are undone in reverse order.
    ASSERT_EQ(plan.ancillas, (std::vector<std::uint32_t>{3, 4}));
    const std::vector<Op> ops = counted(p, plan);
    ASSERT_EQ(ops.size(), 5u);
    EXPECT_EQ(ops[0], (Op{GateKind::Ccx, {0, 1, 3}, {}}));
    EXPECT_EQ(ops[1], (Op{GateKind::Ccx, {3, 2, 4}, {}}));
    EXPECT_EQ(ops[2].kind, GateKind::Rz);
    EXPECT_EQ(ops[2].qubits, std::vector<std::uint32_t>{4});
    EXPECT_EQ(ops[2].params, std::vector<double>{0.3});
    EXPECT_EQ(ops[3], ops[1]);
    EXPECT_EQ(ops[4], ops[0]);
}

TEST(EstimateLadders, FewControlsAndOverlapsAreLeftAsTheLoweringWroteThem) {
    const Program two = ladders_read("OPENQASM 3.0;\nqubit[3] q;\nctrl(2) @ x q[0], q[1], q[2];\n");
    LadderPlan plan = prepare_ladders(two);
    EXPECT_TRUE(plan.ancillas.empty());
    EXPECT_EQ(counted(two, plan), (std::vector<Op>{Op{GateKind::Ccx, {0, 1, 2}, {}}}));
    EXPECT_EQ(plan.ladders, 0u);

    // A second entry over ops an earlier one claimed, and one past the ops, are skipped.
    Program p = ladders_read("OPENQASM 3.0;\nqubit[5] q;\nctrl(3) @ x q[0], q[1], q[2], q[3];\n");
    // The copy keeps the span of ops already claimed but lists four controls, which would need two
    // ancillas; the entry past the ops lists six. One ancilla, and marks that are all 0, show that
    // neither was taken up.
    auto overlap = p.controlled_gates.at(0);
    overlap.controls = {0, 1, 2, 4};
    overlap.target = 3;
    p.controlled_gates.push_back(overlap);
    auto outside = overlap;
    outside.start = p.ops.size();
    outside.end = p.ops.size() + 3;
    outside.controls = {0, 1, 2, 3, 4, 4};
    p.controlled_gates.push_back(outside);
    plan = prepare_ladders(p);
    EXPECT_EQ(plan.ancillas.size(), 1u);
    for (const auto& mark : plan.marks) EXPECT_EQ(mark, std::optional<std::size_t>{0});
}

TEST(EstimateLadders, ACswapIsOneToffoliBetweenTwoCnots) {
    const Program p = ladders_read("OPENQASM 3.0;\nqubit[3] q;\ncswap q[0], q[1], q[2];\n");
    // With q0 clear the two CNOTs cancel. With q0 and q1 set and q2 clear, the Toffoli sets q2 and
    // the last CNOT clears q1, which is the swap.
    LadderPlan plan = prepare_ladders(p);
    EXPECT_EQ(counted(p, plan), (std::vector<Op>{Op{GateKind::Cx, {2, 1}, {}}, Op{GateKind::Ccx, {0, 1, 2}, {}},
                                                 Op{GateKind::Cx, {2, 1}, {}}}));
}

}  // namespace
