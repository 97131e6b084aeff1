// The rules, the candidates at one position and the scan that applies them.
#include "equiv/rewrite/rules.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace vop::equiv {

namespace {

constexpr double rewrite_rules_pi = std::numbers::pi;
constexpr double rewrite_rules_two_pi = 2 * std::numbers::pi;

bool acts_on(const Op& op, std::uint32_t qubit) {
    return std::find(op.qubits.begin(), op.qubits.end(), qubit) != op.qubits.end();
}

// True when x lies within 1e-9 of a multiple of 2π. fmod keeps the sign of x, so a negative
// remainder is lifted by one turn, and both ends of the range are tested: x = -1e-12 becomes just
// under 2π and passes by the second test.
bool whole_turns(double x) {
    double r = std::fmod(x, rewrite_rules_two_pi);
    if (r < 0) r += rewrite_rules_two_pi;
    return r < 1e-9 || rewrite_rules_two_pi - r < 1e-9;
}

// The angle θ for which the gate is diag(1, e^(iθ)), so that the angles of two such gates on one
// qubit add. Other kinds, rz among them, give nothing and so do not mix with these phases.
std::optional<double> phase_angle(const Op& op) {
    switch (op.kind) {
        case GateKind::Z: return rewrite_rules_pi;
        case GateKind::S: return rewrite_rules_pi / 2;
        case GateKind::Sdg: return -rewrite_rules_pi / 2;
        case GateKind::T: return rewrite_rules_pi / 4;
        case GateKind::Tdg: return -rewrite_rules_pi / 4;
        case GateKind::P: return op.params.empty() ? std::nullopt : std::optional<double>(op.params[0]);
        default: return std::nullopt;
    }
}

// The single op equal to a followed by b, or nothing when they do not merge or their sum vanishes.
// Callers try a cancel first, and they check the op returned here before using it.
std::optional<Op> merged_op(const Op& a, const Op& b) {
    // Two gates of one kind add their first angles and return here, before the named phases are
    // tried. Qubits must match in order, and the sum is not reduced by whole turns: 3π/2 and π
    // give 5π/2.
    if (a.kind == b.kind && a.qubits == b.qubits && gate_is_one_angle(a.kind) && !a.params.empty() &&
        !b.params.empty()) {
        const double s = a.params[0] + b.params[0];
        if (std::fabs(s) < 1e-9) return std::nullopt;
        return Op{a.kind, a.qubits, {s}};
    }
    if (a.qubits.size() != 1 || b.qubits.size() != 1 || a.qubits[0] != b.qubits[0]) return std::nullopt;
    const auto angle_a = phase_angle(a), angle_b = phase_angle(b);
    if (!angle_a || !angle_b) return std::nullopt;
    const double sum = *angle_a + *angle_b;
    double r = std::fmod(sum, rewrite_rules_two_pi);
    if (r < 0) r += rewrite_rules_two_pi;
    // Written as a negated test so that a NaN remainder, as from an infinite angle, also gives no
    // merge.
    if (!(r >= 1e-9 && rewrite_rules_two_pi - r >= 1e-9)) return std::nullopt;
    auto near = [r](double x) { return std::fabs(r - x) < 1e-9 || std::fabs(r - x - rewrite_rules_two_pi) < 1e-9; };
    // The remainder lies between 0 and 2π, so the inverse gates are listed by their positive
    // angles: z and s sum to 3π/2, which is sdg. Two t give π/2, which is s.
    const std::pair<double, GateKind> named[] = {{rewrite_rules_pi, GateKind::Z},
                                                 {rewrite_rules_pi / 2, GateKind::S},
                                                 {3 * rewrite_rules_pi / 2, GateKind::Sdg},
                                                 {rewrite_rules_pi / 4, GateKind::T},
                                                 {7 * rewrite_rules_pi / 4, GateKind::Tdg}};
    for (const auto& [angle, kind] : named) {
        if (near(angle)) return Op{kind, a.qubits, {}};
    }
    // The unreduced sum is kept: sdg and tdg give p(-3π/4), although the remainder compared with
    // the names was 5π/4.
    return Op{GateKind::P, a.qubits, {sum}};
}

std::vector<std::uint32_t> sorted_qubits(const Op& op) {
    std::vector<std::uint32_t> out = op.qubits;
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::string_view rewrite_rule_name(RewriteRule rule) {
    // Indexed by the enum's values, so a new rule needs its name at the same index. A value past
    // the end reads as "cancel".
    static constexpr std::string_view names[] = {"cancel", "merge", "conjugate", "drop", "through", "move"};
    const auto code = static_cast<std::size_t>(rule);
    return code < std::size(names) ? names[code] : std::string_view("cancel");
}

std::optional<std::uint64_t> next_on_qubit(std::span<const Op> ops, std::uint64_t position, std::uint32_t qubit) {
    for (std::uint64_t i = position + 1; i < ops.size(); ++i) {
        if (acts_on(ops[i], qubit)) return i;
    }
    return std::nullopt;
}

// The result holds up to a global phase: h y h is -y, and t becomes rx(π/4). The scan still puts
// each answer through check_rewrite. Kinds without an entry give nothing.
std::optional<Op> conjugate_by_h(const Op& op, std::uint32_t w) {
    if (op.qubits.size() == 1 && op.qubits[0] == w) {
        auto with = [&](GateKind kind, std::vector<double> params) { return Op{kind, op.qubits, std::move(params)}; };
        switch (op.kind) {
            case GateKind::X: return with(GateKind::Z, {});
            case GateKind::Y: return with(GateKind::Y, {});
            case GateKind::Z: return with(GateKind::X, {});
            case GateKind::S: return with(GateKind::Sx, {});
            case GateKind::Sdg: return with(GateKind::Sxdg, {});
            case GateKind::T: return with(GateKind::Rx, {rewrite_rules_pi / 4});
            case GateKind::Tdg: return with(GateKind::Rx, {-rewrite_rules_pi / 4});
            case GateKind::Sx: return with(GateKind::S, {});
            case GateKind::Sxdg: return with(GateKind::Sdg, {});
            case GateKind::Rx: return with(GateKind::Rz, op.params);
            case GateKind::Ry: {
                if (op.params.empty()) return std::nullopt;
                std::vector<double> params = op.params;
                // Conjugation by h sends Y to -Y, so an ry turns the other way, while rx and rz
                // swap and keep their angle.
                params[0] = -params[0];
                return with(GateKind::Ry, std::move(params));
            }
            case GateKind::Rz: return with(GateKind::Rx, op.params);
            case GateKind::P: return with(GateKind::Rx, op.params);
            default: return std::nullopt;
        }
    }
    // Only the target of a cx may sit between the two h; with w as the control there is no
    // single-gate answer here.
    if (op.kind == GateKind::Cx && op.qubits.size() >= 2 && op.qubits[1] == w) return Op{GateKind::Cz, op.qubits, {}};
    if (op.kind == GateKind::Cz && acts_on(op, w) && op.qubits.size() >= 2) {
        // A cz is symmetric, so w may be either of its qubits, and the cx always targets w: cz
        // q[3], q[1] with w = 3 becomes cx q[1], q[3].
        const std::uint32_t other = op.qubits[0] != w ? op.qubits[0] : op.qubits[1];
        return Op{GateKind::Cx, {other, w}, {}};
    }
    return std::nullopt;
}

namespace {

// The rules read a list through a view: `at(position)` gives its op and `next(position, qubit)`
// the first later position acting on the qubit. Positions of a view need only keep list order.
template <class View>
std::optional<Rewrite> pair_rewrite_in(const View& view, RewriteMemo& memo, std::uint64_t p, std::uint64_t i,
                                       std::span<const std::uint64_t> carried, const Allowance& allowance) {
    const Op& a = view.at(p);
    const Op& b = view.at(i);
    // A cheap filter on the set of qubits. Order is ignored so that cz q[0], q[1] can meet cz
    // q[1], q[0]; whether the order matters is left to check_rewrite.
    if (sorted_qubits(a) != sorted_qubits(b)) return std::nullopt;
    std::string carried_text;
    if (!carried.empty()) {
        carried_text = ", carried past ";
        for (std::size_t k = 0; k < carried.size(); ++k) carried_text += (k ? " and " : "") + op_text(view.at(carried[k]));
        carried_text += ", which it commutes with,";
    }
    const bool through = !carried.empty();
    // Only the two ops themselves are checked, as if adjacent. That a commutes with every carried
    // op is the caller's duty, which the scan meets by testing each one before adding it.
    const Op pair[2] = {a, b};
    // Carrying a past each op costs what the two orders differ by.
    auto carrying = [&] {
        double sum = 0.0;
        // Each swap adds its own error, and operator-norm errors add up at most, so the sum bounds
        // the whole carry. With nothing carried it is 0.
        for (const std::uint64_t c : carried) {
            const Op ac[2] = {a, view.at(c)};
            const Op ca[2] = {view.at(c), a};
            sum += rewrite_distance(memo, ac, ca);
        }
        return sum;
    };
    // A cancel that would spend more than the allowance holds gives way to the merge, often exact.
    if (check_rewrite(memo, pair, {})) {
        const double distance = carrying() + rewrite_distance(memo, pair, {});
        // A cancel that does not fit falls through instead of returning. If rz(0.3) and
        // rz(-0.2999999) passed the check but not the allowance, the merge into an rz of about
        // 1e-7 would be tried next.
        if (allowance.fits(distance)) {
            return Rewrite{{p, i}, {}, op_text(a) + carried_text + " and " + op_text(b) + " cancel",
                           through ? RewriteRule::Through : RewriteRule::Cancel, distance};
        }
    }
    auto merged = merged_op(a, b);
    if (!merged) return std::nullopt;
    const std::span<const Op> into(&*merged, 1);
    if (!check_rewrite(memo, pair, into)) return std::nullopt;
    const double distance = carrying() + rewrite_distance(memo, pair, into);
    if (!allowance.fits(distance)) return std::nullopt;
    // The sentence is built before merged is moved from. The merged op stands at i, not p, because
    // it is a that was shown to pass the carried ops; nothing was shown about b.
    std::string why = op_text(a) + carried_text + " and " + op_text(b) + " merge into " + op_text(*merged);
    return Rewrite{{p, i}, {{i, std::move(*merged)}}, std::move(why), through ? RewriteRule::Through : RewriteRule::Merge,
                   distance};
}

// A list and its qubit positions.
struct SpanView {
    std::span<const Op> ops;
    // Held by reference, so the index must outlive the view and must have been built from the same
    // list.
    const QubitPositions& where;
    const Op& at(std::uint64_t position) const { return ops[position]; }
    std::optional<std::uint64_t> next(std::uint64_t position, std::uint32_t qubit) const {
        return where.next(position, qubit);
    }
};

}  // namespace

std::optional<Rewrite> pair_rewrite(std::span<const Op> ops, RewriteMemo& memo, std::uint64_t p, std::uint64_t i,
                                    std::span<const std::uint64_t> carried) {
    const QubitPositions where(ops);
    return pair_rewrite_in(SpanView{ops, where}, memo, p, i, carried, Allowance{});
}

QubitPositions::QubitPositions(std::span<const Op> ops) {
    for (std::uint64_t i = 0; i < ops.size(); ++i) {
        for (std::uint32_t q : ops[i].qubits) {
            std::vector<std::uint64_t>& list = positions_[q];
            // An op that names a qubit twice is entered once. Positions arrive in increasing
            // order, which the binary search in next relies on.
            if (list.empty() || list.back() != i) list.push_back(i);
        }
    }
}

std::optional<std::uint64_t> QubitPositions::next(std::uint64_t position, std::uint32_t qubit) const {
    const auto it = positions_.find(qubit);
    if (it == positions_.end()) return std::nullopt;
    // upper_bound excludes the position itself, and that position need not act on the qubit.
    const auto at = std::upper_bound(it->second.begin(), it->second.end(), position);
    if (at == it->second.end()) return std::nullopt;
    return *at;
}

namespace {

// The first position after `position` whose op shares a qubit with `op`.
template <class View>
std::optional<std::uint64_t> next_sharing(const View& where, std::uint64_t position, const Op& op) {
    std::optional<std::uint64_t> best;
    for (std::uint32_t q : op.qubits) {
        const auto e = where.next(position, q);
        if (e && (!best || *e < *best)) best = e;
    }
    return best;
}

// `first_only`: stop at the first candidate, all the scan takes. `p` is a position of the view.
// Only rewrites whose distance the allowance has room for are offered.
template <class View>
std::vector<Rewrite> candidates_at(const View& view, std::uint64_t p, RewriteMemo& memo, bool with_moves,
                                   bool first_only, const Allowance& allowance) {
    std::vector<Rewrite> out;
    const View& where = view;
    auto done = [&] { return first_only && !out.empty(); };
    const Op& a = view.at(p);
    // Drop.
    const bool drop_shape =
        a.kind == GateKind::Id || (!a.params.empty() && std::all_of(a.params.begin(), a.params.end(), whole_turns));
    // The shape only picks ops worth checking; check_rewrite decides. A controlled rz by 2π has a
    // whole-turn angle, yet it flips the sign where the control is 1 and so is not the identity.
    if (drop_shape && check_rewrite(memo, std::span<const Op>(&a, 1), {})) {
        const double distance = rewrite_distance(memo, std::span<const Op>(&a, 1), {});
        if (allowance.fits(distance)) {
            out.push_back(Rewrite{{p}, {}, op_text(a) + " does nothing", RewriteRule::Drop, distance});
            if (done()) return out;
        }
    }
    // Neighbours: the next op on a qubit of a, with nothing between on a qubit of either.
    std::set<std::uint64_t> neighbours;
    const auto first_a = next_sharing(where, p, a);
    for (std::uint32_t q : a.qubits) {
        const auto e = where.next(p, q);
        if (!e) continue;
        const auto first_e = next_sharing(where, p, view.at(*e));
        // e must be the first op after p to touch any qubit of a, and also the first to touch any
        // of its own. With x q[1] at 0, h q[2] at 1 and cx q[1], q[2] at 2, position 2 fails
        // because h comes first on q[2]. At most one position passes.
        if (first_a && *first_a >= *e && first_e && *first_e >= *e) neighbours.insert(*e);
    }
    for (std::uint64_t e : neighbours) {
        if (auto pair = pair_rewrite_in(view, memo, p, e, {}, allowance)) {
            // A move is offered only when the pair neither cancels nor merges. It removes both ops
            // and inserts each at the other's position, so the list keeps its length.
            out.push_back(std::move(*pair));
        } else if (with_moves && ops_commute(memo, a, view.at(e))) {
            const Op moved[2] = {a, view.at(e)};
            const Op swapped[2] = {view.at(e), a};
            const double distance = rewrite_distance(memo, moved, swapped);
            if (allowance.fits(distance)) {
                out.push_back(Rewrite{{p, e},
                                      {{p, view.at(e)}, {e, a}},
                                      op_text(a) + " and " + op_text(view.at(e)) + " commute: they trade places",
                                      RewriteRule::Move, distance});
            }
        }
        if (done()) return out;
    }
    // Conjugate.
    if (a.kind == GateKind::H && !a.qubits.empty()) {
        const std::uint32_t w = a.qubits[0];
        const auto m = where.next(p, w);
        const auto f = m ? where.next(*m, w) : std::nullopt;
        // The closing gate must be the very next op on w after the middle one, and an h on that
        // qubit alone.
        if (m && f && view.at(*f).kind == GateKind::H && view.at(*f).qubits == std::vector<std::uint32_t>{w}) {
            if (auto n = conjugate_by_h(view.at(*m), w)) {
                bool clear = true;
                for (std::uint32_t q : view.at(*m).qubits) {
                    if (q == w) continue;
                    // Between p and f only the op at m acts on q.
                    auto e = where.next(p, q);
                    // The first op on q after p must be the middle one, and the next after that
                    // must lie beyond f. For h q[0], cx q[1], q[0], x q[1], h q[0], the search on
                    // q[1] finds position 2, before f = 3, so nothing is offered.
                    if (e && *e == *m) e = where.next(*m, q);
                    if (e && *e < *f) clear = false;
                }
                const Op before[3] = {a, view.at(*m), view.at(*f)};
                if (clear && check_rewrite(memo, before, std::span<const Op>(&*n, 1)) &&
                    allowance.fits(rewrite_distance(memo, before, std::span<const Op>(&*n, 1)))) {
                    const double distance = rewrite_distance(memo, before, std::span<const Op>(&*n, 1));
                    std::string why = op_text(view.at(*m)) + " between two h q[" + std::to_string(w) + "] is " + op_text(*n);
                    out.push_back(Rewrite{{p, *m, *f}, {{*m, std::move(*n)}}, std::move(why), RewriteRule::Conjugate,
                                          distance});
                    if (done()) return out;
                }
            }
        }
    }
    // Through.
    std::vector<std::uint64_t> carried;
    // Walks only the ops that share a qubit with a; those between act on other qubits and commute
    // with it anyway. The walk ends once max_carried ops have been passed.
    for (auto i = next_sharing(where, p, a); i && carried.size() < max_carried; i = next_sharing(where, *i, a)) {
        // The first op met needs no pair test here. A pair needs equal qubit sets, and the first
        // op sharing a qubit with a, if it has the same set, was already tried as a neighbour.
        if (!carried.empty()) {
            if (auto pair = pair_rewrite_in(view, memo, p, *i, carried, allowance)) {
                out.push_back(std::move(*pair));
                break;
            }
        }
        // An op that does not commute with a blocks everything behind it. An rz on the control of
        // a cx passes it and can merge with an rz on the far side.
        if (!ops_commute(memo, a, view.at(*i))) break;
        carried.push_back(*i);
    }
    return out;
}

}  // namespace

std::vector<Rewrite> rewrite_candidates(std::span<const Op> ops, const QubitPositions& where, std::uint64_t position,
                                        RewriteMemo& memo, bool with_moves) {
    if (position >= ops.size()) return {};
    return candidates_at(SpanView{ops, where}, position, memo, with_moves, false, Allowance{});
}

std::vector<Rewrite> rewrite_candidates(std::span<const Op> ops, std::uint64_t position, RewriteMemo& memo,
                                        bool with_moves) {
    // The temporary index lasts until the call returns, and the rewrites hold copies of their ops.
    // It is rebuilt on each call, so a caller visiting many positions should build one itself.
    return rewrite_candidates(ops, QubitPositions(ops), position, memo, with_moves);
}

// An inserted op is written only where a removed op stood, so its position must also be in
// removed. Several at one position keep their order. Merging 2 and 5 drops 2, replaces 5 and
// shifts what follows 2 down by one.
std::vector<Op> apply_rewrite(std::span<const Op> ops, const Rewrite& rewrite) {
    std::vector<Op> out;
    out.reserve(ops.size());
    for (std::uint64_t d = 0; d < ops.size(); ++d) {
        if (std::find(rewrite.removed.begin(), rewrite.removed.end(), d) != rewrite.removed.end()) {
            for (const auto& [at, op] : rewrite.inserted) {
                if (at == d) out.push_back(op);
            }
        } else {
            out.push_back(ops[d]);
        }
    }
    return out;
}

namespace {

// Counts of live slots, for the position of a slot and the slot of a position.
class Fenwick {
public:
    explicit Fenwick(std::size_t size) : tree_(size + 1, 0) {
        // Builds the tree in linear time with every slot live. Node i covers as many slots as its
        // lowest set bit, ending at slot i - 1, and passes its total to its parent: node 6 covers
        // two slots and adds to node 8.
        for (std::size_t i = 1; i <= size; ++i) {
            tree_[i] += 1;
            const std::size_t up = i + (i & (~i + 1));
            if (up <= size) tree_[up] += tree_[i];
        }
    }
    void add(std::size_t slot, std::int64_t delta) {
        for (std::size_t i = slot + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
    }
    // Live slots before `slot`.
    std::uint64_t before(std::size_t slot) const {
        std::int64_t sum = 0;
        for (std::size_t i = slot; i > 0; i -= i & (~i + 1)) sum += tree_[i];
        return static_cast<std::uint64_t>(sum);
    }
    // The slot of the live op at `position` (counting live slots from 0).
    std::size_t slot_of(std::uint64_t position) const {
        // Descends by powers of two, skipping each block whose live count is at most what is left.
        // With slot 1 of four dead, position 1 skips the first two slots, leaving 0, and stops at
        // slot 2. The position must be below the live count; otherwise the result lies past the
        // last slot.
        std::size_t at = 0;
        std::int64_t left = static_cast<std::int64_t>(position);
        std::size_t step = 1;
        while (step * 2 < tree_.size()) step *= 2;
        for (; step > 0; step /= 2) {
            if (at + step < tree_.size() && tree_[at + step] <= left) {
                at += step;
                left -= tree_[at];
            }
        }
        return at;
    }

private:
    std::vector<std::int64_t> tree_;
};

// The list the scan rewrites: ops stay in their slots, a removed op leaves its slot dead and an
// op written in its place takes it again, so one rewrite costs a few lookups, not a copy.
class SlotList {
public:
    explicit SlotList(std::span<const Op> ops)
        : slots_(ops.begin(), ops.end()), alive_(ops.size(), 1), live_(ops.size()), count_(ops.size()) {
        for (std::uint64_t i = 0; i < slots_.size(); ++i) enter(i);
    }
    std::uint64_t size() const { return count_; }
    const Op& at(std::uint64_t slot) const { return slots_[slot]; }
    std::optional<std::uint64_t> next(std::uint64_t slot, std::uint32_t qubit) const {
        // The sets hold live slots only, so a dead slot needs no skipping. Slot order is list
        // order, so the answer is also the next op in the list.
        const auto it = on_qubit_.find(qubit);
        if (it == on_qubit_.end()) return std::nullopt;
        const auto at = it->second.upper_bound(slot);
        if (at == it->second.end()) return std::nullopt;
        return *at;
    }
    std::uint64_t slot_of(std::uint64_t position) const { return live_.slot_of(position); }
    std::uint64_t position_of(std::uint64_t slot) const { return live_.before(slot); }

    // Applies a rewrite given in slots; false when it writes more than one op in one place.
    bool apply(const Rewrite& rewrite) {
        // A slot holds one op. The test runs before anything changes, so on false the list is
        // untouched and the caller can rebuild from it.
        for (std::size_t k = 0; k < rewrite.inserted.size(); ++k) {
            for (std::size_t j = 0; j < k; ++j) {
                if (rewrite.inserted[j].first == rewrite.inserted[k].first) return false;
            }
        }
        for (std::uint64_t slot : rewrite.removed) {
            // This must run while the slot still holds the old op, whose qubits say which sets to
            // erase it from. Removals all come before insertions, and an inserted slot must be
            // among the removed, or the live counts would include it twice.
            leave(slot);
            alive_[slot] = 0;
            live_.add(slot, -1);
            --count_;
        }
        for (const auto& [slot, op] : rewrite.inserted) {
            slots_[slot] = op;
            alive_[slot] = 1;
            live_.add(slot, 1);
            ++count_;
            enter(slot);
        }
        return true;
    }

    std::vector<Op> ops() const {
        std::vector<Op> out;
        out.reserve(count_);
        for (std::uint64_t i = 0; i < slots_.size(); ++i) {
            if (alive_[i]) out.push_back(slots_[i]);
        }
        return out;
    }

private:
    void enter(std::uint64_t slot) {
        for (std::uint32_t q : slots_[slot].qubits) on_qubit_[q].insert(slot);
    }
    void leave(std::uint64_t slot) {
        for (std::uint32_t q : slots_[slot].qubits) on_qubit_[q].erase(slot);
    }

    std::vector<Op> slots_;
    std::vector<std::uint8_t> alive_;
    Fenwick live_;
    std::uint64_t count_ = 0;
    std::unordered_map<std::uint32_t, std::set<std::uint64_t>> on_qubit_;
};

// The rewrite with its slots written as positions of the live list.
Rewrite in_positions(const SlotList& list, Rewrite rewrite) {
    // Must run before the rewrite is applied, since removals shift the counts. With slot 1 dead,
    // slot 3 is position 2. The rewrite is taken by value so that the caller keeps the version in
    // slots.
    for (std::uint64_t& at : rewrite.removed) at = list.position_of(at);
    for (auto& [at, op] : rewrite.inserted) at = list.position_of(at);
    return rewrite;
}

}  // namespace

AppliedRewrites apply_rewrites(std::span<const Op> ops, RewriteMemo& memo, double allowance_limit,
                               const StopAsked& stop_asked) {
    AppliedRewrites out;
    Allowance allowance(allowance_limit);
    SlotList list(ops);
    std::uint64_t start = 0;
    while (out.applied.size() < max_applied_rewrites) {
        if (start >= list.size()) {
            // With start at 0 this means an empty list, and the run is over.
            if (start == 0) break;
            start = 0;
            continue;
        }
        bool found = false;
        for (std::uint64_t p = start; p < list.size(); ++p) {
            if (stop_now(stop_asked)) {
                out.ops = list.ops();
                return out;
            }
            // Moves are off because two commuting ops could trade places again and again until the
            // rewrite limit. The scan walks positions, while the candidates it gets back are in
            // slots.
            auto candidates = candidates_at(list, list.slot_of(p), memo, false, true, allowance);
            if (candidates.empty()) continue;
            // Charged as soon as the rewrite is chosen, so later candidates are measured against
            // what remains.
            allowance.take(candidates.front().distance);
            Rewrite positioned = in_positions(list, candidates.front());
            if (!list.apply(candidates.front())) {
                // A rule that writes several ops in one place: rebuilt from the list as it stands.
                std::vector<Op> now = apply_rewrite(list.ops(), positioned);
                // Rebuilding renumbers the slots. The record kept below is in positions, so it
                // stays valid.
                list = SlotList(now);
            }
            out.applied.push_back(std::move(positioned));
            // A rewrite can bring earlier ops together, so the scan steps back: from 500 to 372,
            // from 50 to 0. Chances further back are left to the full scan that must end the run.
            start = p < scan_back_off ? 0 : p - scan_back_off;
            found = true;
            break;
        }
        if (!found) {
            // Only a fruitless scan from position 0 proves that nothing is left. One that began
            // later, say at 372, starts over from 0.
            if (start == 0) break;
            start = 0;
        }
    }
    out.ops = list.ops();
    return out;
}

}  // namespace vop::equiv
