// Weighted union-find decoding of one shot on the model's graph, driven by exact event times:
// clusters grow from the fired detectors, each edge filling at the number of growing clusters at
// its ends, and merge when an edge between them is full; a cluster grows while it holds an odd
// number of fired detectors and not the boundary. Then each cluster is peeled along a spanning
// tree of its full edges. Lengths (twice the matching weights) and times are integers, events
// sit in a monotone radix heap, and a stale event is dropped by its version when popped.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "qec/decoders/decoder.hpp"

namespace vop::qec {

// The caller's scratch state of union-find decoding: sized by the first decode, then reset by
// each later one, which clears only what the previous shot touched. One workspace a decoder.
struct UnionFindWorkspace {
    struct Event {
        std::uint64_t time = 0;
        std::uint32_t edge = 0;
        std::uint32_t version = 0;
    };

    // Per node.
    std::vector<std::uint32_t> parent;
    std::vector<std::uint8_t> odd;
    std::vector<std::uint8_t> touches_boundary;
    std::vector<std::uint32_t> size;
    std::vector<std::vector<std::uint32_t>> frontier;
    std::vector<std::uint8_t> activated;
    std::vector<std::uint32_t> activated_list;
    std::vector<std::uint8_t> defect;
    std::vector<std::uint8_t> visited;
    std::vector<std::uint32_t> tree_edge;
    // Per edge.
    std::vector<std::int64_t> grown;
    std::vector<std::uint64_t> stamp;
    std::vector<std::uint8_t> rate;
    std::vector<std::uint32_t> version;
    std::vector<std::uint8_t> full;
    std::vector<std::uint8_t> touched;
    std::vector<std::uint32_t> touched_list;
    // Shared.
    std::array<std::vector<Event>, 65> events;
    std::uint64_t last = 0;
    std::vector<std::uint32_t> bfs;
    // The decoder's steps over every decode with this workspace: an edge's frontier entry taken
    // at an activation, an edge looked at, an event handled or moved between buckets, a merge, a
    // neighbour looked at by the peeling. The decode budget is held to this count.
    std::uint64_t steps = 0;
};

// `fired`: distinct detectors below node_count - 1. Fails only with Unmatchable: a cluster left
// odd without the boundary once no event remains.
GraphResult<std::uint64_t> decode_union_find(const UnionFindGraph& graph, const std::vector<std::uint32_t>& fired,
                                             UnionFindWorkspace& workspace);

}  // namespace vop::qec
