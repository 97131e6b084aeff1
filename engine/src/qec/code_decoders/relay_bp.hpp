// Relay belief propagation on the Tanner graph of a code's checks: normalised min-sum in fixed
// point (4096 stands for 1.0, positive means "not flipped"), run as up to 16 legs. Leg 1 is plain
// min-sum; each further leg draws per-qubit memory strengths from a seeded SplitMix64 stream and
// starts from the messages the previous leg left. Integer arithmetic throughout (products wrap as
// unsigned 64-bit numbers), so every machine gives the same bits.
#pragma once

#include <cstdint>
#include <vector>

#include "qec/codes/gf2.hpp"

namespace vop::qec {

struct TannerGraph {
    std::vector<std::uint32_t> edge_qubits;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> check_ranges;
    std::vector<std::vector<std::uint32_t>> qubit_edges;
    std::uint64_t qubits = 0;
    std::uint64_t edges = 0;
};

TannerGraph tanner_graph(const Code& code);

struct MinSumLeg {
    Bits hard;
    std::uint32_t iterations = 0;
    bool converged = false;
    std::uint64_t messages = 0;
};

// Up to 64 iterations; v2c and c2v are left as the last iteration wrote them.
MinSumLeg min_sum_with_memory(const TannerGraph& graph, const Bits& syndrome, const std::vector<std::int64_t>& memory,
                              std::vector<std::int64_t>& v2c, std::vector<std::int64_t>& c2v);

struct RelayResult {
    Bits correction;
    std::uint32_t legs = 0;
    std::uint32_t iterations = 0;
    bool converged = false;
    std::uint64_t messages = 0;
};

// Checks past the syndrome's length take no part.
RelayResult decode_code_relay_bp(const Code& code, const Bits& syndrome, std::uint64_t seed);

}  // namespace vop::qec
