// The check behind every rewrite, its memo, and the texts the explanations are written in.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>

#include "equiv/ladder/gate_lists.hpp"
#include "equiv/rewrite/rules.hpp"
#include "synth/mat.hpp"

namespace vop::equiv {

// An empty optional means the question was never stored, which differs from a stored false;
// callers must test the optional before its value.
std::optional<bool> RewriteMemo::find(const std::string& key) const {
    const auto it = answers_.find(key);
    if (it == answers_.end()) return std::nullopt;
    return it->second;
}

void RewriteMemo::store(std::string key, bool answer) { answers_.emplace(std::move(key), answer); }

// Distances sit in a map of their own, so a pair can have a known answer and no known distance, or
// the reverse, under one and the same key.
std::optional<double> RewriteMemo::find_distance(const std::string& key) const {
    const auto it = distances_.find(key);
    if (it == distances_.end()) return std::nullopt;
    return it->second;
}

void RewriteMemo::store_distance(std::string key, double distance) { distances_.emplace(std::move(key), distance); }

namespace {

// The key names each renumbered op by its kind, its qubits and the bit patterns of its
// parameters: two lists have one key exactly when their renumbered ops are equal.
void append_key(std::string& key, std::span<const Op> ops, const std::uint32_t* touched, std::size_t count) {
    // The length goes first, low byte before high byte: 300 ops are written as 0x2C, 0x01.
    key.push_back(static_cast<char>(ops.size() & 0xFF));
    key.push_back(static_cast<char>((ops.size() >> 8) & 0xFF));
    for (const Op& op : ops) {
        key.push_back(static_cast<char>(op.kind));
        key.push_back(static_cast<char>(op.qubits.size()));
        for (std::uint32_t q : op.qubits) {
            // The binary search needs touched sorted and holding q. With touched {2, 5, 9}, qubit
            // 5 is written as 1, so the same pattern on other qubits gives the same bytes.
            key.push_back(static_cast<char>(std::lower_bound(touched, touched + count, q) - touched));
        }
        key.push_back(static_cast<char>(op.params.size()));
        for (double x : op.params) {
            // Comparing bits and not values keeps 0.0 and -0.0 apart; the price is a second check
            // of the same pattern, never a wrong hit.
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
            char bytes[8];
            std::memcpy(bytes, &bits, 8);
            key.append(bytes, 8);
        }
    }
}

// Rewrites the qubits as their indexes in touched and keeps their order within each op, so a
// control stays a control. Both lists of a pair must use the same touched array, or the same index
// would mean different qubits in each.
std::vector<Op> renumbered(std::span<const Op> ops, const std::uint32_t* touched, std::size_t count) {
    std::vector<Op> out;
    out.reserve(ops.size());
    for (const Op& op : ops) {
        Op copy{op.kind, {}, op.params};
        copy.qubits.reserve(op.qubits.size());
        for (std::uint32_t q : op.qubits) {
            copy.qubits.push_back(static_cast<std::uint32_t>(std::lower_bound(touched, touched + count, q) - touched));
        }
        out.push_back(std::move(copy));
    }
    return out;
}

}  // namespace

namespace {

// The sorted qubits both lists touch, at most eight; none when there are more.
std::optional<std::vector<std::uint32_t>> touched_qubits(std::span<const Op> before, std::span<const Op> after) {
    std::vector<std::uint32_t> touched;
    for (std::span<const Op> list : {before, after}) {
        for (const Op& op : list) {
            for (std::uint32_t q : op.qubits) {
                // Inserting at the lower bound keeps the list sorted and free of duplicates, which
                // the later binary searches rely on.
                const auto at = std::lower_bound(touched.begin(), touched.end(), q);
                if (at != touched.end() && *at == q) continue;
                // Tested only for a qubit not seen before, so a long list that stays on the full
                // set of qubits still passes.
                if (touched.size() == gate_list_max_qubits) return std::nullopt;
                touched.insert(at, q);
            }
        }
    }
    return touched;
}

// The key is directional: swapping before and after gives another key, and so another check.
std::string rewrite_key(std::span<const Op> before, std::span<const Op> after, const std::vector<std::uint32_t>& touched) {
    std::string key;
    key.reserve(64);
    append_key(key, before, touched.data(), touched.size());
    key.push_back('|');
    append_key(key, after, touched.data(), touched.size());
    return key;
}

bool holds_angles(std::span<const Op> ops) {
    return std::any_of(ops.begin(), ops.end(), [](const Op& op) { return !op.params.empty(); });
}

}  // namespace

// False means "not shown equal": it also covers a pair that touches no qubit or too many, and
// those refusals are not stored. Because key and check both use renumbered qubits, two h gates on
// qubit 7 reuse the answer found for two h gates on qubit 4.
bool check_rewrite(RewriteMemo& memo, std::span<const Op> before, std::span<const Op> after) {
    const auto touched = touched_qubits(before, after);
    if (!touched || touched->empty()) return false;
    std::string key = rewrite_key(before, after, *touched);
    if (auto known = memo.find(key)) return *known;
    const auto n = static_cast<std::uint32_t>(touched->size());
    const std::size_t count = touched->size();
    // Both lists become programs on the same n qubits, even when one of them is empty or touches
    // fewer, so the two unitaries have equal size.
    const bool answer = check_ops_equivalence(program_of_ops(renumbered(before, touched->data(), count), n),
                                              program_of_ops(renumbered(after, touched->data(), count), n));
    memo.store(std::move(key), answer);
    return answer;
}

double rewrite_distance(RewriteMemo& memo, std::span<const Op> before, std::span<const Op> after) {
    // Gates without angles that the check finds equal are equal: no two differ by less than its floor.
    if (!holds_angles(before) && !holds_angles(after)) return 0.0;
    const auto touched = touched_qubits(before, after);
    // Zero is also the result for pairs that check_rewrite refuses, so a zero says something only
    // about a pair that passed that check.
    if (!touched || touched->empty()) return 0.0;
    std::string key = rewrite_key(before, after, *touched);
    if (auto known = memo.find_distance(key)) return *known;
    const auto n = static_cast<std::uint32_t>(touched->size());
    const std::size_t count = touched->size();
    const auto a = synth::circuit_unitary(n, renumbered(before, touched->data(), count));
    const auto b = synth::circuit_unitary(n, renumbered(after, touched->data(), count));
    double d = a.ok() && b.ok() ? synth::distance_up_to_phase(*a, *b) : std::nan("");
    // A distance at the noise of the dense products is the rounding of doubles, not a change.
    const double noise = rewrite_noise_per_gate * static_cast<double>(before.size() + after.size());
    // The allowance grows with both lists: three gates before and one after allow four times the
    // noise per gate. A NaN fails this comparison and so reaches the next test unchanged.
    if (d <= noise) d = 0.0;
    if (std::isnan(d)) d = 2.0;  // no matrix to measure by: the most two unitaries can differ
    memo.store_distance(std::move(key), d);
    return d;
}

// Ops on disjoint qubits commute without a check. Otherwise the two orders are compared as a
// rewrite, so a pair met again costs one lookup.
bool ops_commute(RewriteMemo& memo, const Op& a, const Op& b) {
    bool shared = false;
    for (std::uint32_t q : a.qubits) {
        if (std::find(b.qubits.begin(), b.qubits.end(), q) != b.qubits.end()) shared = true;
    }
    if (!shared) return true;
    const Op ab[2] = {a, b};
    const Op ba[2] = {b, a};
    return check_rewrite(memo, ab, ba);
}

// Tries denominators from the smallest up, so a fraction comes out reduced: for 3π/4 the products
// with 1, 2 and 3 are 0.75, 1.5 and 2.25, and 4 gives 3, hence "3π/4". An angle that fits none of
// them is written with six decimals.
std::string angle_text(double x) {
    constexpr double pi = std::numbers::pi;
    // Must come before the loop, where an exact zero would match k = 1 and read "0π".
    if (std::fabs(x) < 1e-9) return "0";
    for (int k : {1, 2, 3, 4, 6, 8}) {
        const double c = x * k / pi;
        if (!std::isfinite(c)) break;
        const double nearest = std::round(c);  // halves away from zero
        if (std::fabs(c - nearest) >= 1e-9) continue;
        std::int64_t m;
        // The literal rounds to 2^63 as a double, one more than the largest int64. Converting a
        // value outside the range is undefined behaviour, so both ends are clamped first.
        if (nearest >= 9223372036854775807.0) {
            m = std::numeric_limits<std::int64_t>::max();
        } else if (nearest <= -9223372036854775808.0) {
            m = std::numeric_limits<std::int64_t>::min();
        } else {
            m = static_cast<std::int64_t>(nearest);
        }
        std::string numerator = m == 1 ? "π" : m == -1 ? "-π" : std::to_string(m) + "π";
        return k == 1 ? numerator : numerator + "/" + std::to_string(k);
    }
    // The largest double has 309 digits before the point; with sign, point, six decimals and the
    // terminator it fits.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.6f", x);
    std::string text = buffer;
    // 0.700000 becomes "0.7" and 2.000000 becomes "2". Infinities and NaN print without a point
    // and are left alone.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

// The register is written as q whatever the program calls it, since an op holds only qubit
// numbers.
std::string op_text(const Op& op) {
    std::string out(qasm::gate_kind_qasm_name(op.kind));
    if (!op.params.empty()) {
        out += '(';
        for (std::size_t i = 0; i < op.params.size(); ++i) out += (i ? ", " : "") + angle_text(op.params[i]);
        out += ')';
    }
    for (std::size_t i = 0; i < op.qubits.size(); ++i) out += (i ? ", q[" : " q[") + std::to_string(op.qubits[i]) + "]";
    return out;
}

// Keeps the qubits and their order and replaces kind and parameters; the list has exactly one op,
// so callers may take element 0.
std::vector<Op> single_op_list(const Op& op, GateKind kind, std::vector<double> params) {
    return {Op{kind, op.qubits, std::move(params)}};
}

}  // namespace vop::equiv
