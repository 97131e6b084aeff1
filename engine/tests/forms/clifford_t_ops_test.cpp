/*
 * Checks the conversion of a gate program into a list of Clifford and T operations plus a global
 * phase counted in units of pi/8 modulo 16. A helper wraps a gate list as a Program, and the tests
 * compare the resulting operations and phase, or the refusal text. The last test rebuilds a
 * unitary from the converted list and compares it, phase included, with that of the source gate,
 * which also covers gates without a hand-written expectation.
 */
#include "forms/clifford_t_ops.hpp"

#include <gtest/gtest.h>

#include "forms/clifford_ops.hpp"
#include "forms/forms_test_support.hpp"

namespace vop::qasm {
namespace {

constexpr double clifford_t_ops_pi = 3.141592653589793;
using C = CliffordOp;

Result<CliffordTCircuit> clifford_t_ops_convert(std::uint32_t qubits, std::vector<Op> ops) {
    Program p;
    p.num_qubits = qubits;
    p.ops = std::move(ops);
    return clifford_t_ops(p);
}

// Rz(a) is e^{-ia/2} P(a), so Rz(pi/2) gives S with phase -pi/4, which is -2 units, stored as 14.
// Rz(-pi/4) needs seven eighth turns: Sdg supplies six and T one. Two Rz(pi/4) stay two T gates,
// and their phases add to 15 + 15 = 30, or 14 modulo 16.
TEST(CliffordTOps, OperationsAndPhases) {
    const struct {
        std::vector<Op> ops;
        std::vector<CliffordGate> expected;
        std::uint8_t phase;
    } cases[] = {
        {{{GateKind::Rz, {0}, {clifford_t_ops_pi / 2}}}, {{C::S, 0, 0}}, 14},
        {{{GateKind::H, {0}, {}}}, {{C::H, 0, 0}}, 0},
        {{{GateKind::T, {0}, {}}, {GateKind::Tdg, {0}, {}}}, {{C::T, 0, 0}, {C::Tdg, 0, 0}}, 0},
        {{{GateKind::Rz, {0}, {clifford_t_ops_pi / 4}}}, {{C::T, 0, 0}}, 15},
        {{{GateKind::Rz, {0}, {-clifford_t_ops_pi / 4}}}, {{C::Sdg, 0, 0}, {C::T, 0, 0}}, 1},
        {{{GateKind::P, {0}, {3 * clifford_t_ops_pi / 4}}}, {{C::S, 0, 0}, {C::T, 0, 0}}, 0},
        {{{GateKind::Cp, {0, 1}, {clifford_t_ops_pi / 2}}},
         {{C::T, 0, 0}, {C::T, 1, 0}, {C::Cx, 0, 1}, {C::Sdg, 1, 0}, {C::T, 1, 0}, {C::Cx, 0, 1}},
         0},
        {{{GateKind::Rz, {0}, {clifford_t_ops_pi / 4}}, {GateKind::Rz, {0}, {clifford_t_ops_pi / 4}}}, {{C::T, 0, 0}, {C::T, 0, 0}}, 14},
    };
    for (const auto& c : cases) {
        auto circuit = clifford_t_ops_convert(2, c.ops);
        ASSERT_TRUE(circuit.ok()) << circuit.error();
        EXPECT_EQ(circuit->ops, c.expected);
        EXPECT_EQ(circuit->phase, c.phase);
        // The width comes from the program, so it is 2 even for cases that touch qubit 0 alone.
        EXPECT_EQ(circuit->qubits, 2u);
    }
}

TEST(CliffordTOps, ToffoliAndRefusals) {
    auto ccx = clifford_t_ops_convert(3, {{GateKind::Ccx, {0, 1, 2}, {}}});
    ASSERT_TRUE(ccx.ok());
    ASSERT_EQ(ccx->ops.size(), 15u);
    EXPECT_EQ(ccx->ops.front(), (CliffordGate{C::H, 2, 0}));
    EXPECT_EQ(ccx->ops.back(), (CliffordGate{C::H, 2, 0}));

    auto rx = clifford_t_ops_convert(1, {{GateKind::Rx, {0}, {clifford_t_ops_pi / 8}}});
    ASSERT_FALSE(rx.ok());
    EXPECT_EQ(rx.error(), "Rx(0.39269908169872414) is not a Clifford+T gate");
    auto ch = clifford_t_ops_convert(2, {{GateKind::Ch, {0, 1}, {}}});
    ASSERT_FALSE(ch.ok());
    EXPECT_EQ(ch.error(), "Ch is not a Clifford+T gate");
    auto rz = clifford_t_ops_convert(1, {{GateKind::Rz, {0}, {0.1}}});
    ASSERT_FALSE(rz.ok());
    EXPECT_EQ(rz.error(), "Rz(0.1) is not a Clifford+T gate");
}

// Angles are read modulo 4π: 107056148337326 lies within 2e-16 eighth turns of 136308121570117
// eighth turns, 5π/4 modulo 4π (mpmath); past 2^52 every quotient by π/4 is whole.
TEST(CliffordTOps, LargeAnglesAreReadModuloFourPi) {
    auto large = clifford_t_ops_convert(1, {{GateKind::Rz, {0}, {107056148337326.0}}});
    auto small = clifford_t_ops_convert(1, {{GateKind::Rz, {0}, {5 * clifford_t_ops_pi / 4}}});
    ASSERT_TRUE(large.ok()) << large.error();
    ASSERT_TRUE(small.ok()) << small.error();
    // The phase is compared too: a reduction modulo 2π would leave that of Rz off by π, eight
    // units.
    EXPECT_EQ(*large, *small);
    // The double quotient of 8e15 by π/4 is whole whatever the angle, so wholeness alone must not
    // make it a multiple.
    auto rx = clifford_t_ops_convert(1, {{GateKind::Rx, {0}, {8e15}}});
    ASSERT_FALSE(rx.ok());
    EXPECT_EQ(rx.error(), "Rx(8000000000000000) is not a Clifford+T gate");
}

// Every accepted gate: its unitary is e^{i phase pi/8} times the product of the operations.
TEST(CliffordTOps, PhaseAndOperationsGiveTheUnitary) {
    for (std::uint32_t code = 0; code < gate_kind_count; ++code) {
        const GateKind kind = gate_kind_at(code);
        std::vector<std::uint32_t> qubits;
        for (std::uint32_t i = 0; i < gate_arity(kind); ++i) qubits.push_back((i + 1) % 3);
        for (int eighth = -3; eighth <= 8; ++eighth) {
            std::vector<double> params;
            // Parameters of one gate are staggered by a quarter turn so that swapped ones show:
            // eighth = 1 gives π/4, 3π/4, 5π/4.
            for (std::uint32_t i = 0; i < gate_param_count(kind); ++i) params.push_back((eighth + 2 * static_cast<int>(i)) * (clifford_t_ops_pi / 4));
            const std::vector<Op> one{{kind, qubits, params}};
            auto circuit = clifford_t_ops_convert(3, one);
            // Refused gates are skipped, so this test says nothing about which gates should be
            // accepted.
            if (!circuit) continue;
            std::vector<Op> as_ops;
            for (const CliffordGate& g : circuit->ops) as_ops.push_back(clifford_gate_op(g));
            EXPECT_TRUE(forms_test::equal_exactly_within(
                forms_test::times_phase(forms_test::unitary_of_ops(as_ops, 3), circuit->phase * clifford_t_ops_pi / 8),
                forms_test::unitary_of_ops(one, 3)))
                << gate_call_text(kind, params);
            if (params.empty()) break;
        }
    }
}

}  // namespace
}  // namespace vop::qasm
