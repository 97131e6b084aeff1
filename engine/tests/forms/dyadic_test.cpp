/*
 * Checks the conversion of programs into compact circuits whose angles are whole multiples of
 * 2π/2^32. Each accepted angle becomes a run of P gates, where P with number k turns by 2π/2^k,
 * while a phase that no control conditions goes into a separate counter. The tests cover the exact
 * output, the refusals and their order, the records of rounding, and the native writing of
 * controlled gate spans. One test closes the loop by comparing the unitary of the circuit times
 * the counted phase with that of the source gate.
 */
#include "forms/dyadic.hpp"

#include <gtest/gtest.h>

#include "forms/clifford_ops.hpp"
#include "forms/forms_test_support.hpp"

namespace vop::qasm {
namespace {

constexpr double dyadic_pi = 3.141592653589793;
// One full turn in units of global_phase. The unit is half the finest angle 2π/2^32, so the half
// angle that Rz contributes is still a whole number.
constexpr std::uint64_t two_33 = std::uint64_t{1} << 33;

Program dyadic_program_of(std::uint32_t qubits, std::vector<Op> ops) {
    Program p;
    p.num_qubits = qubits;
    p.ops = std::move(ops);
    return p;
}

CompactOp p_op(std::uint16_t k, std::uint8_t target = 0, std::vector<std::uint8_t> controls = {}) {
    return CompactOp{std::move(controls), k, CompactGate::P, target};
}

QasmResult<DyadicCircuit> one_gate(Op op, std::uint32_t qubits = 3) { return dyadic_circuit(dyadic_program_of(qubits, {std::move(op)}), false); }

// An accepted program yields "converts", so an angle that should have been refused shows up as a
// plain text mismatch instead of a read of a missing diagnostic.
std::string dyadic_refusal(const QasmResult<DyadicCircuit>& result) {
    return result ? std::string("converts") : diagnostic_text(result.diagnostic());
}

TEST(DyadicCircuit, PhasesAsSumsOfPk) {
    auto rz = one_gate({GateKind::Rz, {0}, {dyadic_pi / 2}});
    ASSERT_TRUE(rz.ok());
    EXPECT_EQ(rz->circuit.ops, (std::vector<CompactOp>{p_op(2)}));
    // Rz(π/2) leaves a phase of -π/4, an eighth of a turn: 2^33 / 8 = 2^30 units, stored as 2^33 -
    // 2^30 because the counter is unsigned.
    EXPECT_EQ(rz->global_phase, two_33 - (std::uint64_t{1} << 30));
    EXPECT_TRUE(rz->circuit.revised);
    EXPECT_EQ(rz->circuit.n_qubits, 3);

    auto p = one_gate({GateKind::P, {0}, {dyadic_pi / 2}});
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->circuit.ops, (std::vector<CompactOp>{p_op(2)}));
    EXPECT_EQ(p->global_phase, 0u);

