/*
 * Finds a matching with as many edges as possible and, among those, the largest total weight,
 * using the primal-dual blossom method in integer arithmetic. Each stage grows alternating trees
 * from the unmatched nodes over tight edges, those of zero slack. An edge between two trees
 * augments the matching, an edge within one tree closes an odd cycle into a blossom, and when no
 * tight edge is left the duals shift until something changes. Blossoms outlive a stage while their
 * dual is positive, but labels, the queue and the best-edge caches start afresh in each one.
 */
#include "qec/match/blossom.hpp"

#include <algorithm>
#include <stdexcept>

namespace vop::qec {

namespace {

using Index = std::int64_t;
constexpr Index none = -1;
constexpr std::uint8_t free_label = 0;
constexpr std::uint8_t outer = 1;
constexpr std::uint8_t inner = 2;
// Equals outer with bit 4 added, so testing that bit picks out marked blossoms from the other
// labels.
constexpr std::uint8_t breadcrumb = 5;

// The working state of one call. Blossoms 0..n-1 are the nodes themselves, n..2n-1 the
// non-trivial ones; endpoint p of edge p / 2 lies at its a (even p) or b (odd p).
class BlossomState {
public:
    BlossomState(std::uint64_t node_count, const std::vector<WeightedEdge>& edges)
        : n_(static_cast<Index>(node_count)), edges_(edges), endpoint_node_(2 * edges.size()),
          incident_(node_count), mate_(node_count, none), label_(2 * node_count, free_label),
          label_end_(2 * node_count, none), top_(node_count), parent_(2 * node_count, none),
          children_(2 * node_count), base_(2 * node_count, none), child_endpoints_(2 * node_count),
          best_edge_(2 * node_count, none), blossom_best_edges_(2 * node_count),
          has_best_edges_(2 * node_count, false), dual_(2 * node_count, 0), allowed_(edges.size(), false) {
        std::int64_t largest = 0;
        // Starting each node at the largest weight makes every slack 2 * largest - 2 * weight,
        // which is never negative. With largest 10, an edge of weight 7 starts at slack 6 and one
        // of weight 10 is tight at once.
        for (const WeightedEdge& e : edges) largest = std::max(largest, e.weight);
        for (Index v = 0; v < n_; ++v) {
            dual_[v] = largest;
            top_[v] = v;
            base_[v] = v;
        }
        for (std::size_t k = 0; k < edges.size(); ++k) {
            if (edges[k].a >= node_count || edges[k].b >= node_count) throw std::logic_error("an edge node below the node count");
            endpoint_node_[2 * k] = static_cast<Index>(edges[k].a);
            endpoint_node_[2 * k + 1] = static_cast<Index>(edges[k].b);
            // Each node lists the far endpoint of its edges: for edge 3, node a stores 7 and node
            // b stores 6. Thus p / 2 gives the edge, node(p) the neighbour and p ^ 1 the near end.
            incident_[edges[k].a].push_back(static_cast<Index>(2 * k + 1));
            incident_[edges[k].b].push_back(static_cast<Index>(2 * k));
        }
        for (Index b = n_; b < 2 * n_; ++b) free_blossoms_.push_back(b);
    }

    std::vector<std::optional<std::uint64_t>> run() {
        // Each successful stage matches two more nodes, so n_ stages are more than enough.
        for (Index stage = 0; stage < n_; ++stage) {
            if (!run_stage()) break;
            // Outer blossoms whose dual fell to zero no longer constrain the solution and are
            // dissolved; the others stay shrunk for the next stage.
            for (Index b = n_; b < 2 * n_; ++b) {
                if (parent_[b] == none && base_[b] != none && label_[b] == outer && dual_[b] == 0) {
                    expand_blossom(b, true);
                }
            }
        }
        std::vector<std::optional<std::uint64_t>> out(static_cast<std::size_t>(n_));
        for (Index v = 0; v < n_; ++v) {
            if (mate_[v] != none) out[v] = static_cast<std::uint64_t>(endpoint_node_[mate_[v]]);
        }
        return out;
    }

private:
    // Node duals are kept doubled, hence the factor 2 on the weight, which keeps the arithmetic in
    // integers. Blossom duals are left out, so the value is meaningful only for edges whose ends
    // lie in different top-level blossoms.
    std::int64_t slack(Index k) const {
        const WeightedEdge& e = edges_[k];
        return dual_[e.a] + dual_[e.b] - 2 * e.weight;
    }

