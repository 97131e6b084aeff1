/*
 * Checks the rewriting of gates held whole under many controls into standard gates, and the direct
 * route to state vector operations. lowering_limits counts the gates a rewrite would write and
 * refuses too many controls (Q208) or too many gates (Q210). Program::lowered does the rewrite and
 * must also move whatever refers to a gate or step by position: jump targets, gate steps, source
 * lines, timing places and controlled gate ranges. Program::sv_ops is compared with the dense
 * matrices.
 */
#include "forms/sv_ops.hpp"

#include <gtest/gtest.h>

#include "forms/forms_test_support.hpp"

namespace vop::qasm {
namespace {

// Consecutive qubits starting at `from`: range(0, 3) is 0, 1, 2.
std::vector<std::uint32_t> range(std::uint32_t from, std::uint32_t count) {
    std::vector<std::uint32_t> q;
    for (std::uint32_t i = 0; i < count; ++i) q.push_back(from + i);
    return q;
}

// X on qubit `controls` under controls 0 .. controls-1.
Op whole_x(std::uint32_t controls) { return Op{GateKind::X, range(0, controls + 1), {}}; }

// Expected word for word by the limit test and, with the code appended in brackets, by the sv_ops
// refusal.
const char* const q208 =
    "written in standard gates, modifiers add at most 16 controls; a job on the state vector holds a gate under as "
    "many as 255 as one, and on the bit-exact method with \"options\": {\"controls\": \"whole\"}";

TEST(LoweringLimits, ControlsAndGateTotal) {
    std::vector<Op> ops{whole_x(16), {GateKind::H, {0}, {}}};
    auto sixteen = lowering_limits(ops);
    ASSERT_TRUE(sixteen.ok());
    // X under 16 controls counts as 262143 gates, and the plain H adds one.
    EXPECT_EQ(static_cast<std::uint64_t>(*sixteen), 262143u + 1u);

    // One control past the maximum refuses the whole list, wherever the gate stands in it.
    ops.push_back(whole_x(17));
    auto seventeen = lowering_limits(ops);
    ASSERT_FALSE(seventeen.ok());
    EXPECT_EQ(seventeen.diagnostic(), (Diagnostic{q208, std::nullopt, "Q208"}));

    // 7 * 262143 + 164999 = 2,000,000.
    std::vector<Op> big(7, whole_x(16));
    big.resize(7 + 164999, Op{});  // no qubits: nothing to allocate per gate
    auto limit = lowering_limits(big);
    ASSERT_TRUE(limit.ok());
    // The limit is inclusive: exactly 2000000 gates pass, and the single Z added next tips the
    // total over.
    EXPECT_EQ(static_cast<std::uint64_t>(*limit), 2000000u);
    big.push_back(Op{GateKind::Z, {1}, {}});
    auto over = lowering_limits(big);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.diagnostic().code, "Q210");
    EXPECT_EQ(over.diagnostic().message, "2000001 gates written in standard gates; more than 2000000");
}

TEST(ProgramLowered, WithoutWholeGatesTheProgramIsCopied) {
    Program p;
    p.num_qubits = 1;
    // One gate more than the lowering limit, yet accepted, because that limit does not apply to a
    // program with no gate held whole.
    p.ops.assign(2000001, Op{});  // no qubits: nothing to allocate per gate
    auto lowered = p.lowered();
    ASSERT_TRUE(lowered.ok());
    EXPECT_EQ(lowered->ops.size(), p.ops.size());

    Program small;
    small.num_qubits = 2;
    small.ops = {{GateKind::H, {0}, {}}, {GateKind::Cx, {1, 0}, {}}, {GateKind::Rz, {1}, {0.5}}};
    auto sv = small.sv_ops();
    ASSERT_TRUE(sv.ok());
    ASSERT_EQ(sv->size(), 3u);
    EXPECT_EQ((*sv)[1], *gate_dense_matrix(small.ops[1]));
}

TEST(ProgramLowered, PositionsFollowTheWrittenGates) {
    Program p;
    p.num_qubits = 3;
    p.num_bits = 1;
    p.ops = {{GateKind::H, {0}, {}}, {GateKind::X, {0, 1, 2}, {}}, {GateKind::Id, {0, 1}, {}}, {GateKind::Z, {2}, {}}};
    p.op_lines = {1, 2, 3, 4};
    // 0 measure, 1 jump-if to 3 (just after the whole X), 2 gate 1 (the whole X), 3 gate 0,
    // 4 gate 2 (writes nothing), 5 goto 4, 6 gate 3, 7 goto end.
    p.steps = std::vector<Step>{
        {Step::Measure{0, 0}}, {Step::JumpIf{{0}, 1, false, 3}}, {Step::Gate{1}}, {Step::Gate{0}},
        {Step::Gate{2}},       {Step::Goto{4}},                  {Step::Gate{3}}, {Step::Goto{8}},
    };
    // The last field is a place, the number of gates that come before the barrier: 2 is after H
    // and X, 4 is after the last gate.
    p.timing = {TimingEntry{TimingKind::Barrier, {0}, std::nullopt, 2}, TimingEntry{TimingKind::Barrier, {0}, std::nullopt, 4}};
    p.controlled_gates = {ControlledGateEntry{{0, 1}, 0.0, 2, ControlledGateKind::X, 1, 2}};

    auto lowered = p.lowered();
    ASSERT_TRUE(lowered.ok()) << lowered.diagnostic().message;
    // Ccx under two controls is one gate: H, Ccx, Z.
    EXPECT_EQ(lowered->ops, (std::vector<Op>{{GateKind::H, {0}, {}}, {GateKind::Ccx, {0, 1, 2}, {}}, {GateKind::Z, {2}, {}}}));
    EXPECT_EQ(lowered->op_lines, (std::vector<std::uint64_t>{1, 2, 4}));
    ASSERT_TRUE(lowered->steps.has_value());
    // Dropping the step for gate 2 moves the later ones up by one. The goto to that step now lands
    // on whatever follows it, which is the goto itself, so the endless loop stays one; the jump to
    // the end goes from 8 to 7, and gate 3 becomes gate 2.
    EXPECT_EQ(*lowered->steps, (std::vector<Step>{
                                   {Step::Measure{0, 0}}, {Step::JumpIf{{0}, 1, false, 3}}, {Step::Gate{1}},
                                   {Step::Gate{0}}, {Step::Goto{4}}, {Step::Gate{2}}, {Step::Goto{7}},
                               }));
    EXPECT_EQ(lowered->timing[0].place, 2u);
    // Place 4 becomes 3 because one of the four gates before it vanished; place 2 stays, as H and
    // X still make two gates.
    EXPECT_EQ(lowered->timing[1].place, 3u);
    EXPECT_EQ(lowered->controlled_gates[0].start, 1u);
    EXPECT_EQ(lowered->controlled_gates[0].end, 2u);
}

TEST(ProgramLowered, ManyGatesForOneWholeGate) {
    Program p;
    p.num_qubits = 4;
    p.ops = {whole_x(3), {GateKind::H, {0}, {}}};
    p.steps = std::vector<Step>{{Step::Gate{0}}, {Step::Goto{2}}, {Step::Gate{1}}};
    auto lowered = p.lowered();
    ASSERT_TRUE(lowered.ok());
    // X under three controls becomes 31 gates, and H is the 32nd.
    ASSERT_EQ(lowered->ops.size(), 32u);
    // The single step of the whole gate grows to 31 gate steps, followed by the goto and the step
    // for H: 33 in all.
    EXPECT_EQ(lowered->steps->size(), 33u);
    // The goto sat at step 1 and pointed at step 2; with 30 steps added before it, it sits at 31
    // and points at 32.
    EXPECT_EQ(std::get<Step::Goto>((*lowered->steps)[31].payload).target, 32u);
}

TEST(ProgramSvOps, RefusalsAndWholeGatesAgreeWithTheirDenseMatrix) {
    Program refused;
    // Seventeen controls and the target.
    refused.num_qubits = 18;
    refused.ops = {whole_x(17)};
    auto sv = refused.sv_ops();
    ASSERT_FALSE(sv.ok());
    EXPECT_EQ(sv.error(), std::string(q208) + " [Q208]");
    auto lowered = refused.lowered();
    ASSERT_FALSE(lowered.ok());
    EXPECT_EQ(lowered.diagnostic().code, "Q208");

    const double angles[] = {0.7, -1.3, 2.1};
    // Codes 1 to 15 are run as gates on one target, each under one to three controls.
    for (std::uint32_t code = 1; code < 16; ++code) {
        const GateKind kind = gate_kind_at(code);
        for (std::uint32_t controls = 1; controls <= 3; ++controls) {
            Program p;
            p.num_qubits = 4;
            std::vector<std::uint32_t> qubits = range(0, controls + 1);
            // The target comes last, so after reversing it is qubit 0 and the controls run
            // downwards: 2, 1, 0 for two controls.
            std::reverse(qubits.begin(), qubits.end());
            p.ops = {Op{kind, qubits, std::vector<double>(angles, angles + gate_param_count(kind))}};
            auto ops = p.sv_ops();
            ASSERT_TRUE(ops.ok()) << ops.error();
            // Compared with the phase included: a phase lost under a control would be a relative
            // one and change the result.
            EXPECT_TRUE(forms_test::equal_exactly_within(forms_test::unitary_of_sv_ops(*ops, 4),
                                                         forms_test::unitary_of_ops(p.ops, 4)))
                << gate_kind_name(kind) << " under " << controls;
        }
    }
}

}  // namespace
}  // namespace vop::qasm
