// A device target: what one quantum device offers (its places with their coherence times,
// frequencies and readout errors, its calibrated gates and its coupled pairs). Every record the
// system holds is made by `make_target`, which puts the coupling and the gates in their one
// canonical order and refuses a record that breaks an invariant, so two descriptions that differ
// only in order, orientation or repeated pairs give equal records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace vop::targets {

inline constexpr std::size_t kMaxTargetQubits = 2048;
inline constexpr std::size_t kMaxTargetGates = 262144;
inline constexpr std::size_t kMaxTargetName = 200;
inline constexpr std::size_t kMaxTargetText = 400;
inline constexpr std::size_t kMaxGateName = 40;

struct TargetSource {
    std::string format;
    std::optional<std::string> note;
    bool operator==(const TargetSource&) const = default;
};

struct TargetCalibration {
    std::optional<std::string> id;
    std::optional<std::string> timestamp;
    bool operator==(const TargetCalibration&) const = default;
};

// p01: prepared in 0, read as 1; p10: prepared in 1, read as 0.
struct TargetReadout {
    double p01 = 0;
    double p10 = 0;
    bool operator==(const TargetReadout&) const = default;
};

struct TargetQubit {
    std::optional<std::string> label;
    bool resonator = false;  // a computational resonator: coupled to qubits only, no one-qubit gate
    std::optional<double> t1_us;
    std::optional<double> t2_us;
    std::optional<double> frequency_ghz;
    std::optional<TargetReadout> readout;
    std::optional<double> measure_ns;
    bool operator==(const TargetQubit&) const = default;
};

// One gate calibrated on given qubits, in the gate's own order ([0, 1] and [1, 0] differ).
struct TargetGate {
    std::string name;
    std::vector<std::uint16_t> qubits;
    std::optional<double> error;
    std::optional<double> duration_ns;
    bool operator==(const TargetGate&) const = default;
};

// A coupled pair; in a record the lower index first.
using TargetPair = std::pair<std::uint16_t, std::uint16_t>;

struct Target {
    std::string name;
    TargetSource source;
    TargetCalibration calibration;
    std::vector<TargetQubit> qubits;  // qubit i is entry i
    std::vector<TargetGate> gates;    // ascending by (name, qubits), each once
    std::vector<TargetPair> coupling; // ascending, each once
    bool operator==(const Target&) const = default;
};

// The pairs turned lower index first, sorted and kept once, the gates sorted (a gate listed
// twice stays twice and is refused); then check_target.
Result<Target> make_target(std::string name, TargetSource source, TargetCalibration calibration,
                           std::vector<TargetQubit> qubits, std::vector<TargetGate> gates,
                           std::vector<TargetPair> pairs);

// Every invariant of a record, in a fixed order; the first breach's message. Reorders nothing.
Status check_target(const Target& target);

// The value when it is finite, not negative and (for a probability) at most 1; else
// "{context} is {value}; it is a number 0 or more" (or "from 0 to 1").
Result<double> check_target_number(std::string_view context, double value, bool probability);

// A coherence time (t1_us, t2_us) when it is finite and above 0; else
// "{context} is {value}; it is a positive time". At 0 a qubit would never relax, and the
// simulators take a time only when it is positive.
Result<double> check_target_time(std::string_view context, double value);

// T2 at most 2·T1 when both are set, as no qubit dephases slower than its relaxation allows;
// else "{qubit}: t2_us ({t2}) is at most 2·t1_us ({2·t1})".
Status check_coherence_pair(std::string_view qubit, const std::optional<double>& t1_us,
                            const std::optional<double>& t2_us);

// Whether the sorted coupling holds (lower, higher).
bool coupling_contains(const std::vector<TargetPair>& coupling, std::uint16_t lower, std::uint16_t higher);

// A qubit list as messages show it: "[0, 1]", "[3]", "[]".
std::string qubit_list_text(const std::vector<std::uint16_t>& qubits);

// Whether a gate entry comes before another: by name byte for byte, then by qubit list.
bool gate_before(const TargetGate& a, const TargetGate& b);

// Equal, and every number with the same bits: 0 and -0 are equal but written apart, so a copy
// kept for one stands for the other only when this holds.
bool same_target_bits(const Target& a, const Target& b);

}  // namespace vop::targets