    Index node(Index p) const { return endpoint_node_[p]; }

    void leaves(Index b, std::vector<Index>& out) const {
        if (b < n_) {
            out.push_back(b);
            return;
        }
        for (Index c : children_[b]) leaves(c, out);
    }

    std::vector<Index> leaves_of(Index b) const {
        std::vector<Index> out;
        leaves(b, out);
        return out;
    }

    // Labels w and its top-level blossom, with p the endpoint through which they were reached, or
    // none for a tree root. An outer label queues all leaves for scanning. An inner label passes
    // straight on to the mate of the blossom's base, which becomes outer, so an inner blossom must
    // have a matched base.
    void assign_label(Index w, std::uint8_t t, Index p) {
        const Index b = top_[w];
        label_[w] = label_[b] = t;
        label_end_[w] = label_end_[b] = p;
        best_edge_[w] = best_edge_[b] = none;
        if (t == outer) {
            leaves(b, queue_);
        } else {
            const Index q = mate_[base_[b]];
            assign_label(node(q), outer, q ^ 1);
        }
    }

    // Traces from two outer nodes back towards their roots, marking each outer blossom on the way.
    // Meeting a mark means both lie in one tree, and the base of that common blossom is returned;
    // running out on both sides means two different roots, hence an augmenting path, and returns
    // none.
    Index scan_blossom(Index v, Index w) {
        std::vector<Index> path;
        Index found = none;
        while (v != none || w != none) {
            Index b = top_[v];
            if (label_[b] & 4) {
                found = base_[b];
                break;
            }
            path.push_back(b);
            label_[b] = breadcrumb;
            if (label_end_[b] == none) {
                v = none;
            } else {
                // Two steps at a time: through the inner blossom to the next outer one.
                v = node(label_end_[b]);
                b = top_[v];
                v = node(label_end_[b]);
            }
            // Taking turns finds the common blossom without first walking one side all the way to
            // its root.
            if (w != none) std::swap(v, w);
        }
        // The marks must go before the caller reads the labels again.
        for (Index b : path) label_[b] = outer;
        return found;
    }

