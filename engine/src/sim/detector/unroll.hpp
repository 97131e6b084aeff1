// From the tree of instructions to the flat circuit: each instruction compiled into frame
// operations and records (parse_frame_line), blocks walked as often as their count says
// within the nesting and work limits (frame_unroll), and the correlated errors' carrier given
// its index (build_detector_circuit).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sim/detector/circuit_text.hpp"

namespace vop::detector {

inline constexpr std::uint64_t max_unrolled_work = 50000000;
inline constexpr std::uint32_t max_block_depth = 32;

// `unbuilt` counts the operations of passes the limit check skipped by arithmetic: every pass of
// a block adds what its first did, so a block that would cross the limit is refused without
// building the passes before the one that crosses. `bytes` is what the circuit built so far
// holds, held to `job_bytes` the same way: a block whose passes would pass it is refused after
// its first. `ops_reserve` is at most what the whole text unrolls to (within the job's bytes and
// the work limit): a block's later passes grow the list to it at once, so a line after them (the
// throwaway pass of an empty block, say) does not copy them all to grow it again.
struct UnrollState {
    std::uint64_t depth = 0;
    std::uint64_t passes = 0;
    std::uint64_t unbuilt = 0;
    bool in_skip = false;
    std::uint64_t bytes = 0;
    std::uint64_t job_bytes = ~std::uint64_t{0};
    std::uint64_t ops_reserve = 0;
};

// The instructions the builder knows, by name (several names to one where they build alike);
// `unknown` for any other.
enum class LineKind : std::uint8_t {
    unknown,
    qubit_coords,
    tick,
    shift_coords,
    pauli_gate,
    h,
    s,
    sqrt_x,
    c_xyz,
    c_zyx,
    cx,
    cz,
    swap,
    measure,
    reset,
    pauli_error,
    depolarize1,
    depolarize2,
    pauli_channel_1,
    correlated_error,
    detector,
    observable_include,
};
LineKind line_kind(std::string_view name);

// At most the operations a line of this kind with `targets` targets adds.
std::uint64_t line_ops_bound(LineKind kind, std::uint64_t targets);

std::optional<CircuitError> parse_frame_line(const CircuitInstruction& line, DetectorCircuit& circuit,
                                             std::vector<double>& shift);
std::optional<CircuitError> parse_frame_line(const CircuitInstruction& line, LineKind kind, DetectorCircuit& circuit,
                                             std::vector<double>& shift);

std::optional<CircuitError> frame_unroll(std::span<const CircuitInstruction> lines, DetectorCircuit& circuit,
                                         std::vector<double>& shift, UnrollState& state);

std::optional<std::uint64_t> find_in_blocks(std::span<const std::string_view> names, const CircuitInstruction& line);

CircuitError correlated_error_past_last(std::span<const CircuitInstruction> lines);

// Refused past `job_bytes`, counted as circuit_bytes counts.
CircuitResult<DetectorCircuit> build_detector_circuit(std::span<const CircuitInstruction> instructions,
                                                      std::uint64_t job_bytes = ~std::uint64_t{0});

// What a built circuit holds: its operations with their tag numbers, its detectors with their
// records and coordinates, its observable records.
std::uint64_t circuit_bytes(const DetectorCircuit& circuit);

// Independent X, Y and Z flip probabilities giving the channel of exclusive outcomes px, py, pz,
// or nothing when there are none.
struct IndependentFlips {
    double qx = 0.0;
    double qy = 0.0;
    double qz = 0.0;
};
std::optional<IndependentFlips> pauli_channel_independent(double px, double py, double pz);

}  // namespace vop::detector
