/*
 * Grows clusters around the fired detectors until each has an even number of them or reaches the
 * boundary, then reads a correction off a spanning tree of each cluster. Growth is event driven:
 * update_edge schedules when an edge will be full, next_event yields the earliest such time, and
 * merge_along joins the two ends, which may change growth rates and schedule more. All state lives
 * in the caller's workspace, which prepare resets first. The peeling comes last, since it relies
 * on the final clusters and full edges.
 */
#include "qec/decoders/union_find.hpp"

#include <algorithm>
#include <bit>

namespace vop::qec {

namespace {

constexpr std::uint32_t no_edge = 4294967295u;

struct Growth {
    const UnionFindGraph& g;
    UnionFindWorkspace& w;
    std::uint32_t boundary;

    // Points each visited node at its grandparent on the way up, so later searches over the same
    // path are shorter.
    std::uint32_t find(std::uint32_t x) {
        while (w.parent[x] != x) {
            w.parent[x] = w.parent[w.parent[x]];
            x = w.parent[x];
        }
        return x;
    }

    // Meaningful for a root only, because merging updates parity and boundary contact on the root
    // alone.
    bool grows(std::uint32_t root) const { return w.odd[root] != 0 && w.touches_boundary[root] == 0; }

    // Nodes join on first use, so a shot pays only for those it reaches. The boundary gets no
    // frontier: it counts as touching itself and thus never grows.
    void activate(std::uint32_t x) {
        if (w.activated[x]) return;
        w.activated[x] = 1;
        w.activated_list.push_back(x);
        w.parent[x] = x;
        w.odd[x] = 0;
        w.touches_boundary[x] = x == boundary ? 1 : 0;
        w.size[x] = 1;
        w.defect[x] = 0;
        w.frontier[x].clear();
        ++w.steps;
        if (x != boundary) {
            w.steps += g.offsets[x + 1] - g.offsets[x];
            w.frontier[x].assign(g.incident_edges.begin() + static_cast<std::ptrdiff_t>(g.offsets[x]),
                                 g.incident_edges.begin() + static_cast<std::ptrdiff_t>(g.offsets[x + 1]));
        }
    }

    void push(const UnionFindWorkspace::Event& event) {
        // The bucket is the position of the highest bit in which the time differs from `last`,
        // counted from 1, or 0 when they are equal. With last = 4, time 6 differs in bit 1 and
        // goes to bucket 2. No time may lie before `last`; fills are never scheduled earlier than
        // the event being handled.
        const std::uint64_t diff = event.time ^ w.last;
        w.events[diff == 0 ? 0 : 64 - std::countl_zero(diff)].push_back(event);
    }

    // Whether e still grows; its fill is rescheduled when its rate changes.
    bool update_edge(std::uint32_t e, std::uint64_t t) {
        ++w.steps;
        if (!w.touched[e]) {
            w.touched[e] = 1;
            w.touched_list.push_back(e);
            w.grown[e] = 0;
            w.stamp[e] = t;
            w.rate[e] = 0;
            w.version[e] = 0;
            w.full[e] = 0;
        }
        if (w.full[e]) return false;
        const auto [u, v] = g.edges[e];
        std::uint8_t rate = 0;
        bool answer = true;
        // An edge inside one cluster can join nothing, so its rate drops to 0 and the caller
        // removes it from the frontier.
        if (w.activated[u] && w.activated[v] && find(u) == find(v)) {
            answer = false;
        } else {
            if (w.activated[u] && grows(find(u))) ++rate;
            if (w.activated[v] && grows(find(v))) ++rate;
        }
        // With an unchanged rate the event already queued is still right. Version 0 means that the
        // edge has not been scheduled in this shot.
        if (rate == w.rate[e] && w.version[e] != 0) return answer;
        // Growth so far is banked at the old rate, so this must come before the stamp and the rate
        // change.
        w.grown[e] += static_cast<std::int64_t>(w.rate[e]) * static_cast<std::int64_t>(t - w.stamp[e]);
        w.stamp[e] = t;
        // A new version makes events queued earlier stale. The wrap skips 0, which is kept for
        // unscheduled edges.
        w.version[e] = w.version[e] == 4294967295u ? 1 : w.version[e] + 1;
        w.rate[e] = rate;
        if (rate != 0) {
            const std::uint64_t length = g.lengths[e];
            std::uint64_t fill = t;
            if (static_cast<std::int64_t>(length) > w.grown[e]) {
                const std::uint64_t left = length - static_cast<std::uint64_t>(w.grown[e]);
                // Rounds up, so the edge is never reported full too soon: 5 units left at rate 2
                // take 3 steps.
                fill = t + (left + rate - 1) / rate;
            }
            push({fill, e, w.version[e]});
        }
        return answer;
    }

