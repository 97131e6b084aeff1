// Every use of a device target by a job goes through one preparation and one writer: the job
// checked, its target resolved, its program placed on the target (compiled, routed and proved
// equal to the circuit) and the device's noise built for the placed circuit; and the "target"
// member a result carries (identity, calibration and source, placement and noise). The run on
// a target, the `target_place` command and the planner call them. The circuit last placed keeps
// its placement and noise (keyed on the target's every bit, the circuit and the measured
// qubits), and once proved against its circuit is not checked again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/compact_circuit.hpp"
#include "core/result.hpp"
#include "catalog/run_method.hpp"
#include "targets/device_noise.hpp"
#include "targets/placement.hpp"
#include "targets/target.hpp"

namespace vop::targets {

// The target, placement and noise are read-only and shared: a run again of a program on one
// target shares them with the last.
struct TargetJob {
    run::CircuitJob checked_job;
    std::shared_ptr<const Target> target;
    std::shared_ptr<const Placement> placement;
    std::shared_ptr<const DeviceNoiseModel> noise;
};

// The request as the job checker reads it, with a "target"; nothing is run.
Result<TargetJob> prepare_target_run(const nlohmann::ordered_json& request);

// The same preparation with the placed circuit's check left for later, beside the circuit it is
// checked against; `check_target_job` fails as `prepare_target_run` would have.
struct PlacedCircuit;
struct UncheckedTargetJob {
    TargetJob job;
    CompactCircuit circuit;
    // The kept placement the job's came from: once it passes its check it need not be checked again.
    std::shared_ptr<const PlacedCircuit> placed;
};
Result<UncheckedTargetJob> prepare_unchecked_target_run(const nlohmann::ordered_json& request);
Status check_target_job(const UncheckedTargetJob& prepared);

// {"name", "hash", "hash_is", "calibration", "source", "placement", "noise"}.
nlohmann::ordered_json write_target_member(const TargetJob& job);

// The logical qubits a program measures, ascending, each once.
std::vector<std::uint32_t> measured_qubits(const qasm::Program& program);

}  // namespace vop::targets
