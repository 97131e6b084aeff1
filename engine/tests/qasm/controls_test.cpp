/*
 * Pins how a gate under controls is rewritten into plain gates, in two ways: by exact text or
 * length of the written list, and by multiplying the list out and comparing it with the controlled
 * unitary. Most tests collect ops in an OpListSink, with controls on the lowest qubits and the
 * target just after them. The Standard form writes ops that have exactly their kind's arity, while
 * the Whole form may keep a gate as one op with its controls listed first. Other tests compare the
 * predicted count with the real length, and check that a sink's refusal stops the writing.
 */
#include "qasm/controls.hpp"

#include <gtest/gtest.h>

#include "forms/clifford_ops.hpp"
#include "qasm/elab/gate_test_support.hpp"

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace vop::qasm {
namespace {

// The double nearest π; the tests on exact multiples of π rely on it being recognised as such, for
// instance to write Cz instead of Cp.
constexpr double controls_pi = 3.141592653589793;

using gate_test::op_text;

// Joins the ops with single spaces, so a gate that writes nothing, such as Id, compares equal to
// the empty string.
std::string ops_text(const std::vector<Op>& ops) {
    std::string text;
    for (const Op& op : ops) text += (text.empty() ? "" : " ") + op_text(op);
    return text;
}

std::vector<std::uint32_t> first_qubits(std::uint32_t count) {
    std::vector<std::uint32_t> q(count);
    std::iota(q.begin(), q.end(), 0u);
    return q;
}

// Controls are qubits 0 to controls - 1 and the target is the qubit numbered `controls`, so X
// under 2 acts on qubit 2. A refusal is reported as a test failure, yet the ops written so far are
// still returned.
std::vector<Op> decomposed(GateKind kind, std::vector<double> params, std::uint32_t controls,
                           ControlledForm form = ControlledForm::Standard) {
    OpListSink sink;
    const auto c = first_qubits(controls);
    auto done = decompose_controlled_gate(sink, kind, params, c, controls, form);
    EXPECT_TRUE(done) << done.error();
    return sink.ops;
}

std::size_t count_of(const std::vector<Op>& ops, GateKind kind) {
    std::size_t n = 0;
    for (const Op& op : ops) n += op.kind == kind ? 1 : 0;
    return n;
}

// The unitary of written ops over qubits 0 .. n-1; an op longer than its kind is held whole.
DenseUnitary unitary_of(const std::vector<Op>& ops, std::uint32_t n) {
    DenseUnitary u = identity_unitary(n);
    for (const Op& op : ops) {
        const std::size_t own = gate_arity(op.kind);
        // Qubits beyond the kind's arity are controls and come first: X[0,1,2,3] has arity 1, so
        // 0, 1 and 2 are controls and 3 is the target. An op must hold at least its arity in
        // qubits, or this unsigned subtraction wraps.
        const std::size_t extra = op.qubits.size() - own;
        std::vector<UnitaryControl> controls;
        for (std::size_t i = 0; i < extra; ++i) controls.push_back(UnitaryControl{op.qubits[i], true});
        std::vector<std::uint64_t> positions(op.qubits.begin() + static_cast<std::ptrdiff_t>(extra), op.qubits.end());
        apply_gate_to_unitary(u, op.kind, op.params, positions, controls);
    }
    return u;
}

// Unequal angles of mixed sign, none a simple fraction of π, so swapped or dropped parameters
// change the unitary. Four values bound the parameter count a kind may have here.
std::vector<double> sample_params(GateKind kind) {
    const std::vector<double> angles = {0.37, -1.21, 2.05, 0.66};
    return std::vector<double>(angles.begin(), angles.begin() + gate_param_count(kind));
}

TEST(ControlledGates, WrittenForms) {
    struct Case {
        GateKind kind;
        std::vector<double> params;
        std::uint32_t controls;
        const char* expected;
    };
    // Sx is Rx(π/2) times the phase π/4. Under a control that phase is no longer global, so it
    // appears as P on the control qubit. Y under two controls is X conjugated by S on the target,
    // and the S gates need no controls because they cancel when X does not act.
    const Case cases[] = {
        {GateKind::X, {}, 1, "Cx[0,1]"},
        {GateKind::X, {}, 2, "Ccx[0,1,2]"},
        {GateKind::Z, {}, 1, "Cz[0,1]"},
        {GateKind::Z, {}, 2, "Ccz[0,1,2]"},
        {GateKind::P, {controls_pi}, 2, "Ccz[0,1,2]"},
        {GateKind::S, {}, 1, "Cp[0,1](1.5707963267948966)"},
        {GateKind::Y, {}, 1, "Cy[0,1]"},
        {GateKind::H, {}, 1, "Ch[0,1]"},
        {GateKind::Y, {}, 2, "Sdg[2] Ccx[0,1,2] S[2]"},
        {GateKind::Id, {}, 3, ""},
        {GateKind::Sx, {}, 1, "Crx[0,1](1.5707963267948966) P[0](0.78539816339744828)"},
        {GateKind::Sxdg, {}, 1, "Crx[0,1](-1.5707963267948966) P[0](-0.78539816339744828)"},
        {GateKind::U, {1, 2, 3}, 1, "Cu[0,1](1,2,3,0)"},
        {GateKind::Rx, {0.5}, 1, "Crx[0,1](0.5)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ops_text(decomposed(c.kind, c.params, c.controls)), c.expected) << gate_kind_name(c.kind);
    }
}

TEST(ControlledGates, GrayCodePhaseAndItsUses) {
    // X under three: H, the 29 gates of the phase π over four qubits (15 P, 14 Cx), H.
    const auto x3 = decomposed(GateKind::X, {}, 3);
    // A phase over n qubits takes 2^n - 1 P gates and 2^n - 2 Cx gates. With n = 4 that is 15 + 14
    // = 29, and the two H gates on the target turn the controlled phase into a controlled X. The
    // first angle is π/8.
    ASSERT_EQ(x3.size(), 31u);
    EXPECT_EQ(op_text(x3.front()), "H[3]");
    EXPECT_EQ(op_text(x3.back()), "H[3]");
    EXPECT_EQ(count_of(x3, GateKind::P), 15u);
    EXPECT_EQ(count_of(x3, GateKind::Cx), 14u);
    EXPECT_EQ(op_text(x3[1]), "P[0](0.39269908169872414)");

    // Two controls and the target make three qubits: 7 P and 6 Cx gates.
    EXPECT_EQ(decomposed(GateKind::P, {0.3}, 2).size(), 13u);

    // Rz(θ) is P(θ) times the phase -θ/2, so the 13 gates of P are followed by a phase of -θ/2 on
    // the controls alone. For θ = 0.3 that is -0.15; for θ = -2π it is π, which is written as Cz.
    const auto rz = decomposed(GateKind::Rz, {0.3}, 2);
    ASSERT_EQ(rz.size(), 14u);
    EXPECT_EQ(op_text(rz.back()), "Cp[0,1](-0.14999999999999999)");
    const auto rz_two_pi = decomposed(GateKind::Rz, {-2 * controls_pi}, 2);
    EXPECT_EQ(op_text(rz_two_pi.back()), "Cz[0,1]");
    // At θ = π the phase over three qubits is a single Ccz, leaving only the correction on the
    // controls: 2 ops instead of 14.
    const auto rz_pi = decomposed(GateKind::Rz, {controls_pi}, 2);
    ASSERT_EQ(rz_pi.size(), 2u);
    EXPECT_EQ(op_text(rz_pi.front()), "Ccz[0,1,2]");

    EXPECT_EQ(decomposed(GateKind::U, {0.1, 0.2, 0.3}, 2).size(), 47u);
    // A NaN angle is never π.
    EXPECT_EQ(decomposed(GateKind::P, {std::nan("")}, 2).size(), 13u);
}

// Runs through each gate kind under one to three controls in both forms. The expected matrix comes
// from applying the gate directly with its controls, so the comparison does not depend on the
// rewriting rules. A phase missing on the controls shows up as a difference, because it is not
// global once the gate is controlled.
TEST(ControlledGates, ProductIsTheControlledGateGlobalPhaseIncluded) {
    for (std::uint32_t code = 0; code < gate_kind_count; ++code) {
        const GateKind kind = gate_kind_at(code);
        const std::vector<double> params = sample_params(kind);
        const std::uint32_t own = gate_arity(kind);
        for (std::uint32_t k = 1; k <= 3; ++k) {
            for (const ControlledForm form : {ControlledForm::Standard, ControlledForm::Whole}) {
                const std::uint32_t n = k + own;
                OpListSink sink;
                const auto controls = first_qubits(k);
                std::vector<std::uint32_t> q;
                // The gate's own qubits follow the controls, filling k to n - 1.
                for (std::uint32_t i = k; i < n; ++i) q.push_back(i);
                auto done = lower_controlled_gate(sink, kind, params, q, controls, form);
                ASSERT_TRUE(done) << done.error();

                DenseUnitary expected = identity_unitary(n);
                std::vector<UnitaryControl> on;
                for (std::uint32_t i = 0; i < k; ++i) on.push_back(UnitaryControl{i, true});
                std::vector<std::uint64_t> positions(q.begin(), q.end());
                apply_gate_to_unitary(expected, kind, params, positions, on);
                EXPECT_TRUE(unitaries_equal(unitary_of(sink.ops, n), expected))
                    << gate_kind_name(kind) << " under " << k << (form == ControlledForm::Whole ? " whole" : "");
                // In Standard form no op may carry extra controls; the Whole form is exempt
                // because that is how it stores them.
                if (form == ControlledForm::Standard) {
                    for (const Op& op : sink.ops) EXPECT_EQ(op.qubits.size(), gate_arity(op.kind));
                }
            }
        }
    }
}

TEST(ControlledGates, HeldWholeUnderManyControls) {
    struct Case {
        GateKind kind;
        std::vector<double> params;
        std::uint32_t controls;
        const char* expected;
    };
    // Even in Whole form, short rewritings win: Y under 2 becomes three gates around Ccx, and H
    // under 2 becomes Ccz between two Ry gates. Y under 3 stays one op. P(π) held whole is renamed
    // Z.
    const Case cases[] = {
        {GateKind::X, {}, 3, "X[0,1,2,3]"},
        {GateKind::X, {}, 2, "Ccx[0,1,2]"},
        {GateKind::Y, {}, 2, "Sdg[2] Ccx[0,1,2] S[2]"},
        {GateKind::Y, {}, 3, "Y[0,1,2,3]"},
        {GateKind::H, {}, 2, "Ry[2](-0.78539816339744828) Ccz[0,1,2] Ry[2](0.78539816339744828)"},
        {GateKind::S, {}, 2, "S[0,1,2]"},
        {GateKind::P, {controls_pi}, 2, "Ccz[0,1,2]"},
        {GateKind::P, {controls_pi}, 3, "Z[0,1,2,3]"},
        {GateKind::Z, {}, 3, "Z[0,1,2,3]"},
        {GateKind::Sx, {}, 1, "Crx[0,1](1.5707963267948966) P[0](0.78539816339744828)"},
        {GateKind::Sx, {}, 2, "Sx[0,1,2]"},
        {GateKind::Rz, {0.5}, 2, "Rz[0,1,2](0.5)"},
        {GateKind::U, {1, 2, 3}, 2, "U[0,1,2](1,2,3)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ops_text(decomposed(c.kind, c.params, c.controls, ControlledForm::Whole)), c.expected)
            << gate_kind_name(c.kind) << " under " << c.controls;
    }
}

TEST(ControlledGates, TwoAndThreeQubitKindsUnderControls) {
    struct Case {
        GateKind kind;
        std::vector<double> params;
        std::uint32_t controls;
        const char* expected;
    };
    // In the Rzz case only the middle rotation takes the control. The two outer Cx gates stay
    // uncontrolled because they cancel each other when the rotation is off.
    const Case cases[] = {
        {GateKind::Swap, {}, 1, "Cswap[0,1,2]"},
        {GateKind::Cx, {}, 1, "Ccx[0,1,2]"},
        {GateKind::Rzz, {0.5}, 1, "Cx[1,2] Crz[0,2](0.5) Cx[1,2]"},
    };
    for (const Case& c : cases) {
        OpListSink sink;
        const auto controls = first_qubits(c.controls);
        std::vector<std::uint32_t> q;
        for (std::uint32_t i = 0; i < gate_arity(c.kind); ++i) q.push_back(c.controls + i);
        ASSERT_TRUE(lower_controlled_gate(sink, c.kind, c.params, q, controls));
        EXPECT_EQ(ops_text(sink.ops), c.expected) << gate_kind_name(c.kind);
    }
    // Cu under one control: U under two (47 gates), then its phase on the control and the
    // gate's own control.
    {
        OpListSink cu;
        const std::uint32_t own[] = {1, 2};
        const std::uint32_t control[] = {0};
        const double angles[] = {1, 2, 3, 0.5};
        ASSERT_TRUE(lower_controlled_gate(cu, GateKind::Cu, angles, own, control));
        // The 47 gates are those of U under two controls, as counted in the Gray-code test; the
        // fourth angle, 0.5, adds one Cp between the outer control and the gate's own control.
        ASSERT_EQ(cu.ops.size(), 48u);
        EXPECT_EQ(op_text(cu.ops.back()), "Cp[0,1](0.5)");
    }
    // Swap of 2, 3 under 0, 1: Cx, X on 3 under 0, 1, 2 (31 gates), Cx.
    OpListSink sink;
    const std::uint32_t q[] = {2, 3};
    const std::uint32_t controls[] = {0, 1};
    // Only the middle of the three Cx gates making a swap needs the controls, since the outer two
    // cancel without it: 1 + 31 + 1 = 33 ops.
    ASSERT_TRUE(lower_controlled_gate(sink, GateKind::Swap, {}, q, controls));
    ASSERT_EQ(sink.ops.size(), 33u);
    EXPECT_EQ(op_text(sink.ops.front()), "Cx[3,2]");
    EXPECT_EQ(op_text(sink.ops[1]), "H[3]");
    EXPECT_EQ(op_text(sink.ops.back()), "Cx[3,2]");
}

TEST(ControlledGates, CountMatchesWhatIsWritten) {
    // The sets cover ordinary angles, the multiples of π that shorten the output, and NaN, which
    // must count as an ordinary angle. Each holds three values, enough for the one-qubit kinds
    // tested below.
    const std::vector<std::vector<double>> angle_sets = {{0.37, -1.21, 2.05}, {controls_pi, controls_pi, controls_pi}, {-2 * controls_pi, 0.0, -2 * controls_pi},
                                                         {std::nan(""), 1.0, 1.0}};
    // The loop stops at 16 because decompose_controlled_gate accepts only one-qubit kinds, so
    // these first codes must remain one-qubit gates.
    for (std::uint32_t code = 0; code < 16; ++code) {
        const GateKind kind = gate_kind_at(code);
        for (const auto& angles : angle_sets) {
            const std::vector<double> params(angles.begin(), angles.begin() + gate_param_count(kind));
            for (std::uint32_t k = 1; k <= 5; ++k) {
                const auto ops = decomposed(kind, params, k);
                EXPECT_TRUE(controlled_gate_count(kind, params, k) == ops.size())
                    << gate_kind_name(kind) << " under " << k << ": " << ops.size();
            }
        }
    }
    // Kinds of two or three qubits count as one, whatever the number of controls.
    const double none[] = {0.0};
    EXPECT_TRUE(controlled_gate_count(GateKind::Cx, {}, 4) == 1);
    EXPECT_TRUE(controlled_gate_count(GateKind::Ccz, {}, 1) == 1);
    EXPECT_TRUE(controlled_gate_count(GateKind::Rzz, none, 9) == 1);
}

TEST(ControlledGates, CountNeverWraps) {
    using U128 = unsigned __int128;
    // X under 16 is a phase over 17 qubits plus two H: 2^18 - 3 + 2 = 262143. The same sum for 119
    // controls would be 2^121 - 1, but the value required is 2^120 + 1, so at that size the count
    // is a bounded figure and not an exact length.
    EXPECT_TRUE(controlled_gate_count(GateKind::X, {}, 16) == 262143);
    EXPECT_TRUE(controlled_gate_count(GateKind::X, {}, 119) == (U128{1} << 120) + 1);
    EXPECT_TRUE(controlled_gate_count(GateKind::Id, {}, 500) == 0);
    const double angles[] = {0.1, 0.2, 0.3};
    // With the largest 64-bit control count the result must not drop below the one for 119 and
    // must stay under the 128-bit maximum, which a wrapped or fully saturated sum could break.
    const U128 huge = controlled_gate_count(GateKind::U, angles, ~std::uint64_t{0});
    EXPECT_TRUE(huge >= controlled_gate_count(GateKind::U, angles, 119));
    EXPECT_TRUE(huge < ~U128{0});
}

// Refuses the gate of a given number; counts what it was offered.
class RefusingSink final : public GateSink {
public:
    // The number is 1-based, because emit increments `offered` before comparing: 3 accepts two
    // gates and refuses the third. Zero would not refuse the first gates offered.
    explicit RefusingSink(std::size_t refuse_at) : refuse_at_(refuse_at) {}
    std::size_t offered = 0;

    Status emit(GateKind kind, std::span<const std::uint32_t>, std::span<const double>) override {
        if (++offered != refuse_at_) return {};
        std::string message(gate_kind_name(kind));
        message += " is not taken here";
        return fail(std::move(message));    }

private:
    std::size_t refuse_at_;
};

TEST(ControlledGates, TheFirstRefusalEndsTheWriting) {
    // X under three starts with H and P, and the third gate is again a P, which the message names.
    // An `offered` of exactly 3 proves that nothing was sent after the refusal.
    RefusingSink sink(3);
    const std::uint32_t controls[] = {0, 1, 2};
    auto done = decompose_controlled_gate(sink, GateKind::X, {}, controls, 3);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "P is not taken here");
    EXPECT_EQ(sink.offered, 3u);

    // A kind with more than one qubit is turned down before anything reaches the sink, so the list
    // stays empty.
    OpListSink list;
    auto wrong = decompose_controlled_gate(list, GateKind::Cx, {}, controls, 3);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), "internal error: entered unreachable code: not a one-qubit gate");
    EXPECT_TRUE(list.ops.empty());
}

TEST(ControlledGates, CliffordFormsOfGatesUnderControls) {
    CliffordSink y;
    const std::uint32_t one[] = {0};
    ASSERT_TRUE(decompose_controlled_gate(y, GateKind::Y, {}, one, 1));
    EXPECT_EQ(y.gates, (std::vector<CliffordGate>{{CliffordOp::Cy, 0, 1}}));

    // Z under three: the first Gray-code phase is π/8.
    CliffordSink z;
    // Z needs no H around the phase, so the very first gate offered is already the P that a
    // Clifford sink cannot take.
    const std::uint32_t three[] = {0, 1, 2};
    auto refused = decompose_controlled_gate(z, GateKind::Z, {}, three, 3);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "P(0.39269908169872414) in a gate under many controls is not a Clifford gate");

    // A whole gate of a Clifford list is written through the same lowering.
    const Op ccx_whole{GateKind::X, {0, 1, 2}, {}};
    auto list = clifford_ops(std::span<const Op>(&ccx_whole, 1));
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error(), "Ccx is not a Clifford gate");
    const Op cz_whole{GateKind::Z, {0, 1}, {}};
    auto cz = clifford_ops(std::span<const Op>(&cz_whole, 1));
    ASSERT_TRUE(cz) << cz.error();
    EXPECT_EQ(cz->gates, (std::vector<CliffordGate>{{CliffordOp::Cz, 0, 1}}));
}

}  // namespace
}  // namespace vop::qasm
