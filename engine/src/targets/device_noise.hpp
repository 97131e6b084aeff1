// The noise of a device by its calibration snapshot, for a placed circuit: the circuit as
// state-vector operations on the physical qubits it touches (positions, in ascending order of
// the qubits), the channels to apply between them (each gate's reported error as depolarising
// noise beside the amplitude damping and dephasing its T1, T2 and duration give, idling relaxed
// the same way), each position's readout errors, notes for what the target does not report, and
// the description a result shows. Building it never fails.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/amplitudes.hpp"
#include "targets/costing.hpp"
#include "targets/native/types.hpp"
#include "targets/target.hpp"

namespace vop::targets {

inline constexpr const char* kDeviceModelStatement =
    "a model of the device from its calibration snapshot: each gate's reported error as depolarising noise beside "
    "the amplitude damping and dephasing its T1, T2 and duration give, idling relaxed the same way, and each qubit's "
    "readout by its assignment errors; Markovian and gate-local, so crosstalk, leakage, coherent over-rotation and "
    "drift are not modelled";

// On positions. One-qubit: one of X, Y, Z with p/3 each; two-qubit: one of the 15 non-identity
// Pauli pairs with p/15 each; dephasing: Z with p; amplitude damping: decay γ (in p).
struct DeviceChannel {
    enum class Kind : std::uint8_t { OneQubitDepolarizing = 0, TwoQubitDepolarizing = 1, Dephasing = 2, AmplitudeDamping = 3 };
    Kind kind = Kind::OneQubitDepolarizing;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    double p = 0.0;
    friend bool operator==(const DeviceChannel&, const DeviceChannel&) = default;
};

struct DeviceNoiseModel {
    std::vector<std::uint16_t> simulated_qubits;
    std::vector<SvOp> ops;                               // each native gate, then each residual rotation
    std::vector<std::vector<DeviceChannel>> channels;    // list k before op k, the last after the last op
    std::vector<std::pair<double, double>> readout;      // per position (p01, p10)
    std::vector<std::uint32_t> program_qubits;           // per logical qubit, the position it ends on
    std::vector<std::string> notes;
    nlohmann::ordered_json description;
    double duration_ns = 0.0;
    std::uint64_t channel_count = 0;
};

// The operation of a native gate on positions (one for the one-qubit kinds, two for the others).
SvOp native_gate_op(const NativeGate& gate, std::uint32_t a, std::uint32_t b);

// `costs`: the entries of the gate set placement used.
DeviceNoiseModel target_noise_model(const Target& target, const std::vector<GateCost>& costs,
                                    const NativeCircuit& circuit);

}  // namespace vop::targets
