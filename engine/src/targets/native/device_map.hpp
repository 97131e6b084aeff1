// The toolchain's view of a device: numbered places, the pairs a two-qubit gate may join, the
// computational resonators with the qubits that may move their state into them, and the reach
// lists routing follows (a place's direct couplings to qubits and every qubit it meets through a
// resonator).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "targets/native/types.hpp"

namespace vop::targets {

struct ResonatorEntry {
    std::uint16_t id = 0;
    std::vector<std::uint16_t> movers;  // ascending, once each
    friend bool operator==(const ResonatorEntry&, const ResonatorEntry&) = default;
};

struct DeviceMap {
    std::vector<std::vector<std::uint16_t>> adjacency;  // per place, ascending, resonators included
    std::vector<ResonatorEntry> resonators;             // ascending by id
    std::vector<std::vector<std::uint16_t>> reach;      // per place, ascending; empty for a resonator

    std::size_t places() const { return adjacency.size(); }
    bool is_resonator(std::uint16_t place) const;
    const ResonatorEntry* resonator(std::uint16_t id) const;
    bool coupled(std::uint16_t a, std::uint16_t b) const;  // b in a's adjacency
};

using PlacePair = std::pair<std::uint16_t, std::uint16_t>;

// Refused as Coupling: "pair (a, b) on n qubits".
NativeResult<DeviceMap> coupling_map(std::uint16_t n, const std::vector<PlacePair>& pairs);

// Refused as Coupling: the coupling map's refusal, "resonator r on n places", "pair (a, b) joins
// two resonators", "move (q, r): r is not a resonator", "move (q, r): q is not a qubit of the map".
NativeResult<DeviceMap> resonator_map(std::uint16_t n, const std::vector<PlacePair>& pairs,
                                      std::vector<std::uint16_t> resonators, const std::vector<PlacePair>& moves);

}  // namespace vop::targets