    void refresh(std::uint32_t root, std::uint64_t t) {
        std::vector<std::uint32_t>& list = w.frontier[root];
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::uint32_t e = list[i];
            if (update_edge(e, t)) list[kept++] = e;
        }
        list.resize(kept);
    }

    // The top of bucket 0, refilling it from the lowest non-empty bucket; false when none is left.
    bool next_event(UnionFindWorkspace::Event& out) {
        if (w.events[0].empty()) {
            std::size_t b = 1;
            while (b <= 64 && w.events[b].empty()) ++b;
            if (b > 64) return false;
            std::vector<UnionFindWorkspace::Event> taken;
            taken.swap(w.events[b]);
            std::uint64_t low = taken.front().time;
            for (const auto& event : taken) low = std::min(low, event.time);
            // `last` must move before the events are pushed again, since their buckets depend on
            // it. Times 6 and 7 share bucket 2 while last is 4; with last = 6 they go to buckets 0
            // and 1, so bucket 0 always receives something.
            w.last = low;
            w.steps += taken.size();
            for (const auto& event : taken) push(event);
            taken.clear();
            // Hand the storage back, so that the bucket keeps its capacity for the next shot.
            if (w.events[b].empty()) w.events[b].swap(taken);
        }
        ++w.steps;
        out = w.events[0].back();
        w.events[0].pop_back();
        return true;
    }

    void merge_along(std::uint32_t e, std::uint64_t t) {
        ++w.steps;
        w.full[e] = 1;
        w.grown[e] = static_cast<std::int64_t>(g.lengths[e]);
        w.rate[e] = 0;
        const auto [u, v] = g.edges[e];
        // The far end may be untouched until now; it then joins as a cluster of one node with even
        // parity.
        activate(u);
        activate(v);
        const std::uint32_t ru = find(u), rv = find(v);
        if (ru == rv) return;
        // Read before the union, which overwrites the parity and boundary flags of the parent.
        const bool grew_u = grows(ru), grew_v = grows(rv);
        const bool v_child = w.size[rv] <= w.size[ru];
        const std::uint32_t parent = v_child ? ru : rv;
        const std::uint32_t child = v_child ? rv : ru;
        const bool parent_grew = v_child ? grew_u : grew_v;
        const bool child_grew = v_child ? grew_v : grew_u;
        w.parent[child] = parent;
        w.size[parent] += w.size[child];
        // Two odd clusters make an even one, which stops growing; odd with even stays odd.
        w.odd[parent] ^= w.odd[child];
        w.touches_boundary[parent] |= w.touches_boundary[child];
        std::vector<std::uint32_t> moved;
        moved.swap(w.frontier[child]);
        const bool now = grows(parent);
        // Only the side whose growth has changed needs its edges rescheduled. When an odd cluster
        // absorbs an even one away from the boundary, the odd side's events stay valid and the
        // other side's edges start to grow.
        if (now != parent_grew) refresh(parent, t);
        if (now != child_grew) {
            std::size_t kept = 0;
            for (std::size_t i = 0; i < moved.size(); ++i) {
                if (update_edge(moved[i], t)) moved[kept++] = moved[i];
            }
            moved.resize(kept);
        }
        std::vector<std::uint32_t>& list = w.frontier[parent];
        list.insert(list.end(), moved.begin(), moved.end());
    }
};

void prepare(const UnionFindGraph& g, UnionFindWorkspace& w) {
    const std::size_t nodes = g.node_count;
    const std::size_t edges = g.edges.size();
    if (w.parent.size() != nodes || w.grown.size() != edges) {
        const std::uint64_t steps = w.steps;
        w = UnionFindWorkspace{};
        w.steps = steps;
        w.parent.resize(nodes);
        for (std::size_t i = 0; i < nodes; ++i) w.parent[i] = static_cast<std::uint32_t>(i);
        w.odd.assign(nodes, 0);
        w.touches_boundary.assign(nodes, 0);
        w.size.assign(nodes, 0);
        w.frontier.assign(nodes, {});
        w.activated.assign(nodes, 0);
        w.defect.assign(nodes, 0);
        w.visited.assign(nodes, 0);
        w.tree_edge.assign(nodes, no_edge);
        w.grown.assign(edges, 0);
        w.stamp.assign(edges, 0);
        w.rate.assign(edges, 0);
        w.version.assign(edges, 0);
        w.full.assign(edges, 0);
        w.touched.assign(edges, 0);
        return;
    }
    // With matching sizes only the entries used by the last shot are reset. Parity and boundary
    // flags are left alone because activate sets them, and edge values because update_edge does so
    // on first touch.
    for (std::uint32_t x : w.activated_list) {
        w.activated[x] = 0;
        w.parent[x] = x;
        w.size[x] = 0;
        w.frontier[x].clear();
        w.defect[x] = 0;
        w.visited[x] = 0;
        w.tree_edge[x] = no_edge;
    }
    w.activated_list.clear();
    for (std::uint32_t e : w.touched_list) w.touched[e] = 0;
    w.touched_list.clear();
    for (auto& bucket : w.events) bucket.clear();
    w.last = 0;
}

}  // namespace

