// The answer of a debugger step: where the path stands, the decisions it took and the state
// there (digest, norm or trace, purity, the largest amplitudes or probabilities, Bloch vectors,
// reduced states, entanglement, and under noise the same path without noise). The report
// reads the session and never moves it; the path's length is measured on a copy.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "debug/session.hpp"

namespace vop::debug {

Result<Json> debug_state_report(const DebugSession& session, const ReportOptions& options);

// {"class", "note"} of a method.
Json method_accuracy(DebugMethod method);

// A pure state as doubles with qubit q at bit n-1-q, the exact state's indices reversed.
struct DoubleState {
    std::vector<double> re;
    std::vector<double> im;
};
DoubleState state_as_doubles(const DebugState& state);

// The entries above 1e-12, likeliest first (ties by index), cut to `top`, and their count.
struct TopList {
    Json entries;
    std::uint64_t count = 0;
};
TopList top_probabilities(std::span<const double> p, std::uint32_t n, std::uint64_t top);

// n characters, character k "1" when bit k of the index is set.
std::string bit_string(std::uint64_t index, std::uint32_t n);

}  // namespace vop::debug
