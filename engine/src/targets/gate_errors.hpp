// What a native gate and a compiled circuit cost on a target, by its calibration snapshot: a
// gate's error (the reported one, else the relaxation its qubits' T1 and T2 give over its
// reported duration), the error of letting two places interact once (directly or through a
// computational resonator), and the natural logarithm of a circuit's expected success, by which
// placement and compilation compare candidates. Durations in ns, T1 and T2 in µs.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <span>
#include <string_view>
#include <vector>

#include "targets/costing.hpp"
#include "targets/native/device_map.hpp"
#include "targets/native/types.hpp"
#include "targets/target.hpp"

namespace vop::targets {

// Over t ns: the amplitude damping γ, the dephasing probability p, and whether T2 was taken as
// 2·T1 because it stated more.
struct Relaxation {
    double gamma = 0.0;
    double p = 0.0;
    bool clipped = false;
};
Relaxation relaxation_over(const TargetQubit& qubit, double t_ns);

// The average gate error relaxation alone gives over t ns on one or two places.
double relaxation_error(const Target& target, std::span<const std::uint16_t> places, double t_ns);

// The error to count for a native gate on its places; never fails.
double gate_error(const std::vector<GateCost>& costs, const Target& target, std::string_view gate,
                  std::span<const std::uint16_t> places);

// The two-qubit gate of the basis: cz, cz, zz, xx.
std::string_view basis_pair_gate(NativeBasis basis);

// The error of a and b interacting once: the basis's pair gate when coupled, else the cheapest
// route through a resonator (move in, cz, move out), else 0.
double coupling_error(const GateCosting& costing, const Target& target, const DeviceMap& map, std::uint16_t a,
                      std::uint16_t b);

// Per place u of the map, ln(1 - coupling_error) of u with each place of its reach list, in that
// order: what routing and layout search weigh a step by, looked up once.
std::vector<std::vector<double>> coupling_log_successes(const GateCosting& costing, const Target& target,
                                                        const DeviceMap& map);

// ln(1 - x): 0 for x at most 0, -infinity from 1 on.
double log_one_minus(double x);

// The log of the product of each gate's success and each measured logical qubit's readout
// success (one less the mean of its assignment errors) on the place it ends on.
double native_log_success(const Target& target, const std::vector<GateCost>& costs, const NativeCircuit& circuit,
                          std::span<const std::uint32_t> measured);

// ln(1 - gate_error) of every costed native gate kind on every place and every pair the map
// joins (its couplings and its moves), looked up once, for scoring many candidate circuits on
// one target without searching the calibration again; a gate anywhere else is looked up as it
// comes. Each value is the one the direct lookup gives, so scores agree bit for bit. Holds
// references to the target and the costs, which must outlive it.
class GateSuccessTable {
public:
    GateSuccessTable(const Target& target, const std::vector<GateCost>& costs, const DeviceMap& map);

    double log_success(const NativeGate& gate) const;
    // The same for a gate of `kind` on places a (and b, for a pair), without its angles: every
    // routed candidate's bound asks it of each gate (inline, from a square table where the map is
    // small).
    double log_success(NativeGateKind kind, std::uint16_t a, std::uint16_t b) const {
        const auto k = static_cast<std::size_t>(kind);
        if (k < kKinds && free_[k]) return 0.0;
        if (k < kKinds && !native_gate_is_pair(kind)) {
            if (a < one_[k].size()) return one_[k][a];
        } else if (k < kKinds && a < places_ && b < places_ && !square_[k].empty()) {
            const std::size_t at = std::size_t{a} * places_ + b;
            if (square_known_[k][at]) return square_[k][at];
        }
        return log_success(NativeGate{kind, a, native_gate_is_pair(kind) ? b : std::uint16_t{0}, {}, {}});
    }

    // `native_log_success` of the target and costs, through the table.
    double circuit_log_success(const NativeCircuit& circuit, std::span<const std::uint32_t> measured) const;

    // `sum` with the readout success of each measured logical qubit on the place it ends on
    // added, in the order `circuit_log_success` adds them.
    double readout_log_success(const std::vector<std::uint16_t>& final_layout, std::span<const std::uint32_t> measured,
                               double sum) const;

private:
    static constexpr std::size_t kKinds = 10;
    const Target* target_;
    const std::vector<GateCost>* costs_;
    std::array<bool, kKinds> free_{};                         // not costed: ln 1 = 0 everywhere
    std::array<std::vector<double>, kKinds> one_;             // per place
    std::array<std::vector<std::vector<std::pair<std::uint16_t, double>>>, kKinds> pair_;  // per first place, by second
    // pair_ again as places × places, for maps of at most kSquarePlaces places.
    static constexpr std::size_t kSquarePlaces = 256;
    std::size_t places_ = 0;
    std::array<std::vector<double>, kKinds> square_;
    std::array<std::vector<std::uint8_t>, kKinds> square_known_;
    // Each place's readout term, where its qubit states a readout.
    std::vector<double> readout_;
    std::vector<std::uint8_t> readout_known_;
};

}  // namespace vop::targets
