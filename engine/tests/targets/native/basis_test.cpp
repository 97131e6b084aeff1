/*
 * Checks the lowering of rz, sx, x and cz operations into the gates of a basis by to_basis, and
 * the two passes that cancel neighbouring gates. Angles are fractions of a turn written as
 * numerator and power of two, so {1, 2} is 1/4 and {7, 3} is 7/8. In bases where z rotations are
 * folded into later pulse phases, what is left at the end comes back as the residual, and it must
 * be kept with the gates.
 */
#include "targets/native/basis.hpp"

#include <gtest/gtest.h>

namespace vop::targets {
namespace {

using O = NativeOpKind;
using G = NativeGateKind;

NativeOp rz(std::uint16_t p, Dyadic a) { return {O::rz, p, 0, a}; }
NativeOp sx(std::uint16_t p) { return {O::sx, p, 0, {}}; }
NativeOp x(std::uint16_t p) { return {O::x, p, 0, {}}; }
NativeOp cz(std::uint16_t a, std::uint16_t b) { return {O::cz, a, b, {}}; }
// b comes last, so a two-place gate has to pass its angles, even empty ones, before it.
NativeGate gate(G kind, std::uint16_t a, Dyadic first = {}, Dyadic second = {}, std::uint16_t b = 0) {
    return {kind, a, b, first, second};
}

TEST(ToBasis, RzSxXCzMergesRotationsIntoOneRzBeforeTheNextPulse) {
    const std::vector<NativeOp> ops = {rz(0, {1, 3}), rz(0, {1, 3}), cz(0, 1), sx(0), rz(1, {1, 2}), x(1), rz(0, {1, 1})};
    BasisGates out = to_basis(ops, NativeBasis::rzsxxcz, 2);
    // The two 1/8 turns on place 0 add up to 1/4 and wait past the cz, which commutes with z
    // rotations, until the sx needs them. The last rz has no pulse after it and is written at the
    // end.
    const std::vector<NativeGate> want = {gate(G::Cz, 0, {}, {}, 1), gate(G::Rz, 0, {1, 2}), gate(G::Sx, 0),
                                          gate(G::Rz, 1, {1, 2}),    gate(G::X, 1),           gate(G::Rz, 0, {1, 1})};
    EXPECT_EQ(out.gates, want);
    EXPECT_TRUE(out.residual.empty());
}

TEST(ToBasis, GpiZzFoldsFramesIntoPhasesAndLeavesAResidual) {
    const std::vector<NativeOp> ops = {rz(0, {1, 2}), sx(0), x(0), cz(0, 1), rz(1, {1, 3})};
    BasisGates out = to_basis(ops, NativeBasis::gpizz, 3);
    // The frame of 1/4 on place 0 becomes the phase -1/4, which is 3/4, on both pulses.
    const std::vector<NativeGate> want = {gate(G::Gpi2, 0, {3, 2}), gate(G::Gpi, 0, {3, 2}),
                                          gate(G::Zz, 0, {1, 2}, {}, 1)};
    // Only places with a rotation left are listed, so place 0 with its sum of 0 and the idle place
    // 2 are absent.
    EXPECT_EQ(out.gates, want);
    // Place 0: 1/4 + 3/4 = 0; place 1: 3/4 + 1/8 = 7/8.
    EXPECT_EQ(out.residual, (std::vector<ResidualRotation>{{1, {7, 3}}}));
}

TEST(ToBasis, CzLeavesFramesInPrxCzAndAnXxBlockAddsThreeQuarters) {
    const std::vector<NativeOp> ops = {rz(0, {1, 2}), cz(0, 1), sx(0)};
    BasisGates prxcz = to_basis(ops, NativeBasis::prxcz, 2);
    // The sx is a 1/4 turn at phase 3/4, the negated frame; the frame itself stays 1/4 and is
    // still owed afterwards.
    EXPECT_EQ(prxcz.gates.back(), gate(G::Prx, 0, {1, 2}, {3, 2}));
    EXPECT_EQ(prxcz.residual, (std::vector<ResidualRotation>{{0, {1, 2}}}));
    BasisGates xx = to_basis(ops, NativeBasis::prxrzxx, 2);
    // The cz takes five gates, with the Xx in the middle at index 2, and the sx is the sixth.
    ASSERT_EQ(xx.gates.size(), 6u);
    EXPECT_EQ(xx.gates[0], gate(G::Prx, 0, {1, 2}, {1, 2}));
    EXPECT_EQ(xx.gates[2], gate(G::Xx, 0, {1, 2}, {}, 1));
    EXPECT_EQ(xx.gates[4], gate(G::Prx, 1, {1, 2}, {3, 2}));
    // Frame of 0: 1/4 + 3/4 = 0 before the sx.
    EXPECT_EQ(xx.gates[5], gate(G::Prx, 0, {1, 2}, {0, 0}));
    EXPECT_EQ(xx.residual, (std::vector<ResidualRotation>{{1, {3, 2}}}));
}

TEST(RemovePairs, AMoveBackThenTheSameMoveInDisappears) {
    const NativeGate in = gate(G::Move, 0, {}, {}, 5);
    const NativeGate cz = gate(G::Cz, 1, {}, {}, 5);
    // A move in and a move out are the same gate value. The third and fourth gates cancel because
    // nothing between them touches qubit 0 or resonator 5, so the state stays in the resonator for
    // both cz.
    EXPECT_EQ(remove_move_pairs({in, cz, in, in, cz, in}), (std::vector<NativeGate>{in, cz, cz, in}));
    // A gate on the qubit or on the resonator between keeps both moves.
    const NativeGate on_qubit = gate(G::Sx, 0);
    EXPECT_EQ(remove_move_pairs({in, cz, in, on_qubit, in, cz, in}).size(), 7u);
    const NativeGate on_resonator = gate(G::Cz, 2, {}, {}, 5);
    EXPECT_EQ(remove_move_pairs({in, cz, in, on_resonator, in, cz, in}).size(), 7u);
}

TEST(RemovePairs, PrxPairsCascadeInPrxRzXx) {
    const NativeGate a = gate(G::Prx, 0, {1, 2}, {1, 3});
    // The inverse has the same angle and a phase half a turn on: 1/8 + 1/2 = 5/8.
    const NativeGate a_inverse = gate(G::Prx, 0, {1, 2}, {5, 3});
    const NativeGate b = gate(G::Prx, 0, {1, 1}, {0, 0});
    const NativeGate b_inverse = gate(G::Prx, 0, {1, 1}, {1, 1});
    const NativeGate other = gate(G::Prx, 1, {1, 2}, {0, 0});
    // b and its inverse go first, which makes a and its inverse neighbours. The gate on place 1
    // does not separate them.
    EXPECT_EQ(remove_prx_pairs({a, b, other, b_inverse, a_inverse}), (std::vector<NativeGate>{other}));
    const NativeGate xx = gate(G::Xx, 0, {1, 2}, {}, 1);
    // Xx touches place 0, so the pair around it has to stay.
    EXPECT_EQ(remove_prx_pairs({a, xx, a_inverse}).size(), 3u);
    EXPECT_EQ(remove_prx_pairs({a, gate(G::Prx, 0, {1, 3}, {5, 3})}).size(), 2u);  // another θ
}

}  // namespace
}  // namespace vop::targets
