// The text of a sampled outcome under which counts are reported, and the number of noisy
// trajectories a job runs.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "qasm/elab/program.hpp"

namespace vop::qasm {

// One character per program bit, bit 0 last; a bit reads "1" when any qubit measured into it
// reads 1 in the outcome word. Qubits outside the word read 0. Three layouts of the word:

// qubit q is bit n-1-q (the state vector's index order).
std::string outcome_text_big_endian(const Program& program, std::uint64_t outcome, std::uint32_t n);
// qubit q is bit q (64-bit shot words).
std::string outcome_text_little_endian(const Program& program, std::uint64_t outcome);
// qubit q sits on target qubit layout[q], which is bit n-1-layout[q]; qubits without a layout
// entry are skipped.
std::string outcome_text_on_layout(const Program& program, std::uint64_t outcome, std::uint32_t n,
                                   std::span<const std::uint32_t> layout);

// Most trajectories one job runs.
inline constexpr std::uint64_t max_trajectories = 1000000;

// The job's "trajectories" option when written as an unsigned integer (no sign, fraction or
// exponent), else its shots when above 0, else 1000; then 0 gives 1, and at most 1,000,000.
// `options` is the job's options value; one that is not an object holds no option.
std::uint64_t trajectory_count(std::uint64_t shots, const nlohmann::ordered_json& options);

}  // namespace vop::qasm
