/*
 * Compares a proposal with the program line by line and accepts it only if every change falls on
 * or beside a flagged line. The equal head and tail are stripped first, then a
 * longest-common-subsequence table over the middle yields the removed and added lines, which are
 * paired into changes. One change out of place refuses the whole proposal, with all offending
 * lines named.
 */
#include "equiv/repair/held_lines.hpp"

#include "equiv/rewrite/line_edits.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::equiv {

namespace {

std::string held_lines_joined(const std::set<std::uint64_t>& numbers) {
    std::string out;
    for (std::uint64_t n : numbers) out += (out.empty() ? "" : ", ") + std::to_string(n);
    return out;
}

}  // namespace

Result<std::vector<LineChange>> held_to_flagged_lines(std::string_view program, std::string_view proposal,
                                                      const std::set<std::uint64_t>& flagged) {
    const std::vector<std::string_view> p = split_lines(program);
    const std::vector<std::string_view> q = split_lines(proposal);
    std::size_t f = 0;
    while (f < p.size() && f < q.size() && p[f] == q[f]) ++f;
    // Bounded by what the head left over, so no line counts in both: for "x", "x" against "x" the
    // head takes one and the tail none.
    std::size_t s = 0;
    while (s < p.size() - f && s < q.size() - f && p[p.size() - 1 - s] == q[q.size() - 1 - s]) ++s;
    const std::size_t a = p.size() - f - s, b = q.size() - f - s;
    // Multiplied in 128 bits so that the product cannot wrap and slip under the limit.
    const unsigned __int128 cells = static_cast<unsigned __int128>(a) * b;
    if (cells > held_lines_max_cells) {
        return fail(qasm::with_code(
            "J021", "the proposal rewrites the program rather than repairing lines of it; nothing was changed"));
    }
    auto P = [&](std::size_t i) { return p[f + i]; };
    auto Q = [&](std::size_t j) { return q[f + j]; };
    const std::size_t width = b + 1;
    // The extra row and column stay zero and stand for an exhausted side. T(i, j) is the most
    // lines P from i and Q from j can share in order, so it is filled from the end.
    std::vector<std::uint32_t> table((a + 1) * width, 0);
    auto T = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table[i * width + j]; };
    for (std::size_t i = a; i-- > 0;) {
        for (std::size_t j = b; j-- > 0;) {
            T(i, j) = P(i) == Q(j) ? T(i + 1, j + 1) + 1 : std::max(T(i + 1, j), T(i, j + 1));
        }
    }
    std::vector<LineChange> changes;
    std::vector<std::size_t> removed, added;
    std::size_t i = 0, j = 0;
    auto flush = [&] {
        const std::size_t longer = std::max(removed.size(), added.size());
        // Pairs the k-th removed line with the k-th added one: two removed and one added give a
        // replacement and then a pure removal.
        for (std::size_t k = 0; k < longer; ++k) {
            LineChange change;
            if (k < removed.size()) change.before = std::string(P(removed[k]));
            if (k < added.size()) change.after = std::string(Q(added[k]));
            // An addition without a partner takes the number of the program line it lands in front
            // of; after the last of 3 lines that is 4.
            change.line = k < removed.size() ? f + removed[k] + 1 : f + i + 1;
            changes.push_back(std::move(change));
        }
        removed.clear();
        added.clear();
    };
    while (true) {
        if (i == a && j == b) {
            flush();
            break;
        }
        if (i < a && j < b && P(i) == Q(j)) {
            flush();
            ++i;
            ++j;
        } else if (j < b && (i == a || T(i, j + 1) >= T(i + 1, j))) {
            // On a tie the addition goes first; both lists are flushed together at the next common
            // line, so the pairing is unaffected.
            added.push_back(j++);
        } else {
            removed.push_back(i++);
        }
    }
    std::set<std::uint64_t> failing;
    for (const LineChange& change : changes) {
        // An added line is numbered by the line after it, so the line before it may be the flagged
        // one.
        const bool ok = flagged.contains(change.line) ||
                        (!change.before && change.line > 1 && flagged.contains(change.line - 1));
        if (!ok) failing.insert(change.line);
    }
    if (!failing.empty()) {
        return fail(qasm::with_code("J021", "the proposal changes line " + held_lines_joined(failing) +
                                                " (or adds a line there), which no diagnostic flags; only line " +
                                                (flagged.empty() ? std::string("none") : held_lines_joined(flagged)) +
                                                " may change, and a line may be added beside it; nothing was changed"));
    }
    return changes;
}

nlohmann::ordered_json changes_json(const std::vector<LineChange>& changes) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const LineChange& change : changes) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["line"] = change.line;
        entry["before"] = change.before ? nlohmann::ordered_json(*change.before) : nlohmann::ordered_json(nullptr);
        entry["after"] = change.after ? nlohmann::ordered_json(*change.after) : nlohmann::ordered_json(nullptr);
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace vop::equiv
