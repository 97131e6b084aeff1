// Circuit-level decoders prepared from a detector error model: everything that does not depend
// on a shot (graphs, edge tables, the check matrix, the window partition) is built once here,
// so decoding a shot only reads prepared tables. Five names: "matching", "correlated",
// "union_find", "bp_osd" and "window". An edge is (lower node, higher node), the boundary
// being the node numbered D, the model's detector count. Every message ends in " [J009]".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "qec/match/graph.hpp"
#include "sim/detector/error_model.hpp"

namespace vop::qec {

using Edge = std::pair<std::uint32_t, std::uint32_t>;

// A mechanism whose parts give two or more graph edges, all different.
struct CorrelatedMechanism {
    std::int64_t weight = 0;
    std::vector<Edge> edges;
};

struct EdgePartner {
    double probability = 0.0;
    std::vector<Edge> others;
};

struct CorrelatedDecoder {
    MatchingGraph graph;
    std::vector<CorrelatedMechanism> mechanisms;
    std::map<Edge, double> edge_probability;
    std::map<Edge, std::vector<EdgePartner>> edge_partners;
    std::map<Edge, std::vector<std::uint64_t>> edge_mechanisms;
};

// The matching graph's adjacency in compressed form, with doubled non-negative lengths.
struct UnionFindGraph {
    std::uint64_t node_count = 0;
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> neighbours;
    std::vector<std::uint32_t> incident_edges;
    std::vector<Edge> edges;
    std::vector<std::uint64_t> lengths;
    std::vector<std::uint64_t> edge_observables;
};

// The check matrix H: a row per detector, a column per mechanism of positive probability that
// flips a detector, in row form (`row_columns`, whose positions number the Tanner edges) and
// column form (`column_edges`).
struct BpOsdDecoder {
    std::uint64_t row_count = 0;
    std::uint64_t column_count = 0;
    std::vector<std::uint64_t> row_offsets;
    std::vector<std::uint64_t> row_columns;
    std::vector<std::uint64_t> column_offsets;
    std::vector<std::uint64_t> column_edges;
    std::vector<double> prior_llr;
    std::vector<double> column_cost;
    std::vector<std::uint64_t> column_observables;
    std::uint64_t rank = 0;
    std::uint32_t max_iterations = 200;
    std::uint32_t osd_order = 7;
    std::optional<double> scaling;
};

// Rounds and their sums are held in 64 bits, so that no round wraps.
struct DecodingWindow {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    std::uint64_t committed = 0;
    std::vector<std::uint32_t> detectors;
    MatchingGraph graph;
};

struct WindowDecoder {
    std::uint32_t detector_count = 0;
    std::vector<std::uint32_t> rounds;
    std::uint64_t round_count = 0;
    std::vector<DecodingWindow> windows;
};

// In the order of the names: Matching, Correlated, UnionFind, BpOsd, Window.
using Decoder = std::variant<MatchingGraph, CorrelatedDecoder, UnionFindGraph, BpOsdDecoder, WindowDecoder>;

using Json = nlohmann::ordered_json;

// `args` is the operation's request; only "window" reads it (its "window" member).
Result<Decoder> build_decoder(const std::string& name, const detector::DetectorErrorModel& model, const Json& args);

// The window partition and a graph per window, from one round per detector.
Result<WindowDecoder> build_window_decoder(const detector::DetectorErrorModel& model, std::vector<std::uint32_t> rounds,
                                           std::uint32_t commit, std::uint32_t buffer);

// The largest minus the smallest round of the detectors (a non-empty list).
std::uint32_t mechanism_span(const std::vector<std::uint32_t>& rounds, const std::vector<std::uint32_t>& detectors);

// In order, each detector whose round is below `end`, as its local number.
std::vector<std::uint32_t> window_local_detectors(const std::vector<std::uint32_t>& detectors,
                                                  const std::vector<std::uint32_t>& rounds, std::uint64_t end,
                                                  const std::vector<std::uint32_t>& local);

// The edges the parts give, in part order: one detector d gives (d, D), two give their pair.
std::vector<Edge> part_edges(const detector::ErrorMechanism& mechanism, std::uint32_t detector_count);

}  // namespace vop::qec
