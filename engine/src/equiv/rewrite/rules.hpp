// Local rewrite rules over a flat gate list: drop an op that does nothing, cancel two ops whose
// product does nothing, merge two rotations or phases, rewrite an op framed by two h, carry an op
// past ops it commutes with to cancel or merge further on, and (for the rewrite options only) let
// two commuting neighbours trade places. Every rewrite is explained in one sentence and checked
// on the one to eight qubits it touches by the gate-list comparison; the answers are kept in a
// caller-owned memo whose keys name only the renumbered local ops, so a pattern repeated on other
// qubits or at other positions is checked once.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/allowance.hpp"
#include "core/stop.hpp"
#include "qasm/library.hpp"

namespace vop::equiv {

using qasm::GateKind;
using qasm::Op;

enum class RewriteRule : std::uint8_t { Cancel = 0, Merge = 1, Conjugate = 2, Drop = 3, Through = 4, Move = 5 };

// "cancel", "merge", "conjugate", "drop", "through", "move".
std::string_view rewrite_rule_name(RewriteRule rule);

// One rewrite; positions refer to the list as it was when the rewrite was offered. Each inserted
// op stands where the removed op at its position stood. `distance` bounds how far the list
// after lies from the list before (operator norm, up to a global phase): 0 for a rewrite that
// is exact to the rounding of doubles, more where the check's floor let a small angle go.
struct Rewrite {
    std::vector<std::uint64_t> removed;
    std::vector<std::pair<std::uint64_t, Op>> inserted;
    std::string why;
    RewriteRule rule = RewriteRule::Cancel;
    double distance = 0.0;
};

// The caller's cache of rewrite checks; one thread at a time, entries never removed.
class RewriteMemo {
public:
    std::optional<bool> find(const std::string& key) const;
    void store(std::string key, bool answer);
    std::optional<double> find_distance(const std::string& key) const;
    void store_distance(std::string key, double distance);
    // One entry for each check made rather than found.
    std::size_t size() const { return answers_.size(); }

private:
    std::unordered_map<std::string, bool> answers_;
    std::unordered_map<std::string, double> distances_;
};

// Most rewrites one run applies, and most ops the through rule carries an op past.
inline constexpr std::uint64_t max_applied_rewrites = 32768;
inline constexpr std::size_t max_carried = 32;
// How far the scan backs off after a rewrite.
inline constexpr std::uint64_t scan_back_off = 128;

// The list rewritten until a scan from position 0 finds nothing (or 32,768 rewrites), and the
// rewrites in the order applied. Greedily in scan order, a rewrite is applied only while the
// distances of those applied, its own added, stay within `allowance_limit`; a rewrite of
// distance 0 always is, and one that does not fit is passed over (the gates it would touch stay).
struct AppliedRewrites {
    std::vector<Op> ops;
    std::vector<Rewrite> applied;
};
// `stop_asked`, read at each position scanned, ends the run early with the list as it stands.
AppliedRewrites apply_rewrites(std::span<const Op> ops, RewriteMemo& memo,
                               double allowance_limit = std::numeric_limits<double>::infinity(),
                               const StopAsked& stop_asked = {});

// Where each qubit is acted on in a list, in increasing position: what the rules look up to find
// an op's neighbours without walking the list. It describes the list it was built from.
class QubitPositions {
public:
    explicit QubitPositions(std::span<const Op> ops);
    // The first position after `position` acting on `qubit`.
    std::optional<std::uint64_t> next(std::uint64_t position, std::uint32_t qubit) const;

private:
    std::unordered_map<std::uint32_t, std::vector<std::uint64_t>> positions_;
};

// Every rewrite offered at `position` (below the list's length): drop, the neighbours' pair
// rewrites (or moves, with `with_moves`), conjugate, through.
std::vector<Rewrite> rewrite_candidates(std::span<const Op> ops, std::uint64_t position, RewriteMemo& memo,
                                        bool with_moves);
// The same with the list's positions built once by the caller.
std::vector<Rewrite> rewrite_candidates(std::span<const Op> ops, const QubitPositions& where, std::uint64_t position,
                                        RewriteMemo& memo, bool with_moves);

std::vector<Op> apply_rewrite(std::span<const Op> ops, const Rewrite& rewrite);

// Whether `before` may be replaced by `after`: no when they touch no qubit or more than eight.
bool check_rewrite(RewriteMemo& memo, std::span<const Op> before, std::span<const Op> after);

// Below this per gate of a rewrite, a dense distance is the noise of the products.
inline constexpr double rewrite_noise_per_gate = 1e-14;
// The operator-norm distance up to a global phase between `before` and `after` on the qubits
// they touch: 0 when neither holds an angle (such gates are equal or far apart) or when it is
// within the noise; memoised beside the checks.
double rewrite_distance(RewriteMemo& memo, std::span<const Op> before, std::span<const Op> after);

bool ops_commute(RewriteMemo& memo, const Op& a, const Op& b);

// "rz(π/4) q[2]", "cx q[0], q[1]", "u(π/2, 0, π) q[0]".
std::string op_text(const Op& op);
// One parameter as op_text writes it: "0", "π/4", "-π/2", "2π/3", "0.3", "2".
std::string angle_text(double x);

// The first position after `position` whose op acts on `qubit`.
std::optional<std::uint64_t> next_on_qubit(std::span<const Op> ops, std::uint64_t position, std::uint32_t qubit);

// The cancel, merge or through rewrite of the ops at p and i, `carried` the positions between
// them that the op at p was carried past.
std::optional<Rewrite> pair_rewrite(std::span<const Op> ops, RewriteMemo& memo, std::uint64_t p, std::uint64_t i,
                                    std::span<const std::uint64_t> carried);

// The op that `op` becomes between two h on qubit w.
std::optional<Op> conjugate_by_h(const Op& op, std::uint32_t w);

// One op of `kind` with `params` on a copy of `op`'s qubits.
std::vector<Op> single_op_list(const Op& op, GateKind kind, std::vector<double> params);

}  // namespace vop::equiv
