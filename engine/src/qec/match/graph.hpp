// The matching graph of a detector error model: node d < D per detector, node D the boundary,
// one edge per detector pair (or detector and boundary) some mechanism flips together, weighted
// 16384 ln((1 - p) / p) rounded, with the observables it flips as a mask. Each undirected edge
// is stored in both ends' lists, each list ascending by neighbour. No path passes through the
// boundary. A mechanism of probability 0 never happens and adds nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "sim/detector/error_model.hpp"

namespace vop::qec {

inline constexpr std::uint32_t no_node = 4294967295u;

struct GraphEdge {
    std::int64_t weight = 0;
    std::uint32_t neighbour = 0;
    std::uint64_t observables = 0;
};

struct PathRecord {
    bool reached = false;
    std::int64_t distance = 0;
    std::uint64_t observables = 0;
};

struct MatchingGraph {
    std::vector<std::vector<GraphEdge>> adjacency;
    std::vector<PathRecord> boundary_distance;
    std::vector<std::uint32_t> boundary_predecessor;
    std::uint32_t detector_count = 0;
    double undetectable_probability = 0.0;
};

struct ShortestPaths {
    std::vector<PathRecord> records;
    std::vector<std::uint32_t> predecessors;
};

struct PathTarget {
    std::uint32_t node = 0;
    std::int64_t bound = 0;
};

// Hyperedge(count): a part flips three or more detectors. Unmatchable: the fired detectors
// admit no perfect matching.
struct GraphError {
    enum class Kind { Hyperedge, Unmatchable } kind = Kind::Unmatchable;
    std::uint64_t count = 0;
    // "Hyperedge(3)" or "Unmatchable".
    std::string debug_text() const;
};

template <class T>
using GraphResult = ValueOr<T, GraphError>;

std::int64_t edge_weight(double probability);
GraphResult<MatchingGraph> build_matching_graph(const detector::DetectorErrorModel& model);
// Dijkstra from `source`. With targets the search skips the boundary and stops once no
// unsettled target can beat its bound.
ShortestPaths shortest_paths(const MatchingGraph& graph, std::uint32_t source,
                             const std::optional<std::vector<PathTarget>>& targets = std::nullopt);
void boundary_distances(MatchingGraph& graph);

}  // namespace vop::qec