    // Shrinks the odd cycle closed by edge k into a new outer blossom with the given base. The
    // children run from the base down to edge k's a side, then from its b side back up. Endpoint
    // ends[i] lies in child i and its partner ends[i] ^ 1 in child i + 1, the last wrapping round
    // to child 0; expand_blossom and augment_blossom depend on this order.
    void add_blossom(Index base, Index k) {
        Index v = static_cast<Index>(edges_[k].a);
        Index w = static_cast<Index>(edges_[k].b);
        const Index bb = top_[base];
        Index bv = top_[v];
        Index bw = top_[w];
        if (free_blossoms_.empty()) throw std::logic_error("a free blossom slot");
        const Index b = free_blossoms_.back();
        free_blossoms_.pop_back();
        base_[b] = base;
        parent_[b] = none;
        parent_[bb] = b;
        std::vector<Index>& path = children_[b];
        std::vector<Index>& ends = child_endpoints_[b];
        path.clear();
        ends.clear();
        while (bv != bb) {
            parent_[bv] = b;
            path.push_back(bv);
            ends.push_back(label_end_[bv]);
            v = node(label_end_[bv]);
            bv = top_[v];
        }
        path.push_back(bb);
        std::reverse(path.begin(), path.end());
        std::reverse(ends.begin(), ends.end());
        ends.push_back(2 * k);
        while (bw != bb) {
            parent_[bw] = b;
            path.push_back(bw);
            // On this side the walk goes from child to parent, so the endpoint is flipped to lie
            // in the child itself.
            ends.push_back(label_end_[bw] ^ 1);
            w = node(label_end_[bw]);
            bw = top_[w];
        }
        label_[b] = outer;
        label_end_[b] = label_end_[bb];
        dual_[b] = 0;
        for (Index x : leaves_of(b)) {
            // Nodes that were inner have never been scanned; as part of an outer blossom they must
            // be. The test has to come before top_ is overwritten.
            if (label_[top_[x]] == inner) queue_.push_back(x);
            top_[x] = b;
        }
        // Keeps one edge of least slack to each other outer blossom, so that later dual steps and
        // merges need not look at every edge of the leaves again.
        std::vector<Index> best_to(static_cast<std::size_t>(2 * n_), none);
        const auto consider = [&](Index e) {
            Index j = static_cast<Index>(edges_[e].b);
            if (top_[j] == b) j = static_cast<Index>(edges_[e].a);
            const Index bj = top_[j];
            if (bj != b && label_[bj] == outer && (best_to[bj] == none || slack(e) < slack(best_to[bj]))) {
                best_to[bj] = e;
            }
        };
        for (Index c : path) {
            // A child that already has such a list contributes it; otherwise the incident edges of
            // its leaves are looked through.
            if (has_best_edges_[c]) {
                for (Index e : blossom_best_edges_[c]) consider(e);
            } else {
                for (Index x : leaves_of(c)) {
                    for (Index p : incident_[x]) consider(p / 2);
                }
            }
            has_best_edges_[c] = false;
            blossom_best_edges_[c].clear();
            best_edge_[c] = none;
        }
        std::vector<Index>& mine = blossom_best_edges_[b];
        mine.clear();
        for (Index e : best_to) {
            if (e != none) mine.push_back(e);
        }
        has_best_edges_[b] = true;
        Index best = none;
        for (Index e : mine) {
            if (best == none || slack(e) < slack(best)) best = e;
        }
        best_edge_[b] = best;
    }

