/*
 * Turns the syndrome of a colour code into a set of qubits to flip. match_restricted pairs up the
 * defects of two colours along shortest paths and returns the edges of those paths. decode_color
 * runs it for the three colour pairs, then for each colour c lifts the two edge sets that involve
 * c to qubits, solving one small GF(2) system per node of colour c. The lightest lift that
 * reproduces the syndrome is kept, and a too heavy one goes to lightest_error. Nodes 0 to P - 1
 * are plaquettes; P + c is the boundary node of colour c.
 */
#include "qec/code_decoders/colour.hpp"

#include <algorithm>
#include <deque>
#include <set>
#include <stdexcept>

#include "qec/match/blossom.hpp"
#include "qec/search/logicals.hpp"

namespace vop::qec {

namespace {

// The largest 32-bit value, so an unreached node also compares as farther than any reached one;
// the choice of the nearer boundary relies on this.
constexpr std::uint32_t unreached = 0xFFFFFFFFu;

// `from` holds the node before each one on a shortest path back to the start. It is the start
// itself for unreached nodes too, so check `distance` before following it.
struct Search {
    std::vector<std::uint32_t> distance;
    std::vector<std::uint64_t> from;
};

// Breadth-first from a defect; boundary nodes are reached but never expanded.
Search breadth_first(const std::vector<std::vector<std::uint64_t>>& neighbours, std::uint64_t start, std::uint64_t P) {
    Search s{std::vector<std::uint32_t>(neighbours.size(), unreached), std::vector<std::uint64_t>(neighbours.size(), start)};
    std::deque<std::uint64_t> queue{start};
    s.distance[start] = 0;
    while (!queue.empty()) {
        const std::uint64_t at = queue.front();
        queue.pop_front();
        // A path may end at a boundary but not run through it; otherwise two distant defects would
        // look close by way of the boundary.
        if (at >= P) continue;
        for (std::uint64_t next : neighbours[at]) {
            if (s.distance[next] != unreached) continue;
            s.distance[next] = s.distance[at] + 1;
            s.from[next] = at;
            queue.push_back(next);
        }
    }
    return s;
}

// Adds the edge, or removes it if present, so an edge crossed by two paths cancels. The smaller
// node comes first, as the lookup in decode_color expects.
void toggle(std::set<NodeEdge>& set, std::uint64_t a, std::uint64_t b) {
    const NodeEdge e{std::min(a, b), std::max(a, b)};
    if (!set.erase(e)) set.insert(e);
}

// Each parity is that of the number of ones in the solution; an empty slot means no solution of
// that parity exists.
struct Lifted {
    std::optional<std::vector<std::uint8_t>> even;
    std::optional<std::vector<std::uint8_t>> odd;
};

// The lightest solutions of each parity of A x = rhs over GF(2), rows as bit masks over the
// columns; the first found of a weight is kept.
Lifted solve(std::vector<std::uint64_t> rows, std::vector<std::uint8_t> rhs, std::size_t columns) {
    // Gauss-Jordan elimination: each pivot column ends up set in its pivot row alone, so its value
    // can be read off once the free columns are fixed. A row is one 64-bit mask, so `columns` must
    // not exceed 64.
    std::vector<std::int64_t> pivot_row_of(columns, -1);
    std::size_t next = 0;
    for (std::size_t col = 0; col < columns; ++col) {
        std::size_t r = next;
        while (r < rows.size() && ((rows[r] >> col) & 1) == 0) ++r;
        if (r == rows.size()) continue;
        std::swap(rows[r], rows[next]);
        std::swap(rhs[r], rhs[next]);
        for (std::size_t o = 0; o < rows.size(); ++o) {
            if (o != next && ((rows[o] >> col) & 1)) {
                rows[o] ^= rows[next];
                rhs[o] ^= rhs[next];
            }
        }
        pivot_row_of[col] = static_cast<std::int64_t>(next);
        ++next;
    }
    // The rows left over are all zero now, so a set right-hand side reads 0 = 1 and neither parity
    // has a solution.
    for (std::size_t r = next; r < rows.size(); ++r) {
        if (rhs[r]) return {};
    }
    std::vector<std::size_t> free_columns;
    for (std::size_t col = 0; col < columns; ++col) {
        if (pivot_row_of[col] < 0) free_columns.push_back(col);
    }
    // The loop below tries 2^f settings of f free columns, so this caps it at about a million.
    if (free_columns.size() > 20) throw std::logic_error("a lift's local system has at most a few free qubits");
    Lifted out;
    std::size_t even_weight = 0;
    std::size_t odd_weight = 0;
    // Rows 011 and 110 (column 0 rightmost) with rhs 1, 0 reduce to 101 and 110 with rhs 1, 0,
    // leaving column 2 free. Setting it to 0 gives x0 alone, the odd solution; setting it to 1
    // gives x1 and x2, the even one. With no columns the loop runs once and yields an empty even
    // solution.
    for (std::uint64_t counter = 0; counter < (std::uint64_t{1} << free_columns.size()); ++counter) {
        std::vector<std::uint8_t> x(columns, 0);
        std::uint64_t free_mask = 0;
        for (std::size_t f = 0; f < free_columns.size(); ++f) {
            x[free_columns[f]] = (counter >> f) & 1;
            if (x[free_columns[f]]) free_mask |= std::uint64_t{1} << free_columns[f];
        }
        for (std::size_t col = 0; col < columns; ++col) {
            if (pivot_row_of[col] < 0) continue;
            const std::size_t r = static_cast<std::size_t>(pivot_row_of[col]);
            x[col] = static_cast<std::uint8_t>((rhs[r] + __builtin_popcountll(rows[r] & free_mask)) & 1);
        }
        const std::size_t weight = static_cast<std::size_t>(std::count(x.begin(), x.end(), 1));
        auto& slot = weight % 2 == 0 ? out.even : out.odd;
        std::size_t& best = weight % 2 == 0 ? even_weight : odd_weight;
        if (!slot || weight < best) {
            slot = x;
            best = weight;
        }
    }
    return out;
}

std::size_t weight_of(const Bits& bits) { return static_cast<std::size_t>(std::count(bits.begin(), bits.end(), 1)); }

}  // namespace

std::optional<std::vector<NodeEdge>> match_restricted(const ColourCode& colour, std::uint8_t c1, std::uint8_t c2,
                                                      const Bits& syndrome) {
    const std::uint64_t P = colour.plaquette_sites.size();
    if (syndrome.size() < P) throw std::logic_error("a syndrome byte for every plaquette");
    std::vector<std::vector<std::uint64_t>> neighbours(P + 3);
    for (const auto& slots : colour.plaquettes_of_qubit) {
        const std::uint64_t a = slots[c1];
        const std::uint64_t b = slots[c2];
        // A qubit on both boundaries gives no edge; the lift leaves out the same pair when it
        // builds its rows.
        if (a >= P && b >= P) continue;
        neighbours[a].push_back(b);
        neighbours[b].push_back(a);
    }
    // Several qubits can give the same edge. Sorting also fixes which of several equally short
    // paths the search finds.
    for (auto& list : neighbours) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    std::vector<std::uint64_t> defects;
    for (std::uint64_t p = 0; p < P; ++p) {
        if (syndrome[p] != 0 && (colour.colors[p] == c1 || colour.colors[p] == c2)) defects.push_back(p);
    }
    const std::uint64_t k = defects.size();
    if (k == 0) return std::vector<NodeEdge>{};
    std::vector<Search> searches;
    std::vector<std::optional<std::uint64_t>> nearest(k);
    struct Weighted {
        std::uint64_t a, b;
        std::int64_t w;
    };
    std::vector<Weighted> edges;
    std::int64_t largest = 0;
    for (std::uint64_t i = 0; i < k; ++i) {
        searches.push_back(breadth_first(neighbours, defects[i], P));
        const Search& s = searches.back();
        for (std::uint64_t j = i + 1; j < k; ++j) {
            if (s.distance[defects[j]] == unreached) continue;
            edges.push_back({i, j, s.distance[defects[j]]});
            largest = std::max<std::int64_t>(largest, s.distance[defects[j]]);
        }
        const std::uint64_t b1 = P + std::min(c1, c2);
        const std::uint64_t b2 = P + std::max(c1, c2);
        if (s.distance[b1] != unreached || s.distance[b2] != unreached) {
            // On a tie the lower-numbered boundary is taken.
            nearest[i] = s.distance[b2] < s.distance[b1] ? b2 : b1;
            edges.push_back({i, i + k, s.distance[*nearest[i]]});
            largest = std::max<std::int64_t>(largest, s.distance[*nearest[i]]);
        }
        // Node i + k is defect i's private boundary copy. Copies join each other at distance 0, so
        // those left unused can pair off: with k = 2, either 0-1 and 2-3 are matched, or 0-2 and
        // 1-3.
        for (std::uint64_t j = i + 1; j < k; ++j) edges.push_back({i + k, j + k, 0});
    }
    std::vector<WeightedEdge> weighted;
    for (const Weighted& e : edges) weighted.push_back({e.a, e.b, largest + 1 - e.w});
    const auto partners = min_weight_perfect_matching(2 * k, weighted);
    for (const auto& p : partners) {
        if (!p) return std::nullopt;
    }
    std::set<NodeEdge> chosen;
    const auto walk = [&](const Search& s, std::uint64_t from, std::uint64_t to) {
        // Follows `from` back to the defect the search began at, so `to` must be that search's own
        // start.
        for (std::uint64_t at = from; at != to; at = s.from[at]) toggle(chosen, at, s.from[at]);
    };
    for (std::uint64_t i = 0; i < k; ++i) {
        const std::uint64_t j = *partners[i];
        if (j < k && j > i) {
            walk(searches[i], defects[j], defects[i]);
        } else if (j == i + k) {
            if (!nearest[i]) throw std::logic_error("matched to a reachable boundary");
            walk(searches[i], *nearest[i], defects[i]);
        }
    }
    return std::vector<NodeEdge>(chosen.begin(), chosen.end());
}

std::optional<ColourDecoding> decode_color(const ColourCode& colour, const Bits& syndrome) {
    const std::uint64_t P = colour.plaquette_sites.size();
    const std::uint64_t n = colour.code.n;
    constexpr std::uint8_t pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    ColourDecoding out;
    for (int i = 0; i < 3; ++i) {
        auto edges = match_restricted(colour, pairs[i][0], pairs[i][1], syndrome);
        if (!edges) return std::nullopt;
        out.matched[i] = std::move(*edges);
    }
    // Bytes past the first P are dropped, since the comparison below needs equal lengths.
    const Bits given(syndrome.begin(), syndrome.begin() + static_cast<std::ptrdiff_t>(P));
    std::optional<Bits> best;
    for (std::uint8_t c = 0; c < 3; ++c) {
        std::set<NodeEdge> E;
        for (int i = 0; i < 3; ++i) {
            if (pairs[i][0] == c || pairs[i][1] == c) E.insert(out.matched[i].begin(), out.matched[i].end());
        }
        Bits correction(n, 0);
        std::vector<std::uint64_t> nodes;
        for (std::uint64_t p = 0; p < P; ++p) {
            if (colour.colors[p] == c) nodes.push_back(p);
        }
        // The boundary must come last: its candidates copy `correction`, which by then holds the
        // choices for every plaquette of this colour.
        nodes.push_back(P + c);
        bool gives = true;
        std::vector<Bits> candidates;
        for (std::uint64_t v : nodes) {
            std::vector<std::uint64_t> Q;
            for (std::uint64_t q = 0; q < n; ++q) {
                // Each qubit has one node in slot c, so the sets Q do not overlap and no later
                // node undoes an earlier choice.
                if (colour.plaquettes_of_qubit[q][c] == v) Q.push_back(q);
            }
            if (Q.size() > 64) throw std::logic_error("a lift's local system has at most a few free qubits");
            std::set<std::uint64_t> around;
            for (std::uint64_t q : Q) {
                for (std::uint8_t other = 0; other < 3; ++other) {
                    const std::uint64_t u = colour.plaquettes_of_qubit[q][other];
                    // Edges between two boundaries are never in the matching graph, so they must
                    // not constrain the flips.
                    if (other != c && (v < P || u < P)) around.insert(u);
                }
            }
            std::vector<std::uint64_t> rows;
            std::vector<std::uint8_t> rhs;
            for (std::uint64_t u : around) {
                std::uint64_t row = 0;
                for (std::size_t x = 0; x < Q.size(); ++x) {
                    const auto& slots = colour.plaquettes_of_qubit[Q[x]];
                    if (slots[0] == u || slots[1] == u || slots[2] == u) row |= std::uint64_t{1} << x;
                }
                rows.push_back(row);
                // Asks that the flipped qubits of v shared with u be odd in number exactly when
                // the edge u-v was matched.
                rhs.push_back(E.count({std::min(u, v), std::max(u, v)}) ? 1 : 0);
            }
            const Lifted lifted = solve(rows, rhs, Q.size());
            const auto flipped = [&](const std::vector<std::uint8_t>& x) {
                Bits b = correction;
                for (std::size_t i = 0; i < Q.size(); ++i) {
                    if (x[i]) b[Q[i]] ^= 1;
                }
                return b;
            };
            if (v < P) {
                if (!lifted.even && !lifted.odd) {
                    gives = false;
                    break;
                }
                // The lighter parity wins, and even wins a tie.
                const bool odd = lifted.odd && (!lifted.even || weight_of(*lifted.odd) < weight_of(*lifted.even));
                correction = flipped(odd ? *lifted.odd : *lifted.even);
            } else {
                // Neighbouring boundaries set no rows here, so both parities may be solvable; each
                // is kept and the syndrome check decides.
                if (lifted.even) candidates.push_back(flipped(*lifted.even));
                if (lifted.odd) candidates.push_back(flipped(*lifted.odd));
            }
        }
        if (!gives) continue;
        for (Bits& candidate : candidates) {
            // The lift only satisfies the matched edges, so each candidate is checked against the
            // whole syndrome. If the number of checks is not P, none passes and the result is
            // empty.
            if (colour.code.checks.size() != P || syndrome_of(colour.code.checks, candidate) != given) continue;
            // Strictly lighter, so on a tie the earlier colour stays, and within a colour the even
            // candidate.
            if (!best || weight_of(candidate) < weight_of(*best)) {
                best = std::move(candidate);
                out.lift = c;
            }
        }
    }
    if (!best) return std::nullopt;
    out.correction = std::move(*best);
    // Distance 5 gives t = 2, so a correction of weight 3 or more starts the search. If it finds
    // nothing the lifted correction stands; if it succeeds, `lift` and `matched` still describe
    // the matching.
    const std::uint64_t t = (colour.distance - 1) / 2;
    if (weight_of(out.correction) > t) {
        if (const auto found = lightest_error(colour.code.checks, n, given, t)) {
            out.correction.assign(n, 0);
            for (std::uint64_t q : *found) out.correction[q] = 1;
            out.searched = true;
        }
    }
    return out;
}

}  // namespace vop::qec
