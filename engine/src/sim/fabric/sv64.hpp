// The state vector as the compute fabric runs it: operations turned into launches (on at most 6 bit
// positions of the amplitude index, never qubits), and a state split by its top bits into
// partitions, each held by a runner (this host's processor or a member), with exchanges that move
// a partition bit into the local bits before a launch that needs it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "sim/statevector/state.hpp"

namespace vop {

struct FabricMember;

// The widest launch: 6 bit positions.
inline constexpr std::uint32_t launch_max_bits = 6;

// A diagonal operation: entry d is the matrix entry (d, d), the first listed bit the most
// significant bit of d; bits are in the operation's qubit order.
struct DiagonalLaunch {
    std::vector<std::uint32_t> bits;
    std::vector<SvComplex> entries;
    friend bool operator==(const DiagonalLaunch&, const DiagonalLaunch&) = default;
};

// A one-qubit operation on the single bit of `mask`: m00, m01, m10, m11.
struct OneLaunch {
    std::uint64_t mask = 0;
    SvComplex matrix[4];
    friend bool operator==(const OneLaunch&, const OneLaunch&) = default;
};

// A dense operation: bits ascending; offsets[x] places bit k-1-j of x at the operation's j-th bit;
// the matrix row-major as the operation gave it.
struct DenseLaunch {
    std::vector<std::uint32_t> bits;
    std::vector<std::uint64_t> offsets;
    std::vector<SvComplex> matrix;
    friend bool operator==(const DenseLaunch&, const DenseLaunch&) = default;
};

using Launch = std::variant<DiagonalLaunch, OneLaunch, DenseLaunch>;

// Launches, or the operation refused (its position in the list as given, or in the fused list for
// an operation fusion made wider than 6 qubits).
struct LaunchList {
    std::vector<Launch> launches;
    std::optional<BadGate> bad_gate;
};

LaunchList build_launches(std::uint32_t n, std::span<const SvOp> ops, std::uint32_t fusion);

// "BadGate(" index ")", how the fabric reports a refused operation.
std::string bad_gate_text(const BadGate& bad);

// The bit positions a launch acts on.
std::vector<std::uint32_t> launch_bits(const Launch& launch);

// Applies the launches in order to one block (all positions below log2 of its length), each
// product and sum rounded on its own in a fixed order. Never fails.
void cpu_apply_launches(std::span<double> re, std::span<double> im, std::span<const Launch> launches);

struct PartitionedRun {
    StateVector state;  // in natural order
    std::uint32_t partition_bits = 0;
    std::uint32_t local_bits = 0;
    std::uint64_t segments = 0;
    std::uint64_t exchanges = 0;
};

// Runs the launches on |0...0> of n qubits split into members.size() partitions, partition i held
// by members[i] (null: this host's processor). Partitions naming the same member share one runner;
// each runner with work runs a segment on a thread of its own.
Result<PartitionedRun> run_partitioned(std::uint32_t n, std::span<const Launch> launches,
                                       std::span<const FabricMember* const> members);

}  // namespace vop
