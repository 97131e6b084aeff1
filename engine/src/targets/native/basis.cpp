/*
 * Rewrites routed operations as the gates of one basis, then drops gates that undo each other.
 * to_basis walks the ops once and keeps, for each place, the Z rotation still owed there; an sx or
 * x either has it written out first or takes it into its own phase. What is still owed at the end
 * becomes closing Rz gates or the residual. The two remove functions mark cancelled positions in a
 * first pass and copy the rest in order, so their input is left unchanged.
 */
#include "targets/native/basis.hpp"

#include <algorithm>
#include <optional>

namespace vop::targets {

namespace {

// Angles are fractions m/2^k of a full turn, so {3, 2} is three quarters, the same rotation as
// minus a quarter up to a global phase.
constexpr Dyadic quarter{1, 2};
constexpr Dyadic half{1, 1};
constexpr Dyadic three_quarters{3, 2};

// The second place is set to 0 for a one-qubit gate, so b must not be read as a place unless the
// gate is a pair.
NativeGate basis_one(NativeGateKind kind, std::uint16_t a, Dyadic first = {}, Dyadic second = {}) {
    return {kind, a, 0, first, second};
}

NativeGate two(NativeGateKind kind, std::uint16_t a, std::uint16_t b, Dyadic first = {}) {
    return {kind, a, b, first, {}};
}

}  // namespace

NativeGateKind native_basis_pair_kind(NativeBasis basis) {
    switch (basis) {
        case NativeBasis::rzsxxcz:
        case NativeBasis::prxcz: return NativeGateKind::Cz;
        case NativeBasis::gpizz: return NativeGateKind::Zz;
        case NativeBasis::prxrzxx: return NativeGateKind::Xx;
    }
    return NativeGateKind::Cz;
}

std::optional<NativeGateKind> native_basis_kept_kind(NativeOpKind op, NativeBasis basis) {
    const bool sx = op == NativeOpKind::sx;
    switch (op) {
        case NativeOpKind::cz: return native_basis_pair_kind(basis);
        case NativeOpKind::sx:
        case NativeOpKind::x:
            switch (basis) {
                case NativeBasis::rzsxxcz: return sx ? NativeGateKind::Sx : NativeGateKind::X;
                case NativeBasis::prxcz: return NativeGateKind::Prx;
                case NativeBasis::gpizz: return sx ? NativeGateKind::Gpi2 : NativeGateKind::Gpi;
                // Here an sx or x becomes a Prx that remove_prx_pairs may still take out, so no
                // gate can be promised.
                case NativeBasis::prxrzxx: return std::nullopt;
            }
            return std::nullopt;
        case NativeOpKind::rz:
        case NativeOpKind::move: return std::nullopt;
    }
    return std::nullopt;
}

BasisGates to_basis(std::span<const NativeOp> ops, NativeBasis basis, std::size_t places) {
    BasisGates out;
    // Each op gives at most five gates, most one; the frames add one rz a place at most.
    out.gates.reserve(ops.size() + places);
    // The Z rotation owed on each place, applied in time before whatever gate comes next on it.
    std::vector<Dyadic> frame(places);
    const auto at = [&](std::uint16_t p) -> Dyadic& {
        // Grows for a place beyond the count given, which may move the storage: a reference from
        // an earlier call must not be kept across one for another place.
        if (p >= frame.size()) frame.resize(std::size_t{p} + 1);
        return frame[p];
    };
    const auto flush = [&](std::uint16_t p) {
        if (!dyadic_is_zero(at(p))) {
            out.gates.push_back(basis_one(NativeGateKind::Rz, p, at(p)));
            at(p) = {};
        }
    };
    const bool prx = basis == NativeBasis::prxcz || basis == NativeBasis::prxrzxx;
    for (const NativeOp& op : ops) {
        switch (op.kind) {
            case NativeOpKind::rz: at(op.a) = dyadic_add(at(op.a), op.angle); break;
            case NativeOpKind::sx:
            case NativeOpKind::x: {
                const bool sx = op.kind == NativeOpKind::sx;
                if (basis == NativeBasis::rzsxxcz) {
                    // Sx and X do not commute with a Z rotation and have no phase to absorb it, so
                    // the owed Rz has to come out first.
                    flush(op.a);
                    out.gates.push_back(basis_one(sx ? NativeGateKind::Sx : NativeGateKind::X, op.a));
                } else if (prx) {
                    // Rz(f) followed by a rotation about x equals the same rotation with phase -f
                    // followed by Rz(f). The frame therefore stays owed and is not cleared: after
                    // an rz of a quarter turn, an sx becomes Prx(1/4, -1/4) with the quarter still
                    // in the frame.
                    out.gates.push_back(basis_one(NativeGateKind::Prx, op.a, sx ? quarter : half, dyadic_neg(at(op.a))));
                } else {
                    out.gates.push_back(basis_one(sx ? NativeGateKind::Gpi2 : NativeGateKind::Gpi, op.a, dyadic_neg(at(op.a))));
                }
                break;
            }
            case NativeOpKind::cz:
                // A cz commutes with Z rotations, so the frames of both places pass through it
                // without a flush.
                if (basis == NativeBasis::rzsxxcz || basis == NativeBasis::prxcz) {
                    out.gates.push_back(two(native_basis_pair_kind(basis), op.a, op.b));
                    break;
                }
                if (basis == NativeBasis::prxrzxx) {
                    // Quarter turns about y before and after turn the XX rotation into a ZZ
                    // rotation. Their phases ignore the frames on purpose: the five gates together
                    // are diagonal, so the owed Z rotations commute with the whole group.
                    out.gates.push_back(basis_one(NativeGateKind::Prx, op.a, quarter, quarter));
                    out.gates.push_back(basis_one(NativeGateKind::Prx, op.b, quarter, quarter));
                    out.gates.push_back(two(native_basis_pair_kind(basis), op.a, op.b, quarter));
                    out.gates.push_back(basis_one(NativeGateKind::Prx, op.a, quarter, three_quarters));
                    out.gates.push_back(basis_one(NativeGateKind::Prx, op.b, quarter, three_quarters));
                } else {
                    out.gates.push_back(two(native_basis_pair_kind(basis), op.a, op.b, quarter));
                }
                // A quarter-turn ZZ rotation is a cz only together with a minus quarter Z turn on
                // each place. The phases for 00, 01, 10 and 11 are then 1/8, 1/8, 1/8 and -3/8 of
                // a turn, that is a cz up to a global phase.
                at(op.a) = dyadic_add(at(op.a), three_quarters);
                at(op.b) = dyadic_add(at(op.b), three_quarters);
                break;
            case NativeOpKind::move: out.gates.push_back(two(NativeGateKind::Move, op.a, op.b)); break;
        }
    }
    for (std::size_t p = 0; p < frame.size(); ++p) {
        if (dyadic_is_zero(frame[p])) continue;
        const auto place = static_cast<std::uint16_t>(p);
        if (basis == NativeBasis::rzsxxcz) {
            out.gates.push_back(basis_one(NativeGateKind::Rz, place, frame[p]));
        } else {
            out.residual.push_back({place, frame[p]});
        }
    }
    return out;
}

// For Move(0,5), Cz(1,5), Move(0,5), Move(0,5), Cz(1,5), Move(0,5) the two middle moves go, and
// the state stays in resonator 5 across both Cz gates.
std::vector<NativeGate> remove_move_pairs(const std::vector<NativeGate>& gates) {
    struct Pending {
        std::uint16_t resonator;
        std::uint16_t qubit;
        std::size_t position;
    };
    std::vector<std::pair<std::uint16_t, std::optional<std::uint16_t>>> holdings;  // resonator, qubit held
    const auto held = [&](std::uint16_t r) -> std::optional<std::uint16_t>& {
        for (auto& [id, q] : holdings) {
            if (id == r) return q;
        }
        holdings.push_back({r, std::nullopt});
        return holdings.back().second;
    };
    std::vector<Pending> pending;
    std::vector<bool> removed(gates.size(), false);
    for (std::size_t i = 0; i < gates.size(); ++i) {
        const NativeGate& g = gates[i];
        // A Move does not say its direction; it is a move in when the resonator holds nothing at
        // that point.
        if (g.kind == NativeGateKind::Move && !held(g.b)) {
            auto match = std::find_if(pending.begin(), pending.end(),
                                      [&](const Pending& p) { return p.resonator == g.b && p.qubit == g.a; });
            if (match != pending.end()) {
                removed[i] = true;
                removed[match->position] = true;
                pending.erase(match);
                // The state never left the resonator once both moves are dropped, so it is
                // recorded as held again; otherwise the next move back would be read as a move in.
                held(g.b) = g.a;
                continue;
            }
        }
        const bool pair = native_gate_is_pair(g.kind);
        // Any gate on the resonator or the qubit ends the chance to cancel. This runs before the
        // current move is added below, so a move back does not erase its own entry.
        std::erase_if(pending, [&](const Pending& p) {
            for (std::uint16_t place : {p.resonator, p.qubit}) {
                if (place == g.a || (pair && place == g.b)) return true;
            }
            return false;
        });
        if (g.kind == NativeGateKind::Move) {
            std::optional<std::uint16_t>& holding = held(g.b);
            if (holding && *holding == g.a) {
                holding.reset();
                pending.push_back({g.b, g.a, i});
            } else {
                holding = g.a;
            }
        }
    }
    std::vector<NativeGate> kept;
    for (std::size_t i = 0; i < gates.size(); ++i) {
        if (!removed[i]) kept.push_back(gates[i]);
    }
    return kept;
}

std::vector<NativeGate> remove_prx_pairs(const std::vector<NativeGate>& gates) {
    // For each place, the positions of the gates kept so far, latest on top. Removing a pair
    // uncovers the gate before it, so A, B, inverse of B, inverse of A cancels completely.
    std::vector<std::vector<std::size_t>> stacks;
    const auto stack = [&](std::uint16_t p) -> std::vector<std::size_t>& {
        if (p >= stacks.size()) stacks.resize(std::size_t{p} + 1);
        return stacks[p];
    };
    std::vector<bool> removed(gates.size(), false);
    for (std::size_t i = 0; i < gates.size(); ++i) {
        const NativeGate& g = gates[i];
        if (g.kind == NativeGateKind::Prx) {
            std::vector<std::size_t>& s = stack(g.a);
            if (!s.empty()) {
                const NativeGate& top = gates[s.back()];
                // Half a turn more in phase reverses the rotation axis: Prx(1/4, 0) is undone by
                // Prx(1/4, 1/2).
                if (top.kind == NativeGateKind::Prx && top.first == g.first &&
                    dyadic_add(top.second, half) == g.second) {
                    removed[s.back()] = true;
                    removed[i] = true;
                    s.pop_back();
                    continue;
                }
            }
            s.push_back(i);
            continue;
        }
        // Other gates are never popped, so they keep the Prx gates on either side apart; a pair
        // gate has to block on both of its places.
        stack(g.a).push_back(i);
        if (native_gate_is_pair(g.kind)) stack(g.b).push_back(i);
    }
    std::vector<NativeGate> kept;
    for (std::size_t i = 0; i < gates.size(); ++i) {
        if (!removed[i]) kept.push_back(gates[i]);
    }
    return kept;
}

}  // namespace vop::targets
