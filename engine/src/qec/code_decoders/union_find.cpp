/*
 * Finds qubits whose flips explain a syndrome by growing clusters on a graph and then peeling
 * trees. The first stage raises the growth of edges around odd clusters and joins clusters in the
 * parent forest; the second keeps only the fully grown edges and walks them breadth first. Both
 * share the defect bytes, which the first stage only reads and the second clears as it moves
 * defects toward the roots.
 */
#include "qec/code_decoders/union_find.hpp"

#include <algorithm>

namespace vop::qec {

namespace {

struct CodeDecodersUnionFindEdge {
    std::uint64_t a, b, qubit;
};

// Halves the path as it walks, pointing visited nodes at their grandparents, which never changes a
// root.
std::uint64_t find(std::vector<std::uint64_t>& parent, std::uint64_t v) {
    while (parent[v] != v) {
        parent[v] = parent[parent[v]];
        v = parent[v];
    }
    return v;
}

}  // namespace

std::optional<Bits> decode_code_union_find(const Code& code, const Bits& syndrome) {
    const std::uint64_t m = code.checks.size();
    std::vector<std::vector<std::uint64_t>> checks_of(code.n);
    for (std::uint64_t c = 0; c < m; ++c) {
        for (std::uint64_t q : code.checks[c]) checks_of[q].push_back(c);
    }
    std::vector<CodeDecodersUnionFindEdge> edges;
    for (std::uint64_t q = 0; q < code.n; ++q) {
        const auto& cs = checks_of[q];
        if (cs.size() >= 3) return std::nullopt;
        // Node m is the boundary. A qubit in no check makes no edge and is never flipped.
        if (cs.size() == 1) edges.push_back({cs[0], m, q});
        if (cs.size() == 2) edges.push_back({std::min(cs[0], cs[1]), std::max(cs[0], cs[1]), q});
    }
    const std::uint64_t nodes = m + 1;
    std::vector<std::uint8_t> defect(nodes, 0);
    for (std::uint64_t c = 0; c < m && c < syndrome.size(); ++c) defect[c] = syndrome[c] & 1;
    // An edge between two active clusters fills in one round, an edge with one active side in two.
    constexpr std::uint32_t full = 2;
    std::vector<std::uint32_t> growth(edges.size(), 0);
    std::vector<std::uint64_t> parent(nodes);
    for (std::uint64_t v = 0; v < nodes; ++v) parent[v] = v;
    // An odd cluster that can reach neither the boundary nor another odd cluster would stay active
    // for good; this bound ends the loop.
    const std::uint64_t rounds = nodes * 4 + 8;
    std::vector<std::uint8_t> parity(nodes);
    for (std::uint64_t round = 0; round < rounds; ++round) {
        std::fill(parity.begin(), parity.end(), 0);
        for (std::uint64_t v = 0; v < nodes; ++v) {
            const std::uint64_t r = find(parent, v);
            if (defect[v]) parity[r] ^= 1;
        }
        // Only one cluster holds the boundary node.
        const std::uint64_t boundary_root = find(parent, m);
        const auto active = [&](std::uint64_t root) { return parity[root] && root != boundary_root; };
        bool any = false;
        for (std::uint64_t v = 0; v < nodes && !any; ++v) any = parent[v] == v && active(v);
        if (!any) break;
        // Merging waits until the pass over the edges is done, because parity is stored at the
        // roots found at the start of the round.
        std::vector<std::size_t> grown;
        for (std::size_t e = 0; e < edges.size(); ++e) {
            if (growth[e] >= full) continue;
            const std::uint64_t ra = find(parent, edges[e].a);
            const std::uint64_t rb = find(parent, edges[e].b);
            std::uint32_t add = 0;
            if (ra == rb) {
                add = active(ra) ? 1 : 0;
            } else {
                add = (active(ra) ? 1 : 0) + (active(rb) ? 1 : 0);
            }
            if (add == 0) continue;
            growth[e] = growth[e] > UINT32_MAX - add ? UINT32_MAX : growth[e] + add;
            if (growth[e] >= full) grown.push_back(e);
        }
        for (std::size_t e : grown) {
            const std::uint64_t ra = find(parent, edges[e].a);
            const std::uint64_t rb = find(parent, edges[e].b);
            if (ra != rb) parent[ra] = rb;
        }
    }
    std::vector<std::vector<std::pair<std::uint64_t, std::size_t>>> adjacent(nodes);
    for (std::size_t e = 0; e < edges.size(); ++e) {
        if (growth[e] < full) continue;
        adjacent[edges[e].a].push_back({edges[e].b, e});
        adjacent[edges[e].b].push_back({edges[e].a, e});
    }
    std::vector<bool> visited(nodes, false);
    std::vector<std::uint8_t> flipped(edges.size(), 0);
    // The boundary comes first so that its tree is rooted there and can absorb a leftover defect;
    // its second entry is skipped as visited.
    std::vector<std::uint64_t> order{m};
    for (std::uint64_t v = 0; v <= m; ++v) order.push_back(v);
    for (std::uint64_t root : order) {
        if (visited[root]) continue;
        visited[root] = true;
        struct Visit {
            std::uint64_t node, parent;
            std::size_t edge;
        };
        std::vector<Visit> visits{{root, root, 0}};
        for (std::size_t i = 0; i < visits.size(); ++i) {
            for (const auto& [next, e] : adjacent[visits[i].node]) {
                if (visited[next]) continue;
                visited[next] = true;
                visits.push_back({next, visits[i].node, e});
            }
        }
        // Going backwards through the breadth-first order handles children before parents. On a
        // chain of boundary, 0 and 1 with a defect at 1, the edge between 0 and 1 flips and moves
        // the defect to 0, then the edge to the boundary flips and the defect ends there.
        for (std::size_t i = visits.size(); i-- > 1;) {
            const Visit& v = visits[i];
            if (!defect[v.node]) continue;
            flipped[v.edge] ^= 1;
            defect[v.node] = 0;
            defect[v.parent] ^= 1;
        }
    }
    Bits correction(code.n, 0);
    for (std::size_t e = 0; e < edges.size(); ++e) {
        if (flipped[e]) correction[edges[e].qubit] ^= 1;
    }
    return correction;
}

}  // namespace vop::qec
