/*
 * Runs the "lower" pass on small circuits and checks that gates come out in the basis, that angles
 * near multiples of π/4 become gate words, and that the pass accounts for the error it introduces.
 * The lower helper returns the fallible PassOutput as it is, so each test asserts ok() before
 * reading ops, distance or check, and the refusal test can read the error text. Exact op lists are
 * compared where the decomposition is fixed; otherwise check_local_equivalence judges the result
 * independently of the pass's own report.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "pipeline/pass/compile_pass.hpp"
#include "pipeline/pass/equivalence.hpp"

namespace {

using vop::PassArgs;
using vop::qasm::GateKind;
using vop::qasm::Op;

constexpr double kPassLowerPi = std::numbers::pi;

vop::PassOutput lower(const std::vector<Op>& ops, std::uint32_t qubits) {
    PassArgs args;
    args.ops = ops;
    args.qubits = qubits;
    return vop::run_builtin_pass("lower", args);
}

// Gates already in the basis pass through without being checked, so "checked" stays 0 and the
// distance is exactly zero. The dump comparison also pins the key order and the way 0.0 is
// printed.
TEST(LowerPass, EmptyAndAlreadyInTheBasis) {
    auto out = lower({}, 0);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_TRUE(out->ops.empty());
    EXPECT_EQ(out->check.dump(),
              R"({"how":"each kind of gate against its decomposition, on its own qubits","verdict":"exact",)"
              R"("checked":0,"distance":0.0})");
    const std::vector<Op> basis = {Op{GateKind::X, {0}, {}}, Op{GateKind::Cz, {0, 1}, {}}, Op{GateKind::Rz, {1}, {0.3}}};
    out = lower(basis, 2);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->ops, basis);
    EXPECT_EQ(out->check.at("checked"), 0);
    EXPECT_EQ(out->distance, 0.0);
}

// An angle is read as a count of eighths of a turn: 3π/4 is 3, written S (2) then T (1), and 5π/4
// is 5, written Z (4) then T (1). Small negative angles take the dagger gates, and 2π gives an
// empty word because rz(2π) is only a global phase. The 1e-13 case is still on the grid.
TEST(LowerPass, RotationsOnTheQuarterGrid) {
    struct Case {
        double theta;
        std::vector<GateKind> steps;
    };
    const Case cases[] = {
        {kPassLowerPi / 2, {GateKind::S}},
        {-kPassLowerPi / 4, {GateKind::Tdg}},
        {3 * kPassLowerPi / 4, {GateKind::S, GateKind::T}},
        {0.0, {}},
        {2 * kPassLowerPi, {}},
        {kPassLowerPi / 4 + 1e-13, {GateKind::T}},
        {kPassLowerPi, {GateKind::Z}},
        {5 * kPassLowerPi / 4, {GateKind::Z, GateKind::T}},
        {-kPassLowerPi / 2, {GateKind::Sdg}},
    };
    for (const Case& c : cases) {
        const auto out = lower({Op{GateKind::Rz, {2}, {c.theta}}}, 3);
        ASSERT_TRUE(out.ok());
        std::vector<Op> expected;
        for (const GateKind kind : c.steps) expected.push_back(Op{kind, {2}, {}});
        EXPECT_EQ(out->ops, expected) << c.theta;
    }
    // At 1e-9 from π/4 the angle lies outside the tolerance, so the rz must survive with its
    // parameter untouched.
    const Op off{GateKind::Rz, {0}, {kPassLowerPi / 4 + 1e-9}};
    const auto out = lower({off}, 1);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->ops, std::vector<Op>{off});
}

// The key is the kind with its parameters, without the qubits: rx(0.4) on q[0] and on q[1] is one
// check, while 0.4 and 0.5 are two. As 0.0 == -0.0 holds for doubles, the last case shows that
// keys are not compared by plain numeric equality.
TEST(LowerPass, EachDistinctGateCheckedOnce) {
    auto out = lower({Op{GateKind::Rx, {0}, {0.4}}, Op{GateKind::Rx, {1}, {0.4}}}, 2);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->check.at("checked"), 1);
    out = lower({Op{GateKind::Rx, {0}, {0.4}}, Op{GateKind::Rx, {1}, {0.5}}}, 2);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->check.at("checked"), 2);
    // 0.0 and -0.0 are different keys.
    out = lower({Op{GateKind::Rx, {0}, {0.0}}, Op{GateKind::Rx, {0}, {-0.0}}}, 1);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->check.at("checked"), 2);
}

// Every kind with parameters off the grid lowers into the basis, the same operation on the
// qubits it touches, with qubits given out of order.
TEST(LowerPass, EveryKindLowersIntoTheBasisAndStaysEquivalent) {
    // Each kind takes as many values as it has parameters from the front of this list, so a kind
    // with more than four would read past its end.
    const std::vector<double> three = {0.3, -1.1, 2.5, 0.7};
    for (std::uint32_t code = 0; code < vop::qasm::gate_kind_count; ++code) {
        const GateKind kind = vop::qasm::gate_kind_at(code);
        const std::uint32_t arity = vop::qasm::gate_arity(kind);
        // The indices are not adjacent and mostly descend, so a decomposition that assumed qubits
        // 0, 1, 2 or a sorted order would fail. The highest is 6, hence the 7 qubits passed below.
        const std::vector<std::uint32_t> qubits = arity == 1 ? std::vector<std::uint32_t>{4}
                                                  : arity == 2 ? std::vector<std::uint32_t>{5, 1}
                                                               : std::vector<std::uint32_t>{6, 0, 3};
        const Op op{kind, qubits, std::vector<double>(three.begin(), three.begin() + vop::qasm::gate_param_count(kind))};
        const auto out = lower({op}, 7);
        ASSERT_TRUE(out.ok()) << vop::qasm::gate_kind_name(kind) << ": " << out.error();
        for (const Op& step : out->ops) {
            const bool in_basis = step.kind == GateKind::X || step.kind == GateKind::Y || step.kind == GateKind::Z ||
                                  step.kind == GateKind::H || step.kind == GateKind::S || step.kind == GateKind::Sdg ||
                                  step.kind == GateKind::T || step.kind == GateKind::Tdg || step.kind == GateKind::Rz ||
                                  step.kind == GateKind::Cx || step.kind == GateKind::Cz || step.kind == GateKind::Swap;
            EXPECT_TRUE(in_basis) << vop::qasm::gate_kind_name(kind);
        }
        EXPECT_TRUE(vop::check_local_equivalence(std::vector<Op>{op}, out->ops)) << vop::qasm::gate_kind_name(kind);
        EXPECT_LE(out->check.at("distance").get<double>(), 1e-12);
    }
}

// H acts on one qubit, so a second qubit in its list means a control. The pass reports this as an
// error instead of lowering the gate as if the control were absent.
TEST(LowerPass, AGateUnderExtraControlsIsRefused) {
    const auto out = lower({Op{GateKind::H, {0, 1}, {}}}, 2);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "a H on 2 qubits has no decomposition here; write its controls out first");
}

// An rz within the tolerance of a multiple of π/4 but off it is rounded to the word, and the pass
// spends what that leaves out: 2·sin(|δ|/4) at most |δ|/2, for each gate it lowers so.
TEST(LowerPass, RoundingOntoTheGridIsSpent) {
    const double off = 1e-13;
    const std::vector<Op> ops = {Op{GateKind::Rz, {0}, {kPassLowerPi / 4 + off}}, Op{GateKind::Rz, {1}, {kPassLowerPi / 4 + off}},
                                 Op{GateKind::Rx, {0}, {kPassLowerPi / 2 - 2 * off}}};
    auto out = lower(ops, 2);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->ops, (std::vector<Op>{Op{GateKind::T, {0}, {}}, Op{GateKind::T, {1}, {}}, Op{GateKind::H, {0}, {}},
                                         Op{GateKind::S, {0}, {}}, Op{GateKind::H, {0}, {}}}));
    // Each rz leaves out about 1e-13 / 2 = 5e-14 and the rx, which is 2e-13 off, about 1e-13, so
    // the total is near 2e-13. The two equal rz gates both count, although the pass checks a
    // distinct gate only once.
    const double truth = 2 * (2 * std::sin(off / 4)) + 2 * std::sin(2 * off / 4);
    // The band is lopsided: the pass may overstate its error by a thousandth but understate it by
    // no more than a millionth.
    EXPECT_GE(out->distance, truth * (1 - 1e-6));
    EXPECT_LE(out->distance, truth * (1 + 1e-3));
    EXPECT_EQ(out->check.at("verdict"), "approximate");
    EXPECT_EQ(out->check.at("rounded"), out->distance);
    // On the grid exactly, nothing is spent and the check has no "rounded".
    out = lower({Op{GateKind::Rz, {0}, {3 * kPassLowerPi / 4}}, Op{GateKind::P, {0}, {kPassLowerPi}}}, 1);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->distance, 0.0);
    EXPECT_EQ(out->check.at("verdict"), "exact");
    EXPECT_FALSE(out->check.contains("rounded"));
}

}  // namespace