    // Breaks a blossom up into its children and returns its slot. At the end of a stage, children
    // with zero dual are dissolved as well, and labels need no care because the next stage clears
    // them. During a stage an inner blossom sits on a tree path, so its children must be
    // relabelled to keep that path connected.
    void expand_blossom(Index b, bool at_stage_end) {
        for (Index c : children_[b]) {
            parent_[c] = none;
            if (c < n_) {
                top_[c] = c;
            } else if (at_stage_end && dual_[c] == 0) {
                expand_blossom(c, at_stage_end);
            } else {
                for (Index x : leaves_of(c)) top_[x] = c;
            }
        }
        if (!at_stage_end && label_[b] == inner) {
            const std::vector<Index>& kids = children_[b];
            const std::vector<Index>& ends = child_endpoints_[b];
            const Index L = static_cast<Index>(kids.size());
            // Wraps negative positions round the cycle: with 5 children, position -2 is child 3.
            const auto at = [L](Index j) { return static_cast<std::size_t>(((j % L) + L) % L); };
            const Index entry = top_[node(label_end_[b] ^ 1)];
            Index j = static_cast<Index>(std::find(kids.begin(), kids.end(), entry) - kids.begin());
            Index step = -1;
            Index trick = 1;
            // From the child where the tree enters, the path to the base must have an even number
            // of steps. From child 2 of 5 it goes down 2, 1, 0; from child 3 it starts at -2 and
            // goes up through child 4 to the base. When going down, trick picks the edge before
            // the current child and flips its endpoint.
            if (j & 1) {
                j -= L;
                step = 1;
                trick = 0;
            }
            Index p = label_end_[b];
            while (j != 0) {
                label_[node(p ^ 1)] = free_label;
                label_[node(ends[at(j - trick)] ^ trick ^ 1)] = free_label;
                // The child becomes inner and its mate, the next child on the path, outer; the
                // second step then moves on to the following inner child.
                assign_label(node(p ^ 1), inner, p);
                allowed_[ends[at(j - trick)] / 2] = true;
                j += step;
                p = ends[at(j - trick)] ^ trick;
                allowed_[p / 2] = true;
                j += step;
            }
            const Index bv = kids[at(j)];
            // The base child is labelled by hand, because assign_label would go on to its mate
            // outside the blossom, which is outer already.
            label_[node(p ^ 1)] = label_[bv] = inner;
            label_end_[node(p ^ 1)] = label_end_[bv] = p;
            best_edge_[bv] = none;
            j += step;
            // Children off the path stay free unless one of their nodes had been reached from
            // outside while the blossom was whole. Such a child becomes inner through the endpoint
            // recorded then; those already outer are passed over.
            while (kids[at(j)] != entry) {
                const Index child = kids[at(j)];
                if (label_[child] == outer) {
                    j += step;
                    continue;
                }
                for (Index x : leaves_of(child)) {
                    if (label_[x] != free_label) {
                        label_[x] = free_label;
                        label_[node(mate_[base_[child]])] = free_label;
                        assign_label(x, inner, label_end_[x]);
                        break;
                    }
                }
                j += step;
            }
        }
        label_[b] = free_label;
        label_end_[b] = none;
        children_[b].clear();
        child_endpoints_[b].clear();
        base_[b] = none;
        blossom_best_edges_[b].clear();
        has_best_edges_[b] = false;
        best_edge_[b] = none;
        free_blossoms_.push_back(b);
    }

    // Swaps matched and unmatched edges inside b so that v becomes its base, free to be matched
    // outside. From v's child it goes the even way round to the old base, pairing up the children
    // it passes. With 5 children and v in child 3, children 4 and 0 are matched to each other,
    // while 1 and 2 keep their match.
    void augment_blossom(Index b, Index v) {
        Index t = v;
        while (parent_[t] != b) t = parent_[t];
        // The child must first be rearranged inside so that v is its base too.
        if (t >= n_) augment_blossom(t, v);
        std::vector<Index>& kids = children_[b];
        std::vector<Index>& ends = child_endpoints_[b];
        const Index L = static_cast<Index>(kids.size());
        const auto at = [L](Index j) { return static_cast<std::size_t>(((j % L) + L) % L); };
        const Index i = static_cast<Index>(std::find(kids.begin(), kids.end(), t) - kids.begin());
        Index j = i;
        Index step = -1;
        Index trick = 1;
        if (i & 1) {
            j -= L;
            step = 1;
            trick = 0;
        }
        while (j != 0) {
            j += step;
            t = kids[at(j)];
            const Index p = ends[at(j - trick)] ^ trick;
            if (t >= n_) augment_blossom(t, node(p));
            j += step;
            t = kids[at(j)];
            if (t >= n_) augment_blossom(t, node(p ^ 1));
            mate_[node(p)] = p ^ 1;
            mate_[node(p ^ 1)] = p;
        }
        // The child holding v moves to the front, since child 0 has to contain the base; both
        // lists turn together to keep edges and children aligned.
        std::rotate(kids.begin(), kids.begin() + i, kids.end());
        std::rotate(ends.begin(), ends.begin() + i, ends.end());
        base_[b] = base_[kids[0]];
    }

