// The result document of a finished provider job: where its counts come from, the counts by
// classical bit string, and beside them the program's exact distribution over the same bits
// (bit-exact state vector, up to 22 qubits) with the distances between the two. Reads no file
// and no clock: the same inputs give the same document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "job/provider_execution.hpp"
#include "planner/provider_request.hpp"

namespace vop::qpu {

using Json = nlohmann::ordered_json;

// The outcomes that occurred, by index over the classical bits (bit b of the index is classical
// bit b), ascending and distinct, each with its count: as large as the answer, never 2^bits.
using SparseCounts = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// The entries of a dense table (index = outcome) that are not zero.
SparseCounts sparse_counts(const std::vector<std::uint64_t>& dense);

struct ProviderOutcome {
    SparseCounts counts;
    std::optional<std::string> calibration;
    Json provider;
    Json compiled;
    Json job;
    Json cost;
    Json energy;
};

struct ProviderStatements {
    Json execution;
    bool approximate = false;
    CountsSource counts_source = CountsSource::VendorCounts;
};

// The most qubits whose exact distribution is set beside a result.
inline constexpr std::uint32_t kIdealMaxQubits = 22;
// The most members the "counts" object holds.
inline constexpr std::size_t kResultMaxCounts = 65536;

// The program's classical bit count: its declared bits, widened to every bit a measurement writes.
std::uint32_t classical_bit_count(const qasm::Program& program);

// The most classical bits a provider job's result is sealed over: an outcome is one 64-bit index.
inline constexpr std::uint32_t kProviderMaxClassicalBits = 64;

// The message refusing a program past that bound, or none.
std::optional<std::string> classical_bits_past_bound(const qasm::Program& program);

// Counts indexed by qubit (bit q of the index = qubit q, as the native program sent measures
// every qubit into its own bit) made counts indexed by the program's classical bits, by its
// measurements, keeping only the outcomes that occurred. A list that is not 2^n long is refused.
Result<SparseCounts> counts_over_program_bits(const std::vector<std::uint64_t>& by_qubit, const qasm::Program& program);

Result<Json> write_job_result(const planner::ProviderRequest& request, ProviderOutcome outcome,
                              const ProviderStatements& statements);

}  // namespace vop::qpu
