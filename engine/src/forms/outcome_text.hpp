// The text of a sampled outcome under which counts are reported, and the number of noisy
// trajectories a job runs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qasm/elab/program.hpp"

namespace vop::qasm {

// The bits the final measurements write, ascending, each with the qubit of its last pair: a
// later measurement into a bit replaces the one before, as OpenQASM's assignment does. Pairs
// whose bit is not below the bit count are left out.
std::vector<MeasurementPair> bit_readings(const Program& program);

// One character per program bit, bit 0 last; a bit holds the value of the qubit its last
// measurement reads, and a bit no measurement names reads 0. Qubits outside the outcome read 0.
// Four layouts of the outcome:

// qubit q is bit n-1-q (the state vector's index order).
std::string outcome_text_big_endian(const Program& program, std::uint64_t outcome, std::uint32_t n);
// qubit q is bit q (64-bit shot words).
std::string outcome_text_little_endian(const Program& program, std::uint64_t outcome);
// qubit q sits on target qubit layout[q], which is bit n-1-layout[q]; qubits without a layout
// entry read 0.
std::string outcome_text_on_layout(const Program& program, std::uint64_t outcome, std::uint32_t n,
                                   std::span<const std::uint32_t> layout);
// one value a qubit, qubit q at position q, 1 for a qubit that reads 1.
std::string outcome_text_of_qubits(const Program& program, std::span<const std::uint8_t> qubits);

// Most trajectories one job runs.
inline constexpr std::uint64_t max_trajectories = 1000000;

// The job's "trajectories" option when written as an unsigned integer (no sign, fraction or
// exponent), else its shots when above 0, else 1000; then 0 gives 1, and at most 1,000,000.
// `options` is the job's options value; one that is not an object holds no option.
std::uint64_t trajectory_count(std::uint64_t shots, const nlohmann::ordered_json& options);

}  // namespace vop::qasm