    // Flips the path through edge k, going from each of its ends back to a root. At every outer
    // blossom the node s takes endpoint p as its mate, then the inner blossom before it is
    // rematched towards the next outer one. A blossom is rearranged before its outer mate is set,
    // so that its base matches the new edge.
    void augment_matching(Index k) {
        const Index ends[2][2] = {{static_cast<Index>(edges_[k].a), 2 * k + 1}, {static_cast<Index>(edges_[k].b), 2 * k}};
        for (const auto& start : ends) {
            Index s = start[0];
            Index p = start[1];
            while (true) {
                const Index bs = top_[s];
                if (bs >= n_) augment_blossom(bs, s);
                mate_[s] = p;
                if (label_end_[bs] == none) break;
                const Index t = node(label_end_[bs]);
                const Index bt = top_[t];
                s = node(label_end_[bt]);
                const Index j = node(label_end_[bt] ^ 1);
                if (bt >= n_) augment_blossom(bt, j);
                mate_[j] = label_end_[bt];
                p = label_end_[bt] ^ 1;
            }
        }
    }

    // One stage: false when the search is over (delta 1).
    bool run_stage() {
        std::fill(label_.begin(), label_.end(), free_label);
        std::fill(best_edge_.begin(), best_edge_.end(), none);
        for (Index b = n_; b < 2 * n_; ++b) {
            blossom_best_edges_[b].clear();
            has_best_edges_[b] = false;
        }
        std::fill(allowed_.begin(), allowed_.end(), false);
        queue_.clear();
        for (Index v = 0; v < n_; ++v) {
            // Each unmatched node roots a tree; the test on the blossom's label avoids starting
            // the same one twice.
            if (mate_[v] == none && label_[top_[v]] == free_label) assign_label(v, outer, none);
        }
        while (true) {
            while (!queue_.empty()) {
                const Index v = queue_.back();
                queue_.pop_back();
                for (Index p : incident_[v]) {
                    const Index k = p / 2;
                    const Index w = node(p);
                    // Edges inside one blossom are of no use here, and slack does not hold for
                    // them.
                    if (top_[v] == top_[w]) continue;
                    std::int64_t s = 0;
                    if (!allowed_[k]) {
                        s = slack(k);
                        // Tightness is remembered for the rest of the stage, so the slack of a
                        // tight edge is not worked out again.
                        if (s <= 0) allowed_[k] = true;
                    }
                    if (allowed_[k]) {
                        if (label_[top_[w]] == free_label) {
                            assign_label(w, inner, p ^ 1);
                        } else if (label_[top_[w]] == outer) {
                            const Index base = scan_blossom(v, w);
                            if (base != none) {
                                add_blossom(base, k);
                            } else {
                                augment_matching(k);
                                return true;
                            }
                        } else if (label_[w] == free_label) {
                            // The blossom is inner already, but this node had not been reached
                            // itself. The note lets expand_blossom relabel its child if the
                            // blossom breaks up.
                            label_[w] = inner;
                            label_end_[w] = p ^ 1;
                        }
                    } else if (label_[top_[w]] == outer) {
                        // Edges that are not tight yet are kept as candidates for the dual step:
                        // the best between outer blossoms here, the best to an unreached node
                        // below.
                        const Index b = top_[v];
                        if (best_edge_[b] == none || s < slack(best_edge_[b])) best_edge_[b] = k;
                    } else if (label_[w] == free_label) {
                        if (best_edge_[w] == none || s < slack(best_edge_[w])) best_edge_[w] = k;
                    }
                }
            }
            // No tight edge is left to follow, so the smallest dual change that opens a way on is
            // sought. Kind 2 makes an edge to a free node tight, kind 3 an edge between two outer
            // blossoms, and kind 4 brings an inner blossom's dual to zero. On a tie the kind tried
            // first wins.
            int kind = 0;
            std::int64_t delta = 0;
            Index delta_edge = none;
            Index delta_blossom = none;
            for (Index v = 0; v < n_; ++v) {
                if (label_[top_[v]] == free_label && best_edge_[v] != none) {
                    const std::int64_t d = slack(best_edge_[v]);
                    if (kind == 0 || d < delta) {
                        delta = d;
                        kind = 2;
                        delta_edge = best_edge_[v];
                    }
                }
            }
            for (Index b = 0; b < 2 * n_; ++b) {
                if (parent_[b] == none && label_[b] == outer && best_edge_[b] != none) {
                    // Both ends give up delta, so slack 6 is used up by a delta of 3. Such slacks
                    // are even, so halving loses nothing.
                    const std::int64_t d = slack(best_edge_[b]) / 2;
                    if (kind == 0 || d < delta) {
                        delta = d;
                        kind = 3;
                        delta_edge = best_edge_[b];
                    }
                }
            }
            for (Index b = n_; b < 2 * n_; ++b) {
                if (base_[b] != none && parent_[b] == none && label_[b] == inner && (kind == 0 || dual_[b] < delta)) {
                    delta = dual_[b];
                    kind = 4;
                    delta_blossom = b;
                }
            }
            // With no candidate left the matching cannot be enlarged. This last step takes the
            // smallest node dual, or zero if that is negative, and ends the search.
            if (kind == 0) {
                kind = 1;
                delta = std::max<std::int64_t>(0, *std::min_element(dual_.begin(), dual_.begin() + n_));
            }
            // Outer nodes lose what inner nodes gain, so tree edges stay tight; blossoms move the
            // opposite way, which keeps the edges inside them tight.
            for (Index v = 0; v < n_; ++v) {
                if (label_[top_[v]] == outer) dual_[v] -= delta;
                else if (label_[top_[v]] == inner) dual_[v] += delta;
            }
            for (Index b = n_; b < 2 * n_; ++b) {
                if (base_[b] != none && parent_[b] == none) {
                    if (label_[b] == outer) dual_[b] += delta;
                    else if (label_[b] == inner) dual_[b] -= delta;
                }
            }
            if (kind == 1) return false;
            if (kind == 2) {
                allowed_[delta_edge] = true;
                const WeightedEdge& e = edges_[delta_edge];
                // Only the labelled end can extend its tree, so that is the one scanned again.
                queue_.push_back(label_[top_[e.a]] != free_label ? static_cast<Index>(e.a) : static_cast<Index>(e.b));
            } else if (kind == 3) {
                allowed_[delta_edge] = true;
                queue_.push_back(static_cast<Index>(edges_[delta_edge].a));
            } else {
                // Expanding keeps this dual from turning negative in a later step.
                expand_blossom(delta_blossom, false);
            }
        }
    }