GraphResult<std::uint64_t> decode_union_find(const UnionFindGraph& graph, const std::vector<std::uint32_t>& fired,
                                             UnionFindWorkspace& workspace) {
    UnionFindWorkspace& w = workspace;
    prepare(graph, w);
    Growth growth{graph, w, static_cast<std::uint32_t>(graph.node_count - 1)};
    for (std::uint32_t d : fired) {
        growth.activate(d);
        w.odd[d] ^= 1;
        w.defect[d] ^= 1;
    }
    // Runs after all the detectors are active and marked, so an edge between two fired ones is
    // scheduled at rate 2. No merge has happened yet, so d is its own root.
    for (std::uint32_t d : fired) {
        const std::uint32_t root = growth.find(d);
        if (growth.grows(root)) growth.refresh(d, 0);
    }
    UnionFindWorkspace::Event event;
    while (growth.next_event(event)) {
        // Drops events overtaken by a rate change, and edges already filled.
        if (w.full[event.edge] || event.version != w.version[event.edge]) continue;
        growth.merge_along(event.edge, event.time);
    }
    std::vector<std::uint32_t> roots;
    for (std::uint32_t x : w.activated_list) {
        if (w.parent[x] != x) continue;
        // No events are left, so a cluster that still wants to grow is odd and cannot reach the
        // boundary.
        if (growth.grows(x)) return GraphError{GraphError::Kind::Unmatchable, 0};
        roots.push_back(x);
    }
    std::sort(roots.begin(), roots.end());
    std::uint64_t mask = 0;
    for (std::uint32_t r : roots) {
        // The search starts at the boundary where the cluster has one, so that an unpaired defect
        // is carried there.
        const std::uint32_t start = w.touches_boundary[r] ? growth.boundary : r;
        w.bfs.clear();
        w.bfs.push_back(start);
        w.visited[start] = 1;
        for (std::size_t i = 0; i < w.bfs.size(); ++i) {
            const std::uint32_t x = w.bfs[i];
            w.steps += graph.offsets[x + 1] - graph.offsets[x];
            for (std::uint64_t k = graph.offsets[x]; k < graph.offsets[x + 1]; ++k) {
                const std::uint32_t y = graph.neighbours[k];
                const std::uint32_t e = graph.incident_edges[k];
                // `full` may be left over from an earlier shot, so it counts only for edges
                // touched in this one.
                if (!w.activated[y] || w.visited[y] || !w.touched[e] || !w.full[e] || growth.find(y) != r) continue;
                w.visited[y] = 1;
                w.tree_edge[y] = e;
                w.bfs.push_back(y);
            }
        }
        // Going backwards handles children before their parents. Each defect puts its tree edge
        // into the correction and moves to the parent, where two cancel: on a path 0-1-2 with
        // defects at 0 and 2, both edges are used and node 0 ends clear. The start has no tree
        // edge and is left out.
        for (std::size_t i = w.bfs.size(); i-- > 1;) {
            const std::uint32_t x = w.bfs[i];
            if (!w.defect[x]) continue;
            const std::uint32_t e = w.tree_edge[x];
            mask ^= graph.edge_observables[e];
            w.defect[x] = 0;
            const auto [a, b] = graph.edges[e];
            const std::uint32_t other = a == x ? b : a;
            w.defect[other] ^= 1;
        }
    }
    return mask;
}

}  // namespace vop::qec
