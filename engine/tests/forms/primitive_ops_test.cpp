/*
 * Checks the rewriting of gates into propagation operations, which are Clifford gates and
 * rotations about Pauli strings. push_gate_ops appends the operations of a gate to a list; the
 * tests multiply that list out to a dense unitary and compare it with the gate's own matrix. Most
 * comparisons ignore a global phase, since a rotation such as the one for a phase gate differs
 * from it by one.
 */
#include "forms/primitive_ops.hpp"

#include <gtest/gtest.h>

#include "forms/forms_test_support.hpp"

namespace vop::qasm {
namespace {

using forms_test::Dense;
using Tag = PropagationTag;

constexpr double primitive_ops_pi = 3.141592653589793;

Dense dense_of(const std::vector<PropagationOp>& ops, std::uint32_t n) { return forms_test::unitary_of_propagation(ops, n); }

std::vector<PropagationOp> ops_of(Op op) {
    std::vector<PropagationOp> out;
    push_gate_ops(out, op);
    return out;
}

TEST(PrimitiveOps, EveryKindKeepsItsUnitaryUpToPhase) {
    for (std::uint32_t code = 0; code < gate_kind_count; ++code) {
        const GateKind kind = gate_kind_at(code);
        std::vector<std::uint32_t> qubits;
        // Operands run 2, 0, 1, so a row that assumed ascending qubits would act on the wrong
        // ones.
        for (std::uint32_t i = 0; i < gate_arity(kind); ++i) qubits.push_back((i + 2) % 3);
        const double angles[] = {0.7, -1.3, 2.1, 0.4};
        const Op op{kind, qubits, std::vector<double>(angles, angles + gate_param_count(kind))};
        const std::vector<Op> one{op};
        EXPECT_TRUE(forms_test::equal_up_to_phase(dense_of(ops_of(op), 3), forms_test::unitary_of_ops(one, 3)))
            << gate_kind_name(kind);
    }
}

TEST(PrimitiveOps, ShapesOfTheLongerRows) {
    EXPECT_TRUE(ops_of(Op{GateKind::Id, {0}, {}}).empty());
    const auto ch = ops_of(Op{GateKind::Ch, {0, 1}, {}});
    ASSERT_EQ(ch.size(), 11u);
    const std::vector<Op> ch_gate{{GateKind::Ch, {0, 1}, {}}};
    // Ch is held to its matrix with the phase included, unlike the general test above.
    EXPECT_TRUE(forms_test::equal_exactly_within(dense_of(ch, 2), forms_test::unitary_of_ops(ch_gate, 2)));

    const auto ccz = ops_of(Op{GateKind::Ccz, {0, 1, 2}, {}});
    ASSERT_EQ(ccz.size(), 17u);
    // The fields are tag, first qubit, second qubit, angle and Pauli string; a one-qubit tag
    // leaves the second qubit at 0.
    EXPECT_EQ(ccz.front(), (PropagationOp{Tag::H, 2, 0, 0.0, {}}));
    EXPECT_EQ(ccz.back(), (PropagationOp{Tag::H, 2, 0, 0.0, {}}));
    const auto cswap = ops_of(Op{GateKind::Cswap, {0, 1, 2}, {}});
    ASSERT_EQ(cswap.size(), 17u);
    EXPECT_EQ(cswap.front(), (PropagationOp{Tag::Cx, 2, 1, 0.0, {}}));

    const auto iswap = ops_of(Op{GateKind::Iswap, {0, 1}, {}});
    ASSERT_EQ(iswap.size(), 2u);
    // Letters 0 and 1 are X and Y. A rotation by -pi/2 is e^{i pi/4 P}; on |01> and |10> the XX
    // and YY parts add up to e^{i pi/2} = i on the exchange, which is iswap.
    EXPECT_EQ(iswap[0], (PropagationOp{Tag::Rotation, 0, 0, -1.5707963267948966, {{0, 0}, {1, 0}}}));
    EXPECT_EQ(iswap[1].pauli, (std::vector<PropagationTerm>{{0, 1}, {1, 1}}));
}

TEST(PrimitiveOps, ControlledPhaseAndItsInverseCancel) {
    std::vector<PropagationOp> ops;
    push_gate_ops(ops, Op{GateKind::Cp, {0, 1}, {0.9}});
    push_gate_ops(ops, Op{GateKind::Cp, {0, 1}, {-0.9}});
    // Three rotations for each of the two gates; they are appended, not merged, even though they
    // cancel.
    ASSERT_EQ(ops.size(), 6u);
    for (const auto& op : ops) EXPECT_EQ(op.tag, Tag::Rotation);
    // An empty gate list multiplies out to the identity.
    EXPECT_TRUE(forms_test::equal_up_to_phase(dense_of(ops, 2), forms_test::unitary_of_ops({}, 2)));
    EXPECT_TRUE(forms_test::equal_up_to_phase(dense_of(ops_of(Op{GateKind::T, {0}, {}}), 1),
                                              forms_test::unitary_of_ops(std::vector<Op>{{GateKind::P, {0}, {primitive_ops_pi / 4}}}, 1)));
}

}  // namespace
}  // namespace vop::qasm