    Index n_;
    const std::vector<WeightedEdge>& edges_;
    std::vector<Index> endpoint_node_;
    std::vector<std::vector<Index>> incident_;
    // Holds the far endpoint of the matched edge, not the partner's number; node(mate_[v]) gives
    // the partner.
    std::vector<Index> mate_;
    std::vector<std::uint8_t> label_;
    // The endpoint on the parent's side of the edge that gave the label; none marks a tree root.
    std::vector<Index> label_end_;
    // The outermost blossom around each node, to be updated for all leaves whenever a blossom is
    // formed or broken up.
    std::vector<Index> top_;
    std::vector<Index> parent_;
    std::vector<std::vector<Index>> children_;
    // The one node of a blossom not matched inside it; none marks an unused blossom slot.
    std::vector<Index> base_;
    std::vector<std::vector<Index>> child_endpoints_;
    std::vector<Index> best_edge_;
    std::vector<std::vector<Index>> blossom_best_edges_;
    std::vector<bool> has_best_edges_;
    std::vector<std::int64_t> dual_;
    std::vector<bool> allowed_;
    std::vector<Index> queue_;
    std::vector<Index> free_blossoms_;
};

}  // namespace

std::vector<std::optional<std::uint64_t>> min_weight_perfect_matching(std::uint64_t node_count,
                                                                      const std::vector<WeightedEdge>& edges) {
    // Without edges every node stays unmatched, so no state is built.
    if (edges.empty()) return std::vector<std::optional<std::uint64_t>>(node_count);
    BlossomState state(node_count, edges);
    return state.run();
}

}  // namespace vop::qec
