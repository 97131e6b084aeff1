// Placement of a program on a device target: which physical qubit holds each logical qubit,
// the program routed and compiled exactly to the target's native gates, and the compiled
// circuit proved equal to the program on the bit-exact state vector. A target that states no
// errors takes the compiler's own layout (the fewest swaps); one that does compares candidate
// layouts grown from its best places along its most reliable couplings and takes the one most
// likely to succeed when it beats the compiler's own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/compact_circuit.hpp"
#include "core/result.hpp"
#include "targets/costing.hpp"
#include "targets/native/device_map.hpp"
#include "targets/native/types.hpp"
#include "targets/target.hpp"

namespace vop::targets {

struct Placement {
    NativeCircuit circuit;  // the chosen one
    GateCosting gate_set;
    std::vector<std::uint16_t> fewest_swaps_layout;
    std::uint64_t fewest_swaps_swaps = 0;
    double fewest_swaps_log_success = 0.0;
    std::string chosen;  // why
    double log_success = 0.0;
    std::uint64_t layouts_compared = 0;  // the compiler's own included
};

// The toolchain's map of a target: a resonator map when a place is a computational resonator
// (its moves from the target's move gates, its pairs those of plain qubits or carrying a gate
// other than move), else the coupling map.
NativeResult<DeviceMap> target_device_map(const Target& target);

// Whether any gate states an error above 0, any place a T1 or T2, or any readout an error
// above 0.
bool target_states_errors(const Target& target);

// Whether the chosen circuit is checked before the placement is answered, or left to
// `check_placement`, for a caller that runs the check beside other work.
enum class PlacementCheck : std::uint8_t { now, later };

// `measured`: the logical qubits the program measures, ascending, once each.
Result<Placement> place_on_target(const CompactCircuit& circuit, std::span<const std::uint32_t> measured,
                                  const Target& target, PlacementCheck check = PlacementCheck::now);

// The chosen circuit against the circuit on the bit-exact state vector, failing with the
// message `place_on_target` fails with when it checks.
Status check_placement(const Placement& placement, const CompactCircuit& circuit, const Target& target);

// {"basis", "exact", "layout", "final_layout", "swaps", "native_gates", "two_qubit_gates",
// "expected_success", "fewest_swaps", "layouts_compared", "chosen", "expected_success_is",
// "checked", "notes"} and "moves" when a target gate carries move.
nlohmann::ordered_json write_placement(const Placement& placement);

// The logical qubit order by how much they interact: the busiest first, then breadth-first
// along the heaviest interactions.
std::vector<std::uint32_t> interaction_order(const CompactCircuit& circuit);

}  // namespace vop::targets