    // The angle is written as the binary digits of its fraction of a turn, finest first. 3π/4 is
    // 3/8 = 1/8 + 1/4, giving k = 3 then 2. -π/2 is first brought to 3/4 = 1/4 + 1/2, giving k = 2
    // then 1.
    EXPECT_EQ(one_gate({GateKind::P, {1}, {3 * dyadic_pi / 4}})->circuit.ops, (std::vector<CompactOp>{p_op(3, 1), p_op(2, 1)}));
    EXPECT_EQ(one_gate({GateKind::P, {0}, {-dyadic_pi / 2}})->circuit.ops, (std::vector<CompactOp>{p_op(2), p_op(1)}));
    // A full turn has no digits left, just like zero, and writes no gate.
    EXPECT_TRUE(one_gate({GateKind::P, {0}, {2 * dyadic_pi}})->circuit.ops.empty());
    EXPECT_TRUE(one_gate({GateKind::P, {0}, {0}})->circuit.ops.empty());
    auto finest = one_gate({GateKind::P, {0}, {2 * dyadic_pi / 4294967296.0 * 3}});
    EXPECT_EQ(finest->circuit.ops, (std::vector<CompactOp>{p_op(32), p_op(31)}));
}

TEST(DyadicCircuit, AnglesThatAreNotDyadicAreRefused) {
    const char* tail = " is not a dyadic multiple of 2\u03c0 (2\u03c0m/2^k, k \u2264 32) [Q500]";
    EXPECT_EQ(dyadic_refusal(one_gate({GateKind::Rz, {0}, {0.1}})), std::string("the angle 0.1") + tail);
    // The refusal names the angle that failed, not the one in the source: Crz is taken apart
    // first, and the half angle -0.05 is the first to be tested.
    EXPECT_EQ(dyadic_refusal(one_gate({GateKind::Crz, {0, 1}, {0.1}})), std::string("the angle -0.05") + tail);
    // An offset of 1e-12 is too far to be rounded away, while the rounding test below accepts
    // 3e-14.
    EXPECT_EQ(dyadic_refusal(one_gate({GateKind::P, {0}, {dyadic_pi / 4 + 1e-12}})), std::string("the angle 0.7853981633984483") + tail);
    EXPECT_EQ(dyadic_refusal(one_gate({GateKind::P, {0}, {std::nan("")}})), std::string("the angle NaN") + tail);
    EXPECT_EQ(dyadic_refusal(one_gate({GateKind::P, {0}, {-INFINITY}})), std::string("the angle -inf") + tail);
    // The first failing angle ends the conversion.
    auto second = dyadic_circuit(dyadic_program_of(1, {{GateKind::H, {0}, {}}, {GateKind::Rx, {0}, {1.0}}}), false);
    ASSERT_FALSE(second.ok());
    // The message itself has no code; diagnostic_text adds the [Q500] seen in the other
    // expectations.
    EXPECT_EQ(second.diagnostic().message, std::string("the angle 1") + " is not a dyadic multiple of 2\u03c0 (2\u03c0m/2^k, k \u2264 32)");
    EXPECT_FALSE(second.diagnostic().position.has_value());
}

// Angles are read modulo 4π, global phase included: 6134899525417045 is -π modulo 4π within
// 1e-16 (mpmath); 1e20, whose quotient by 2π is a whole number, is no dyadic angle at all.
TEST(DyadicCircuit, LargeAnglesAreReadModuloFourPi) {
    for (const GateKind kind : {GateKind::Rz, GateKind::Rx, GateKind::P, GateKind::Crz}) {
        const std::vector<std::uint32_t> qubits = kind == GateKind::Crz ? std::vector<std::uint32_t>{0, 1}
                                                                        : std::vector<std::uint32_t>{0};
        auto large = one_gate({kind, qubits, {6134899525417045.0}});
        auto small = one_gate({kind, qubits, {-dyadic_pi}});
        ASSERT_TRUE(large.ok() && small.ok()) << gate_kind_name(kind);
        EXPECT_EQ(large->circuit.ops, small->circuit.ops) << gate_kind_name(kind);
        // This is where a reduction modulo 2π would show for Rz: its phase is half the angle, so a
        // lost 2π moves the counter by half a turn.
        EXPECT_EQ(large->global_phase, small->global_phase) << gate_kind_name(kind);
        // The reduction must leave so little error that the large angle counts as exact, not as
        // rounded.
        EXPECT_EQ(large->snaps + large->zero_snaps, 0u) << gate_kind_name(kind);
    }
    EXPECT_EQ(dyadic_refusal(one_gate({GateKind::P, {0}, {1e20}})),
              "the angle 100000000000000000000 is not a dyadic multiple of 2\u03c0 (2\u03c0m/2^k, k \u2264 32) [Q500]");
}

// An angle near a dyadic value is moved onto it, and a move of notable size is counted with the
// largest distance seen. 3e-14 is counted, whereas 1e-15 beside π/4 passes as ordinary double
// error. Angles that round to zero have their own counter, because their gate vanishes from the
// circuit.
TEST(DyadicCircuit, RoundingRecords) {
    auto snapped = one_gate({GateKind::P, {0}, {dyadic_pi / 4 + 3e-14}});
    ASSERT_TRUE(snapped.ok());
    EXPECT_EQ(snapped->circuit.ops, (std::vector<CompactOp>{p_op(3)}));
    EXPECT_EQ(snapped->snaps, 1u);
    EXPECT_NEAR(snapped->snap_max, 3e-14, 1e-15);
    EXPECT_EQ(snapped->zero_snaps, 0u);
    for (const double angle : {dyadic_pi / 4, dyadic_pi / 4 + 1e-15}) {
        auto exact = one_gate({GateKind::P, {0}, {angle}});
        ASSERT_TRUE(exact.ok());
        EXPECT_EQ(exact->snaps + exact->zero_snaps, 0u);
    }
    auto zero = one_gate({GateKind::P, {0}, {1e-14}});
    ASSERT_TRUE(zero.ok());
    EXPECT_TRUE(zero->circuit.ops.empty());
    EXPECT_EQ(zero->zero_snaps, 1u);
    EXPECT_NEAR(zero->zero_snap_max, 1e-14, 1e-20);
}

TEST(DyadicCircuit, QubitLimit) {
    EXPECT_TRUE(dyadic_circuit(dyadic_program_of(255, {{GateKind::X, {254}, {}}}), false).ok());
    // The angle 0.1 would be refused as well; getting Q501 shows that the qubit count is tested
    // before any gate is converted.
    auto over = dyadic_circuit(dyadic_program_of(256, {{GateKind::Rz, {0}, {0.1}}}), false);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(diagnostic_text(over.diagnostic()), "256 qubits; the dyadic circuit holds at most 255 [Q501]");
}

TEST(DyadicCircuit, SpansWrittenNatively) {
    Program p = dyadic_program_of(3, {{GateKind::H, {0}, {}}, {GateKind::H, {1}, {}}, {GateKind::X, {2}, {}}, {GateKind::X, {2}, {}},
                               {GateKind::X, {2}, {}}, {GateKind::Z, {0}, {}}});
    // The entry covers operations 2 up to but not including 5, the three X gates. They do not
    // multiply to a controlled T, so the output shows that the span is replaced by what the entry
    // states and not worked out from the operations.
    p.controlled_gates = {ControlledGateEntry{{0, 1}, 0.0, 2, ControlledGateKind::T, 2, 5}};
    auto native = dyadic_circuit(p, true);
    ASSERT_TRUE(native.ok());
    EXPECT_EQ(native->circuit.ops, (std::vector<CompactOp>{{{}, 0, CompactGate::H, 0},
                                                           {{}, 0, CompactGate::H, 1},
                                                           {{0, 1}, 0, CompactGate::T, 2},
                                                           {{}, 0, CompactGate::Z, 0}}));
    auto plain = dyadic_circuit(p, false);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->circuit.ops.size(), 6u);
    // Overlapping spans are ignored whole.
    p.controlled_gates.push_back(ControlledGateEntry{{0}, dyadic_pi / 2, 2, ControlledGateKind::P, 4, 6});
    EXPECT_EQ(dyadic_circuit(p, true)->circuit.ops, plain->circuit.ops);
    // A phase span at the very end.
    p.controlled_gates = {ControlledGateEntry{{0}, dyadic_pi / 2, 1, ControlledGateKind::P, 6, 6}};
    auto tail = dyadic_circuit(p, true);
    ASSERT_TRUE(tail.ok());
    EXPECT_EQ(tail->circuit.ops.back(), p_op(2, 1, {0}));
}

