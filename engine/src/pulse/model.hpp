// The transmon model of a pulse run: which physical qubits are simulated (driven or captured),
// their joint space of at most 16 levels, the static energies in each qubit's rotating frame,
// every drive play as a segment with its detuning and carrier, the captures, and relaxation and
// pure dephasing from T1 and T2. What the simulator does not model is refused here, in plain
// messages without a code (the callers add it).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "pulse/reader/schedule.hpp"

namespace vop::pulse {

inline constexpr std::uint64_t kMaxDimension = 16;

struct PulseQubit {
    double frequency_hz = 0;
    double rabi_hz = 0;
    double anharmonicity_hz = 0;
    std::optional<double> t1_ns;
    std::optional<double> t2_ns;
};

struct QubitCoupling {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    double zz_hz = 0;
};

struct PulseDevice {
    std::vector<QubitCoupling> couplings;
    std::uint64_t levels = 2;
    std::map<std::uint32_t, PulseQubit> qubits;
};

struct PlaySegment {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t waveform = 0;
    double phase = 0;
    double carrier_offset = 0;
    double detuning_per_sample = 0;
    double detuning = 0;
    double frequency = 0;
};

struct Capture {
    std::uint64_t instruction = 0;
    std::uint32_t qubit = 0;
    std::uint64_t start = 0;
};

struct LoweringTerm {
    std::uint64_t to = 0;
    std::uint64_t from = 0;
    double amplitude = 0;
};

struct TransmonModel {
    std::uint64_t levels = 2;
    std::vector<std::uint32_t> qubits;
    std::uint64_t dim = 1;
    std::vector<std::uint64_t> digits;  // digits[k·n + j]
    std::vector<double> drive_scales;
    std::vector<std::vector<PlaySegment>> plays;
    std::vector<Capture> captures;
    std::vector<double> energies;
    std::vector<std::vector<LoweringTerm>> lowerings;
    std::vector<double> coherence_decay;  // dim × dim, row-major
    double drift_bound = 0;
    double dissipation_bound = 0;

    std::size_t count() const { return qubits.size(); }
    std::uint64_t digit(std::uint64_t k, std::size_t j) const { return digits[k * qubits.size() + j]; }
};

Result<TransmonModel> build_transmon_model(const PulseSchedule& schedule, const PulseDevice& device);

// The sweep of the drive segments over non-decreasing samples.
struct PlayCursor {
    std::vector<std::size_t> cursors;
    std::vector<std::vector<std::size_t>> active;

    explicit PlayCursor(std::size_t n) : cursors(n, 0), active(n) {}
    void advance(const TransmonModel& model, std::uint64_t s);
};

// A complex matrix element as stored: real part, imaginary part.
struct Element {
    double re = 0;
    double im = 0;
};

// Re ρ_kk summed by outcome: bit i set when requested qubit r_i is above level 0.
std::vector<double> captured_distribution(const TransmonModel& model, std::span<const Element> rho,
                                          std::span<const std::size_t> requested);
std::vector<double> level2_populations(const TransmonModel& model, std::span<const Element> rho);
double trace(std::span<const Element> rho, std::uint64_t dim);

// 2π·1e-9·x as (x·2π)·1e-9: hertz to radians per nanosecond.
inline double angular(double hz) { return (hz * kTwoPi) * 1e-9; }

}  // namespace vop::pulse
