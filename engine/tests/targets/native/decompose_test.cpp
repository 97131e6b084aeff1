/*
 * Checks the two steps that take a compact circuit to native ops: decomposition into elementary
 * steps such as H, CX, CCX and CP, then lowering of those steps to rz, sx, x and cz. Most tests
 * run both through one helper, while the last two look at the steps themselves or feed a step in
 * by hand. Angles are exact binary fractions of a turn, and each halving costs one bit, which
 * decides what can be lowered.
 */
#include "targets/native/decompose.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "native_support.hpp"

namespace vop::targets {
namespace {

using test::circuit;
using test::op;
using DecomposeG = CompactGate;
using K = ElementaryStep::Kind;

// Chains both steps and hands on the error of whichever fails first, so a test sees one result
// type for either refusal.
NativeResult<std::vector<NativeOp>> lowered(const CompactCircuit& c) {
    auto steps = decompose_circuit(c);
    if (!steps) return std::move(steps).take_error();
    return lower_steps(*steps);
}

TEST(Decompose, IdentityVanishesWithOrWithoutControls) {
    auto ops = lowered(circuit(3, {op(DecomposeG::I, 0), op(DecomposeG::I, 2, {0, 1})}));
    ASSERT_TRUE(ops);
    EXPECT_TRUE(ops->empty());
}

TEST(Decompose, RefusalsNameTheGate) {
    std::vector<std::uint8_t> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Ops are counted from 0 in the messages. In the first case the identity would lower to
    // nothing, yet nine controls are refused all the same.
    const std::pair<CompactCircuit, std::string> cases[] = {
        {circuit(10, {op(DecomposeG::X, 0), op(DecomposeG::I, 0, nine)}), "op 1 has 9 controls; at most 8 are lowered"},
        {circuit(3, {op(DecomposeG::P, 2, {0, 1}, 32)}), "op 0 would need a turn finer than 2\u03c0/2^32 to lower exactly"},
        {circuit(3, {op(DecomposeG::X, 2, {1, 1})}), "invalid circuit: Invalid(\"control 1 repeated\")"},
        {circuit(2, {op(DecomposeG::X, 2)}), "invalid circuit: Invalid(\"target 2 \u2265 n_qubits 2\")"},
        {circuit(2, {op(DecomposeG::H, 0, {}, 3)}), "invalid circuit: Invalid(\"H with param 3; only P takes one\")"},
    };
    for (const auto& [c, text] : cases) {
        auto steps = decompose_circuit(c);
        ASSERT_FALSE(steps) << text;
        EXPECT_EQ(steps.error().kind, NativeCheckError::Kind::Device);
        EXPECT_EQ(steps.error().display(), text);
    }
}

TEST(Decompose, FinestPhases) {
    auto plain = lowered(circuit(1, {op(DecomposeG::P, 0, {}, 32)}));
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->size(), 1u);
    EXPECT_EQ((*plain)[0], (NativeOp{NativeOpKind::rz, 0, 0, {1, 32}}));
    // One control halves the angle to 1/2^33 and fails; 31 below halves to 1/2^32, the finest that
    // fits. The kind is TooFine here, while two controls at 32 are refused as Device above.
    auto controlled = lowered(circuit(2, {op(DecomposeG::P, 1, {0}, 32)}));
    ASSERT_FALSE(controlled);
    EXPECT_EQ(controlled.error().kind, NativeCheckError::Kind::TooFine);
    auto thirty_one = lowered(circuit(2, {op(DecomposeG::P, 1, {0}, 31)}));
    EXPECT_TRUE(thirty_one);
}

TEST(Decompose, SmallGates) {
    auto cz = lowered(circuit(2, {op(DecomposeG::Z, 1, {0})}));
    ASSERT_TRUE(cz);
    EXPECT_EQ(*cz, (std::vector<NativeOp>{{NativeOpKind::cz, 0, 1, {}}}));
    auto y = lowered(circuit(1, {op(DecomposeG::Y, 0)}));
    ASSERT_TRUE(y);
    // Y equals a half turn about z followed by x, up to a global phase.
    EXPECT_EQ(*y, (std::vector<NativeOp>{{NativeOpKind::rz, 0, 0, {1, 1}}, {NativeOpKind::x, 0, 0, {}}}));
    auto toffoli = lowered(circuit(3, {op(DecomposeG::X, 2, {0, 1})}));
    ASSERT_TRUE(toffoli);
    // Six CX of seven ops, two H of three and seven single rotations: 42 + 6 + 7 = 55.
    EXPECT_EQ(toffoli->size(), 55u);
    EXPECT_EQ(std::count_if(toffoli->begin(), toffoli->end(), [](const NativeOp& o) { return o.kind == NativeOpKind::cz; }),
              6);
}

TEST(Decompose, ThreeControlledX) {
    auto steps = decompose_circuit(circuit(4, {op(DecomposeG::X, 3, {0, 1, 2})}));
    ASSERT_TRUE(steps);
    // H on the target turns the X into a phase of half a turn. The first CP pair, with CCX
    // between, gives a quarter when qubit 2 is set, and the last three CP give the other quarter
    // when 0 and 1 are set. With qubit 2 clear, the CCX sets it and the negative CP cancels that
    // last quarter.
    const std::vector<ElementaryStep> want = {
        {K::H, 3, 0, 0, false, 0},   {K::CP, 2, 3, 0, false, 2}, {K::CCX, 0, 1, 2, false, 0},
        {K::CP, 2, 3, 0, true, 2},   {K::CCX, 0, 1, 2, false, 0}, {K::CP, 1, 3, 0, false, 3},
        {K::CX, 0, 1, 0, false, 0},  {K::CP, 1, 3, 0, true, 3},  {K::CX, 0, 1, 0, false, 0},
        {K::CP, 0, 3, 0, false, 3},  {K::H, 3, 0, 0, false, 0},
    };
    EXPECT_EQ(*steps, want);
    auto ops = lower_steps(*steps);
    ASSERT_TRUE(ops);
    std::uint8_t finest = 0;
    for (const NativeOp& o : *ops) finest = std::max(finest, o.angle.k);
    EXPECT_EQ(finest, 4);  // a sixteenth of a turn
}

TEST(Decompose, ControlledPhasesHalveTheirAngle) {
    // CP(+, 2) and CP(-, 2): h = 1/8 and 3/8 of a turn on all three rotations.
    for (bool negative : {false, true}) {
        const ElementaryStep step{K::CP, 0, 1, 0, negative, 2};
        auto ops = lower_steps(std::span(&step, 1));
        ASSERT_TRUE(ops);
        std::vector<Dyadic> angles;
        for (const NativeOp& o : *ops) {
            // Keeps only eighths, the denominator of the halved angle, so the rotations inside the
            // CX do not get in.
            if (o.kind == NativeOpKind::rz && o.angle.k == 3) angles.push_back(o.angle);
        }
        const Dyadic h = negative ? Dyadic{3, 3} : Dyadic{1, 3};
        // With both qubits set the two h add up: 3/8 + 3/8 = 3/4, which is minus a quarter. With
        // one set, h and its negative cancel.
        EXPECT_EQ(angles, (std::vector<Dyadic>{h, dyadic_neg(h), h}));
    }
}

}  // namespace
}  // namespace vop::targets