TEST(DyadicCircuit, WholeRzUnderControls) {
    auto rz = one_gate({GateKind::Rz, {0, 1, 2}, {dyadic_pi / 2}});
    ASSERT_TRUE(rz.ok());
    // The last qubit is the target and those before it are controls. Under controls the factor
    // e^{-iπ/4} is no longer global: it becomes a P(-π/4) on qubit 1 controlled by qubit 0, and
    // 7/8 of a turn is 1/8 + 1/4 + 1/2, hence k = 3, 2, 1. The global counter therefore stays 0.
    EXPECT_EQ(rz->circuit.ops, (std::vector<CompactOp>{p_op(2, 2, {0, 1}), p_op(3, 1, {0}), p_op(2, 1, {0}), p_op(1, 1, {0})}));
    EXPECT_EQ(rz->global_phase, 0u);
}

// Each kind, standard and held whole, with dyadic angles: the circuit times the kept global
// phase is the gate's unitary.
TEST(DyadicCircuit, EveryKindKeepsItsUnitary) {
    const double angles[] = {dyadic_pi / 4, -3 * dyadic_pi / 8, dyadic_pi / 2, 5 * dyadic_pi / 16};
    std::vector<Op> ops;
    for (std::uint32_t code = 0; code < gate_kind_count; ++code) {
        const GateKind kind = gate_kind_at(code);
        std::vector<std::uint32_t> qubits;
        for (std::uint32_t i = 0; i < gate_arity(kind); ++i) qubits.push_back((i + 2) % 3);
        const std::vector<double> params(angles, angles + gate_param_count(kind));
        ops.push_back(Op{kind, qubits, params});
        // These kinds also run on three and on two qubits, in orders that are not ascending, so
        // that mixing up a control and the target changes the unitary.
        if (code < 16) {
            ops.push_back(Op{kind, {1, 2, 0}, params});
            ops.push_back(Op{kind, {2, 1}, params});
        }
    }
    for (const Op& op : ops) {
        auto dyadic = dyadic_circuit(dyadic_program_of(3, {op}), false);
        ASSERT_TRUE(dyadic.ok()) << diagnostic_text(dyadic.diagnostic());
        EXPECT_FALSE(check_circuit(dyadic->circuit).has_value());
        const double phase = static_cast<double>(dyadic->global_phase) * (2 * dyadic_pi / 8589934592.0);
        // The comparison allows no free phase, so an error in global_phase fails here even when
        // the gates are right.
        EXPECT_TRUE(forms_test::equal_exactly_within(
            forms_test::times_phase(forms_test::unitary_of_compact(dyadic->circuit), phase),
            forms_test::unitary_of_ops(std::vector<Op>{op}, 3)))
            << gate_call_text(op.kind, op.params) << " on " << op.qubits.size();
    }
}

// This entry point returns the bare circuit, without the global phase and rounding records, and
// reports a refusal as finished text instead of a diagnostic.
TEST(DyadicCircuit, CircuitAloneOrItsText) {
    auto circuit = to_dyadic_circuit(dyadic_program_of(1, {{GateKind::Rz, {0}, {dyadic_pi / 2}}}));
    ASSERT_TRUE(circuit.ok());
    EXPECT_EQ(circuit->ops, (std::vector<CompactOp>{p_op(2)}));
    auto refused = to_dyadic_circuit(dyadic_program_of(1, {{GateKind::Rz, {0}, {0.1}}}));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "the angle 0.1 is not a dyadic multiple of 2\u03c0 (2\u03c0m/2^k, k \u2264 32) [Q500]");
}

}  // namespace
}  // namespace vop::qasm
