/*
 * Turns a syndrome into a guess at the flipped qubits by passing integer messages back and forth
 * between checks and qubits. tanner_graph numbers the edges check by check, and those numbers
 * index both message arrays. decode_code_relay_bp owns the arrays and hands them to
 * min_sum_with_memory, which updates them in place, so a later leg carries on where the last one
 * stopped. The first leg whose hard decisions reproduce the syndrome ends the run; failing that,
 * the last leg's guess is returned with converged false.
 */
#include "qec/code_decoders/relay_bp.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/splitmix.hpp"

namespace vop::qec {

namespace {

constexpr std::int64_t one = 4096;
// 64.0 in fixed point, the largest size a message from a qubit to a check may reach.
constexpr std::int64_t clamp_at = 262144;

// Signed overflow is undefined in C++, so the operands go through unsigned, where it wraps.
std::int64_t wrap_mul(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

std::int64_t wrap_sub(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

std::int64_t magnitude(std::int64_t v) { return v < 0 ? wrap_sub(0, v) : v; }

}  // namespace

TannerGraph tanner_graph(const Code& code) {
    TannerGraph g;
    g.qubits = code.n;
    g.qubit_edges.resize(code.n);
    for (const Support& check : code.checks) {
        const auto first = static_cast<std::uint32_t>(g.edge_qubits.size());
        for (std::uint64_t q : check) {
            if (q >= code.n) throw std::logic_error("a check's qubit below the code's qubit count");
            // The edge's number is the size before the push below, so both lists name the same
            // edge.
            g.qubit_edges[q].push_back(static_cast<std::uint32_t>(g.edge_qubits.size()));
            g.edge_qubits.push_back(static_cast<std::uint32_t>(q));
        }
        g.check_ranges.emplace_back(first, static_cast<std::uint32_t>(g.edge_qubits.size()));
    }
    g.edges = g.edge_qubits.size();
    return g;
}

MinSumLeg min_sum_with_memory(const TannerGraph& graph, const Bits& syndrome, const std::vector<std::int64_t>& memory,
                              std::vector<std::int64_t>& v2c, std::vector<std::int64_t>& c2v) {
    const std::size_t checks = std::min(syndrome.size(), graph.check_ranges.size());
    MinSumLeg leg;
    leg.hard.assign(graph.qubits, 0);
    for (std::uint32_t i = 1; i <= 64; ++i) {
        for (std::size_t c = 0; c < checks; ++c) {
            const auto [first, end] = graph.check_ranges[c];
            std::int64_t min1 = INT64_MAX;
            std::int64_t min2 = INT64_MAX;
            std::uint32_t min_edge = end;
            // Starting from the syndrome bit, this ends as 1 when the signs of the incoming
            // messages disagree with it.
            std::uint8_t parity = syndrome[c] & 1;
            for (std::uint32_t e = first; e < end; ++e) {
                const std::int64_t mag = magnitude(v2c[e]);
                if (mag < min1) {
                    min2 = min1;
                    min1 = mag;
                    min_edge = e;
                } else if (mag < min2) {
                    min2 = mag;
                }
                parity ^= v2c[e] < 0 ? 1 : 0;
            }
            for (std::uint32_t e = first; e < end; ++e) {
                // An edge must not hear its own message back, so the one with the smallest
                // magnitude gets the second smallest. Magnitudes 4096, 8192 and 12288 send 7168 to
                // the first edge and 3584 to the other two.
                const std::int64_t m = e == min_edge ? min2 : min1;
                // For a check with a single qubit m is still INT64_MAX; seven times that wraps to
                // 2^63 - 7, and the shift leaves 2^60 - 1, still positive.
                const std::int64_t mag = wrap_mul(7, m) >> 3;
                const bool negative = (parity ^ (v2c[e] < 0 ? 1 : 0)) != 0;
                c2v[e] = negative ? wrap_sub(0, mag) : mag;
            }
        }
        for (std::uint64_t q = 0; q < graph.qubits; ++q) {
            const std::int64_t g = memory[q];
            std::int64_t belief = one;
            for (std::uint32_t e : graph.qubit_edges[q]) belief = wrap_add(belief, c2v[e]);
            leg.hard[q] = belief < 0 ? 1 : 0;
            for (std::uint32_t e : graph.qubit_edges[q]) {
                const std::int64_t rest = wrap_sub(belief, c2v[e]);
                std::int64_t v = rest;
                // v2c[e] still holds the previous value here, so g = 1024 mixes three quarters of
                // the new message with one quarter of the old.
                if (g != 0) v = wrap_add(wrap_mul(rest, one - g), wrap_mul(v2c[e], g)) >> 12;
                v2c[e] = std::clamp(v, -clamp_at, clamp_at);
            }
        }
        leg.messages += 2 * graph.edges;
        bool agrees = true;
        for (std::size_t c = 0; c < checks && agrees; ++c) {
            std::uint8_t parity = 0;
            for (std::uint32_t e = graph.check_ranges[c].first; e < graph.check_ranges[c].second; ++e) {
                parity ^= leg.hard[graph.edge_qubits[e]];
            }
            agrees = parity == (syndrome[c] & 1);
        }
        if (agrees) {
            leg.iterations = i;
            leg.converged = true;
            return leg;
        }
    }
    leg.iterations = 64;
    return leg;
}

RelayResult decode_code_relay_bp(const Code& code, const Bits& syndrome, std::uint64_t seed) {
    const TannerGraph graph = tanner_graph(code);
    std::vector<std::int64_t> v2c(graph.edges, one);
    std::vector<std::int64_t> c2v(graph.edges, 0);
    std::vector<std::int64_t> memory(graph.qubits, 0);
    MinSumLeg leg = min_sum_with_memory(graph, syndrome, memory, v2c, c2v);
    RelayResult out{leg.hard, 1, leg.iterations, leg.converged, leg.messages};
    for (std::uint64_t relay = 1; relay <= 15 && !out.converged; ++relay) {
        for (std::uint64_t j = 0; j < graph.qubits; ++j) {
            // One SplitMix64 step lands exactly on the state named; its mix is the draw.
            std::uint64_t state = seed * 0x1000001ull + 0x9E3779B98C606674ull + (relay - 1) +
                                  j * splitmix64_increment - splitmix64_increment;
            const std::uint64_t z = splitmix64_next(state);
            // The remainder runs from 0 to 6143, so strengths lie between -2457 and 3686, about
            // -0.6 to 0.9.
            memory[j] = static_cast<std::int64_t>(z % 6144) - 2457;
        }
        leg = min_sum_with_memory(graph, syndrome, memory, v2c, c2v);
        out.correction = leg.hard;
        out.legs = static_cast<std::uint32_t>(relay + 1);
        out.iterations += leg.iterations;
        out.messages += leg.messages;
        out.converged = leg.converged;
    }
    return out;
}

}  // namespace vop::qec
