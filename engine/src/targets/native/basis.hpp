// Routed rz, sx, x, cz and move operations as the gates of one native basis. Z rotations ride
// as per-place phase frames: flushed as Rz gates in rz sx x cz, folded into the phases of the
// following gates elsewhere, where what is left at the end is the circuit's residual. Then the
// pairs that cancel are left out: a move back followed by the same move in, and in prx rz xx a
// prx followed by its inverse.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "targets/native/types.hpp"

namespace vop::targets {

struct BasisGates {
    std::vector<NativeGate> gates;
    std::vector<ResidualRotation> residual;
};

// The gate each cz becomes, on the cz's own places: Cz, Cz, Zz, Xx.
NativeGateKind native_basis_pair_kind(NativeBasis basis);

// The one gate every op of this kind becomes, on the op's places and in the op's order, that
// no later pass removes on a map without resonators: the pair gate for a cz, and outside
// prx rz xx (whose prx pairs cancel) Sx or X, Prx, Gpi2 or Gpi for an sx or an x. None for an
// rz, which rides in a frame, or a move.
std::optional<NativeGateKind> native_basis_kept_kind(NativeOpKind op, NativeBasis basis);

// `places`: the map's place count, one frame each.
BasisGates to_basis(std::span<const NativeOp> ops, NativeBasis basis, std::size_t places);

// The gates less each move back that nothing touched before the same move in, with that move in.
std::vector<NativeGate> remove_move_pairs(const std::vector<NativeGate>& gates);

// The gates less each Prx whose inverse (same θ, φ half a turn on) follows it on its place with
// nothing between, cascading.
std::vector<NativeGate> remove_prx_pairs(const std::vector<NativeGate>& gates);

}  // namespace vop::targets
