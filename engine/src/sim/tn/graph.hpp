// The weighted graph the bisection builder cuts (nodes are tensors, edge weights log2 bond
// sizes) and its three multilevel kernels: merging adjacency lists, one level of heavy-edge
// coarsening, and Fiduccia-Mattheyses refinement of a two-way partition under weight bounds.
// Same inputs and random state, same result.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace vop::tn {

struct TnEdge {
    std::uint64_t neighbour = 0;
    double weight = 0.0;

    bool operator==(const TnEdge&) const = default;
};

// Symmetric adjacency without self entries; after merging, each list is sorted by neighbour
// and names each neighbour once.
struct TnGraph {
    std::vector<double> weights;
    std::vector<std::vector<TnEdge>> adjacency;
};

// One byte per node: 1 is side 1, 0 side 0.
using TnPartition = std::vector<std::uint8_t>;

// Stable sort by neighbour, then each run of one neighbour becomes one entry carrying the sum.
void tn_merge_adjacency(std::vector<std::vector<TnEdge>>& lists);

// One level: nodes in a shuffled order take their heaviest unmatched neighbour (on their own
// side when a partition is given). Answers the coarse graph and the coarse id of every fine
// node. Draws n - 1 times for n >= 2 nodes.
std::pair<TnGraph, std::vector<std::uint64_t>> tn_coarsen(const TnGraph& graph, const TnPartition* partition,
                                                          std::uint64_t& state);

// Passes of single-node moves keeping lo <= side-1 weight <= hi; each pass keeps its best
// prefix and refinement stops at a pass that changes nothing, or after `passes`.
void tn_refine(const TnGraph& graph, TnPartition& partition, double lo, double hi, std::uint64_t passes);

// The side-1 weight, in node order, and the weight of the edges between the sides.
double tn_side_weight(const TnGraph& graph, const TnPartition& partition);
double tn_cut_weight(const TnGraph& graph, const TnPartition& partition);

}  // namespace vop::tn
