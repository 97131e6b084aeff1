// The decoders against exhaustive oracles: every error the code corrects is corrected, and the
// matching decoder's weight is the least over every pairing of the fired checks.
#include <gtest/gtest.h>

#include <functional>

#include "core/splitmix.hpp"
#include "qec/code_decoders/colour.hpp"
#include "qec/code_decoders/syndrome.hpp"
#include "qec/code_decoders/union_find.hpp"
#include "qec/search/logicals.hpp"

namespace vop::qec {
namespace {

// Calls `visit` with every error of weight at most t.
void each_error(std::uint64_t n, std::uint64_t t, const std::function<void(const Bits&)>& visit) {
    // One buffer is changed in place and handed out by reference, so a visitor must copy an error
    // it wants to keep.
    Bits error(n, 0);
    std::function<void(std::uint64_t, std::uint64_t)> walk = [&](std::uint64_t next, std::uint64_t weight) {
        visit(error);
        if (weight == t) return;
        // Further flips start above the last one, so each set of qubits is visited once. For n = 3
        // and t = 1 the visits are the empty error, {0}, {1} and {2}.
        for (std::uint64_t q = next; q < n; ++q) {
            error[q] = 1;
            walk(q + 1, weight + 1);
            // The flip is undone before the next qubit is tried; otherwise errors would pile up
            // past weight t.
            error[q] = 0;
        }
    };
    walk(0, 0);
}

TEST(ExhaustiveCorrection, EveryDecoderButRelayCorrectsUpToHalfTheDistance) {
    for (const char* name : {"surface:3", "surface:5", "toric:3", "toric:4", "steane", "color:5", "color:7"}) {
        const auto named = parse_code(std::string(name));
        ASSERT_TRUE(named.ok());
        const Code& code = named->code;
        // Integer division rounds down: distance 3 or 4 gives t = 1, distance 5 gives 2 and
        // distance 7 gives 3.
        const std::uint64_t t = (named->nominal_distance - 1) / 2;
        for (const std::string& decoder : code_decoders(*named)) {
            if (decoder == "relay_bp") continue;
            std::uint64_t errors = 0;
            each_error(code.n, t, [&](const Bits& error) {
                ++errors;
                // A fatal assertion inside this lambda leaves the lambda only, so the walk goes on
                // to the next error after a failure.
                const Bits syndrome = syndrome_of(code.checks, error);
                Bits correction;
                if (decoder == "matching") {
                    auto decoded = decode_code_matching(*named, syndrome);
                    ASSERT_TRUE(decoded.ok()) << decoded.error();
                    correction = decoded->correction;
                } else if (decoder == "union_find") {
                    correction = *decode_code_union_find(code, syndrome);
                } else if (decoder == "color") {
                    correction = decode_color(*named->colour, syndrome)->correction;
                } else {
                    // What remains is the `search` decoder. Its weight limit is t, which is enough
                    // because the error itself has weight at most t. It returns qubit indices,
                    // which are turned into bits for the shared checks below.
                    const auto found = lightest_error(code.checks, code.n, syndrome, t);
                    ASSERT_TRUE(found.has_value());
                    correction.assign(code.n, 0);
                    for (std::uint64_t q : *found) correction[q] = 1;
                }
                ASSERT_EQ(syndrome_of(code.checks, correction), syndrome) << name << " " << decoder;
                // The correction need not equal the error. It is right when the two differ by a
                // product of stabilizers, so the qubits where they differ must lie in the row
                // space of the stabilizers.
                Support residual;
                for (std::uint64_t q = 0; q < code.n; ++q) {
                    if (error[q] != correction[q]) residual.push_back(q);
                }
                EXPECT_TRUE(in_row_space(code.stab_echelon, residual)) << name << " " << decoder;
            });
            // For t = 1 the walk visits the empty error and n single flips, n + 1 in total, so
            // this shows that the walk really ran.
            EXPECT_GT(errors, code.n);
        }
    }
}

// The least total over every pairing of the fired checks with each other or the boundary, priced
// by Floyd-Warshall distances; nothing when no pairing exists.
std::optional<std::int64_t> least_pairing(const MatchingGraph& graph, const std::vector<std::uint32_t>& fired) {
    const std::size_t V = graph.adjacency.size();
    // A quarter of the maximum lets two unreachable distances be added without overflow.
    constexpr std::int64_t inf = INT64_MAX / 4;
    std::vector<std::vector<std::int64_t>> f(V, std::vector<std::int64_t>(V, inf));
    for (std::size_t u = 0; u < V; ++u) {
        f[u][u] = 0;
        // Taking the minimum keeps the lightest of several edges between the same two nodes.
        for (const GraphEdge& e : graph.adjacency[u]) f[u][e.neighbour] = std::min(f[u][e.neighbour], e.weight);
    }
    // The intermediate node must be the outermost loop: after round m, each distance accounts for
    // paths that pass through nodes 0 to m.
    for (std::size_t m = 0; m < V; ++m) {
        for (std::size_t u = 0; u < V; ++u) {
            for (std::size_t v = 0; v < V; ++v) f[u][v] = std::min(f[u][v], f[u][m] + f[m][v]);
        }
    }
    const std::size_t k = fired.size();
    const std::uint32_t boundary = graph.detector_count;
    // `best[mask]` is the least cost of settling the fired checks whose bits are set in mask. The
    // table has 2^k entries, so k must stay small; the caller draws at most 8 checks, or 256
    // entries.
    std::vector<std::int64_t> best(std::size_t{1} << k, inf);
    best[0] = 0;
    // Removing bits gives a smaller number, so counting upwards finds the smaller sets already
    // solved.
    for (std::size_t mask = 1; mask < best.size(); ++mask) {
        std::size_t i = 0;
        while (((mask >> i) & 1) == 0) ++i;
        // The lowest check i must go to the boundary or to one later check, so trying its partners
        // covers every pairing. For mask 6, i is 1 and rest is 4: the choices are best[4] plus its
        // boundary distance, or best[0] plus the distance to check 2.
        const std::size_t rest = mask & ~(std::size_t{1} << i);
        std::int64_t b = best[rest] + f[fired[i]][boundary];
        for (std::size_t j = i + 1; j < k; ++j) {
            if ((mask >> j) & 1) b = std::min(b, best[rest & ~(std::size_t{1} << j)] + f[fired[i]][fired[j]]);
        }
        // The cap keeps later sums in range when a set cannot be paired.
        best[mask] = std::min(b, inf);
    }
    // With no fired checks the table holds just best[0], so the answer is 0 and not nothing.
    if (best.back() >= inf) return std::nullopt;
    return best.back();
}

TEST(ExhaustiveCorrection, MatchingWeightIsTheLeastPairing) {
    std::uint64_t rng = 41;
    std::uint64_t unmatchable = 0;
    for (const char* name : {"surface:5", "surface:7", "toric:4"}) {
        const auto named = parse_code(std::string(name));
        ASSERT_TRUE(named.ok());
        const CodeModel built = code_error_model(named->code);
        const auto graph = build_matching_graph(built.model);
        ASSERT_TRUE(graph.ok());
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::int64_t> weights;
        for (std::uint32_t u = 0; u < graph->adjacency.size(); ++u) {
            // The smaller node comes first in the key, so an edge seen from either end has one
            // entry. The lookup by `at` further down relies on decoded edges having the same order
            // and throws for an edge the graph lacks.
            for (const GraphEdge& e : graph->adjacency[u]) weights[{std::min(u, e.neighbour), std::max(u, e.neighbour)}] = e.weight;
        }
        const std::uint32_t m = graph->detector_count;
        for (int trial = 0; trial < 3334; ++trial) {
            const std::uint64_t count = splitmix64_next(rng) % 9;
            std::vector<std::uint8_t> on(m, 0);
            // Up to 8 draws may hit the same check, which then stays on, so fewer checks can fire
            // than were drawn. Collecting them by index gives a sorted list without repeats.
            for (std::uint64_t i = 0; i < count; ++i) on[splitmix64_next(rng) % m] = 1;
            std::vector<std::uint32_t> fired;
            for (std::uint32_t c = 0; c < m; ++c) {
                if (on[c]) fired.push_back(c);
            }
            const auto decoded = decode_matching(*graph, fired);
            const auto least = least_pairing(*graph, fired);
            // Decoder and oracle must also agree on when no pairing exists, before weights are
            // compared.
            ASSERT_EQ(decoded.ok(), least.has_value()) << name << " trial " << trial;
            if (!decoded) {
                ++unmatchable;
                continue;
            }
            // Several pairings can tie for the least weight, so the totals are compared and not
            // the edges.
            std::int64_t total = 0;
            for (const auto& e : decoded->edges) total += weights.at(e);
            EXPECT_EQ(total, *least) << name << " trial " << trial;
        }
    }
    // Odd syndromes on the torus have no pairing.
    EXPECT_GT(unmatchable, 0u);
}

}  // namespace
}  // namespace vop::qec
