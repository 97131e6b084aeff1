// Native compilation: a compact circuit's gates, decomposed and lowered, routed on a device map
// (a swap of 21 ops wherever a cz meets places the map does not join, the cz's first qubit
// walking along a parent table towards the second), moved through computational resonators
// where a cz joins a mover and a partner of its resonator, and turned into one native basis.
// `compile_native` tries every start place and keeps the fewest swaps; `compile_for_layouts`
// routes given layouts along the most reliable paths and keeps the highest expected success.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "core/compact_circuit.hpp"
#include "targets/costing.hpp"
#include "targets/native/device_map.hpp"
#include "targets/native/types.hpp"
#include "targets/target.hpp"

namespace vop::targets {

// Entry [r][x]: the place one step from x towards r; [r][r] = r; kNoParent where x cannot reach r.
using ParentTable = std::vector<std::vector<std::uint16_t>>;
inline constexpr std::uint16_t kNoParent = 0xFFFF;

struct RoutedOps {
    std::vector<NativeOp> ops;
    std::vector<std::uint16_t> final_layout;
    std::uint64_t swaps = 0;
};

// `layout`: the place of each logical qubit.
NativeResult<RoutedOps> route_with_layout(std::span<const NativeOp> ops, const std::vector<std::uint16_t>& layout,
                                          const ParentTable& parents,
                                          const std::vector<std::vector<std::uint16_t>>& reach);

struct FinishedGates {
    std::vector<NativeGate> gates;
    std::vector<ResidualRotation> residual;
};

// Moves through resonators, the basis, then the cancelling pairs left out.
NativeResult<FinishedGates> finish_native(std::span<const NativeOp> routed, NativeBasis basis, const DeviceMap& map);

// Breadth-first parents over the reach lists, neighbours in ascending order.
ParentTable breadth_first_paths(const std::vector<std::vector<std::uint16_t>>& reach);

// Dijkstra over the reach lists, each step weighing -3 ln(1 - coupling error) + 1e-6.
ParentTable reliable_paths(const std::vector<std::vector<std::uint16_t>>& reach, const GateCosting& costing,
                           const Target& target, const DeviceMap& map);
// The same from each step's ln(1 - coupling error), in reach order (`coupling_log_successes`).
ParentTable reliable_paths(const std::vector<std::vector<std::uint16_t>>& reach,
                           const std::vector<std::vector<double>>& log_successes);

NativeResult<NativeCircuit> compile_native(const CompactCircuit& circuit, NativeBasis basis, const DeviceMap& map);

// What the compiler's own layout reads of a map alone: the breadth-first parents and each start's
// breadth-first order, kept by a caller that compiles for one map again and again.
struct MapRoutes {
    ParentTable parents;
    std::vector<std::vector<std::uint16_t>> orders;
};
MapRoutes map_routes(const DeviceMap& map);
NativeResult<NativeCircuit> compile_native(const CompactCircuit& circuit, NativeBasis basis, const DeviceMap& map,
                                           const MapRoutes& routes);

class GateSuccessTable;

// What a candidate is scored by: native_log_success of the target, its costs and the measured
// logical qubits, through `table` when given (one of that target, those costs and the map). A
// candidate scoring below `at_least` may be passed over unfinished.
struct ScoringContext {
    const Target* target = nullptr;
    const std::vector<GateCost>* costs = nullptr;
    std::span<const std::uint32_t> measured;
    double at_least = -std::numeric_limits<double>::infinity();
    const GateSuccessTable* table = nullptr;
};

struct BestLayout {
    NativeCircuit circuit;
    std::size_t index = 0;  // in the candidate list
    double score = 0.0;
};

// Nothing when no candidate is usable (wrong length, a place off the map or a resonator, a
// place twice, or one the first place cannot reach in `parents`). The first candidate of the
// highest score when that score is at least `scoring.at_least`; otherwise one below it, or
// nothing.
NativeResult<std::optional<BestLayout>> compile_for_layouts(const CompactCircuit& circuit, NativeBasis basis,
                                                            const DeviceMap& map,
                                                            const std::vector<std::vector<std::uint16_t>>& candidates,
                                                            const ParentTable& parents, const ScoringContext& scoring);

// The ops the circuit lowers to, and the map's refusal of the basis, for callers that route
// the same ops more than once.
NativeResult<std::vector<NativeOp>> lowered_for(const CompactCircuit& circuit, NativeBasis basis, const DeviceMap& map);

}  // namespace vop::targets
