/*
 * Checks how gates are turned into lists of Clifford operations, and the angle counting that
 * decides which rotations qualify. Most cases go through convert() or list_text(), which give the
 * operations or the refusal message as one string, so accepted and refused gates are tested alike.
 * Separate tests cover the per-gate boundaries, gates under extra controls and their limits, and
 * the unitaries of accepted gates on three qubits.
 */
#include "forms/clifford_ops.hpp"

#include <gtest/gtest.h>

#include "forms/angle_counts.hpp"
#include "forms/forms_test_support.hpp"

namespace vop::qasm {
namespace {

constexpr double pi = 3.141592653589793;
using C = CliffordOp;

// A refusal gives its message in place of a list, so an empty string means an accepted gate that
// needs no operations, such as Id.
std::string list_text(const Result<CliffordList>& list) {
    if (!list) return list.error();
    std::string text;
    // Indexed by the numeric value of CliffordOp, so the order must match that enum; an operation
    // added there needs its name here at the same place.
    static const char* names[] = {"h", "s", "sdg", "x", "y", "z", "sx", "sxdg", "cx", "cy", "cz", "swap", "t", "tdg"};
    for (const CliffordGate& g : list->gates) {
        if (!text.empty()) text += ", ";
        text += names[static_cast<int>(g.op)];
        text += ' ';
        text += std::to_string(g.qubit);
        // The second qubit is printed for two-qubit operations only; in a one-qubit gate the field
        // carries nothing to show.
        if (clifford_op_arity(g.op) == 2) {
            text += ' ';
            text += std::to_string(g.second);
        }
    }
    return text;
}

std::string convert(Op op) {
    const std::vector<Op> ops{std::move(op)};
    return list_text(clifford_ops(ops));
}

TEST(CliffordOps, StandardGates) {
    // Rotations must be whole quarter turns within a small tolerance: pi/2 + 1e-13 is still s,
    // pi/2 + 1e-9 is refused. Controlled rotations need twice that, so Crz by pi passes and by
    // pi/2 does not. Crz by 2*pi is z on the control, not nothing, so its angle cannot be reduced
    // modulo 2*pi. Lists are not simplified: the Cu case keeps two h in a row.
    const struct {
        Op op;
        const char* expected;
    } cases[] = {
        {{GateKind::Id, {3}, {}}, ""},
        {{GateKind::Rz, {0}, {pi / 2}}, "s 0"},
        {{GateKind::Rz, {0}, {-pi / 2}}, "sdg 0"},
        {{GateKind::Rz, {0}, {2 * pi}}, ""},
        {{GateKind::Rz, {0}, {pi / 2 + 1e-13}}, "s 0"},
        {{GateKind::Rz, {0}, {pi / 2 + 1e-9}}, "Rz(1.5707963277948966) is not a Clifford gate"},
        {{GateKind::P, {0}, {3 * pi / 2}}, "sdg 0"},
        {{GateKind::Rx, {0}, {pi}}, "h 0, z 0, h 0"},
        {{GateKind::Ry, {1}, {pi / 2}}, "sdg 1, h 1, s 1, h 1, s 1"},
        {{GateKind::U, {0}, {pi / 2, 0, pi}}, "z 0, sdg 0, h 0, s 0, h 0, s 0"},
        {{GateKind::Cp, {0, 1}, {pi}}, "cz 0 1"},
        {{GateKind::Cp, {0, 1}, {0}}, ""},
        {{GateKind::Cp, {0, 1}, {pi / 2}}, "Cp(1.5707963267948966) is not a Clifford gate"},
        {{GateKind::Crz, {0, 1}, {pi}}, "sdg 0, cz 0 1"},
        {{GateKind::Crz, {0, 1}, {2 * pi}}, "z 0"},
        {{GateKind::Crz, {0, 1}, {pi / 2}}, "Crz(1.5707963267948966) is not a Clifford gate"},
        {{GateKind::Crx, {0, 1}, {pi}}, "h 1, sdg 0, cz 0 1, h 1"},
        {{GateKind::Cu, {0, 1}, {0, 0, 0, pi / 2}}, "sdg 1, h 1, h 1, s 1, s 0"},
        {{GateKind::Iswap, {0, 1}, {}}, "s 0, s 1, h 0, cx 0 1, cx 1 0, h 1"},
        {{GateKind::Rzz, {2, 0}, {pi / 2}}, "cx 2 0, s 0, cx 2 0"},
        {{GateKind::Cy, {1, 0}, {}}, "cy 1 0"},
        {{GateKind::T, {0}, {}}, "T is not a Clifford gate"},
        {{GateKind::Rz, {0}, {0.1}}, "Rz(0.1) is not a Clifford gate"},
        {{GateKind::Rx, {0}, {pi / 8}}, "Rx(0.39269908169872414) is not a Clifford gate"},
        {{GateKind::U, {0}, {1, 2, 3}}, "U(1, 2, 3) is not a Clifford gate"},
        {{GateKind::Rz, {0}, {std::nan("")}}, "Rz(NaN) is not a Clifford gate"},
        {{GateKind::Ch, {0, 1}, {}}, "Ch is not a Clifford gate"},
        {{GateKind::Ccx, {0, 1, 2}, {}}, "Ccx is not a Clifford gate"},
        // Past 2^52 every quotient by π/2 is a whole number: the angle is reduced first.
        {{GateKind::Rx, {0}, {8e15}}, "Rx(8000000000000000) is not a Clifford gate"},
        {{GateKind::Rz, {0}, {1e20}}, "Rz(100000000000000000000) is not a Clifford gate"},
        // Integers within 1e-16 quarter turns of 3905598339368982 and 3769290217798865 quarter
        // turns (mpmath), which reduce to -π and π/2.
        {{GateKind::Rz, {0}, {6134899525417045.0}}, "z 0"},
        {{GateKind::Rx, {0}, {5920787228742393.0}}, "h 0, s 0, h 0"},
        {{GateKind::Crz, {0, 1}, {2 * 6134899525417045.0}}, "z 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(convert(c.op), c.expected) << c.expected;
}

TEST(CliffordOps, GateEndsAndRefusalsDropEverything) {
    const std::vector<Op> ops{{GateKind::H, {0}, {}}, {GateKind::Id, {0}, {}}, {GateKind::Cx, {0, 1}, {}}};
    auto list = clifford_ops(ops);
    ASSERT_TRUE(list.ok());
    // Each entry is the running total of operations after that gate: 1 after H, still 1 after Id,
    // 2 after Cx. A gate's own operations run from the previous entry up to its own.
    EXPECT_EQ(list->ends, (std::vector<std::uint64_t>{1, 1, 2}));
    auto empty = clifford_ops({});
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->gates.empty() && empty->ends.empty());

    const std::vector<Op> refused{{GateKind::H, {0}, {}}, {GateKind::Tdg, {0}, {}}};
    // The H before the refused gate leaves no trace: the result is the refusal alone, not a
    // partial list.
    EXPECT_EQ(list_text(clifford_ops(refused)), "Tdg is not a Clifford gate");

    auto per_gate = clifford_ops_per_gate(std::vector<Op>{{GateKind::H, {0}, {}}, {GateKind::Cx, {0, 1}, {}}});
    ASSERT_TRUE(per_gate.ok());
    // In this form each gate carries its own operations and the qubits it touches, instead of
    // sharing one list.
    EXPECT_EQ(*per_gate, (std::vector<CliffordGateOps>{{{{C::H, 0, 0}}, {0}}, {{{C::Cx, 0, 1}}, {0, 1}}}));
}

TEST(CliffordOps, WholeGatesUnderControlsGoThroughTheirLowering) {
    // Qubits beyond the gate's own arity are controls and come first, so Y on {0, 1} is cy with
    // control 0. A refusal names the lowered gate: the controlled S below is reported as Cp(pi/2).
    EXPECT_EQ(convert(Op{GateKind::Y, {0, 1}, {}}), "cy 0 1");
    EXPECT_EQ(convert(Op{GateKind::Z, {2, 0}, {}}), "cz 2 0");
    EXPECT_EQ(convert(Op{GateKind::S, {0, 1}, {}}), "Cp(1.5707963267948966) is not a Clifford gate");
    EXPECT_EQ(convert(Op{GateKind::X, {0, 1, 2}, {}}), "Ccx is not a Clifford gate");
    EXPECT_EQ(convert(Op{GateKind::Z, {0, 1, 2, 3}, {}}),
              "P(0.39269908169872414) in a gate under many controls is not a Clifford gate");
    std::vector<std::uint32_t> eighteen;
    // X on 18 qubits has 17 controls, one more than the limit of 16.
    for (std::uint32_t q = 0; q < 18; ++q) eighteen.push_back(q);
    EXPECT_EQ(convert(Op{GateKind::X, eighteen, {}}),
              "written in standard gates, modifiers add at most 16 controls; a job on the state vector holds a gate "
              "under as many as 255 as one, and on the bit-exact method with \"options\": {\"controls\": \"whole\"} "
              "[Q208]");
    const std::vector<Op> ops{{GateKind::Id, {0, 1, 2}, {}}, {GateKind::Y, {0, 1}, {}}};
    auto list = clifford_ops(ops);
    ASSERT_TRUE(list.ok());
    // Entries follow the gates given, not the lowered ones: the controlled Id has no operations
    // but keeps its entry of 0.
    EXPECT_EQ(list->ends, (std::vector<std::uint64_t>{0, 1}));
    // The lowering's limits outrank a refusal before or after the gate over them.
    const std::string over = convert(Op{GateKind::X, eighteen, {}});
    const Op t{GateKind::T, {0}, {}};
    const Op x18{GateKind::X, eighteen, {}};
    EXPECT_EQ(list_text(clifford_ops(std::vector<Op>{t, x18})), over);
    EXPECT_EQ(list_text(clifford_ops(std::vector<Op>{x18, t})), over);
    // This controlled Y is within the limits, so the refusal of the T before it stands.
    EXPECT_EQ(list_text(clifford_ops(std::vector<Op>{t, Op{GateKind::Y, {0, 1}, {}}})), "T is not a Clifford gate");
}

// Every accepted gate equals its Clifford operations up to global phase.
TEST(CliffordOps, AcceptedGatesKeepTheirUnitary) {
    std::vector<Op> gates;
    for (std::uint32_t code = 0; code < gate_kind_count; ++code) {
        const GateKind kind = gate_kind_at(code);
        std::vector<std::uint32_t> qubits;
        // Gives the qubits 1, 2, 0 in turn, so they are distinct up to arity three and not in
        // rising order, which would expose a mix-up of operands.
        for (std::uint32_t i = 0; i < gate_arity(kind); ++i) qubits.push_back((i + 1) % 3);
        for (int quarter = -3; quarter <= 4; ++quarter) {
            std::vector<double> params;
            // Parameters differ by half turns within one gate: quarter 1 gives pi/2, 3*pi/2 and
            // 5*pi/2, the last beyond a full turn.
            for (std::uint32_t i = 0; i < gate_param_count(kind); ++i) params.push_back((quarter + 2 * static_cast<int>(i)) * (pi / 2));
            gates.push_back(Op{kind, qubits, params});
            // Without parameters the eight rounds would build the same gate, so one is enough.
            if (gate_param_count(kind) == 0) break;
        }
    }
    int accepted = 0;
    for (const Op& op : gates) {
        const std::vector<Op> one{op};
        auto list = clifford_ops(one);
        if (!list) continue;
        ++accepted;
        std::vector<Op> as_ops;
        // Each operation is turned back into an Op so that one function builds both unitaries.
        for (const CliffordGate& g : list->gates) as_ops.push_back(clifford_gate_op(g));
        EXPECT_TRUE(forms_test::equal_up_to_phase(forms_test::unitary_of_ops(as_ops, 3), forms_test::unitary_of_ops(one, 3)))
            << gate_call_text(op.kind, op.params);
    }
    // Refused gates are skipped above, so this keeps the test from passing because too little was
    // accepted.
    EXPECT_GT(accepted, 60);
}

TEST(AngleCounts, SaturateAndWrap) {
    // -pi/2 is -1 quarter turn, whose low two bits are 3: three quarter turns forward, the same as
    // sdg.
    EXPECT_EQ(angle_count(-pi / 2, half_pi).low_bits(2), 3u);
    EXPECT_FALSE(angle_count(std::nan(""), half_pi).whole);
    EXPECT_EQ(angle_count(std::nan(""), half_pi).count, 0);
    EXPECT_FALSE(angle_count(INFINITY, half_pi).whole);
    EXPECT_FALSE(angle_count(8e15, half_pi).whole);
    // 6134899525417045 is -π modulo 4π: -2 quarter turns, -4 eighth turns.
    EXPECT_EQ(angle_count(6134899525417045.0, half_pi).count, -2);
    EXPECT_EQ(angle_count(6134899525417045.0, quarter_pi).count, -4);
    // Converting a double outside the integer's range is undefined in C++, so such values are held
    // at the nearest limit; for the unsigned form that makes -3 a 0.
    EXPECT_EQ(saturating_i64(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(saturating_i64(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(saturating_u64(-3), 0u);
    EXPECT_EQ(saturating_u64(1e30), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace vop::qasm
