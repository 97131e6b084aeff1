// One estimate request turned into an estimate: the request read and the program counted, the
// physical model swept over the code schemes and the slowdowns 1, 2, 4, ... up to the request's
// limit, the estimate with the least qubits x runtime at slowdown 1 chosen, the frontier of
// slower and smaller machines kept, and the document body assembled with the provenance of the
// code model and the notes. A plain function of the request: the same request gives the same
// run on every machine.
#pragma once

#include <cstddef>
#include <vector>

#include "estimate/document.hpp"
#include "estimate/request/read.hpp"

namespace vop::estimate {

struct EstimateRun {
    CountOutcome counts;
    EstimateOptions options;
    std::vector<CodeScheme> schemes;
    std::vector<EstimateRecord> frontier;
    std::size_t chosen = 0;  // the chosen estimate's index in the frontier
    Json body;               // the estimate document before any sealing
};

// The fitted model's settings of every run.
inline constexpr std::uint64_t model_max_rounds = 3;
inline constexpr std::uint32_t model_max_distance = 51;

Result<EstimateRun> run_estimate(const Json& request);

// The frontier of the records (sorted, each kept entry slower and smaller than the one before),
// with the chosen record in place of an equal entry or inserted by its runtime; the chosen index.
std::size_t build_frontier(std::vector<EstimateRecord> records, const EstimateRecord& chosen,
                           std::vector<EstimateRecord>& frontier);

}  // namespace vop::estimate
