// Gate costing on a target: which of the compiler's native sets a program for the target is
// compiled to, which of the target's own gates stands for each compiler gate when the program's
// error and time are costed, and the notes that say where that is an approximation of the device.
// A pure function of the target.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "targets/native_basis.hpp"
#include "targets/target.hpp"

namespace vop::targets {

// One compiler gate and the target gate that stands for it; none means free (no error, no time).
struct GateCost {
    std::string gate;
    std::optional<std::string> costed_as;
    bool operator==(const GateCost&) const = default;
};

struct GateCosting {
    std::vector<GateCost> costs;  // the set's gates in order, then move on a target with a resonator
    std::vector<std::string> notes;
    bool exact = false;  // the target's gates hold the set itself
    NativeBasis basis = NativeBasis::rzsxxcz;
};

// The target's distinct gate names, in byte order.
std::vector<std::string> target_gate_names(const Target& target);

// The costing, or the one message of a target the compiler cannot cost.
Result<GateCosting> target_gate_set(const Target& target);

// A compiler gate's calibrated values on given qubits: error and duration as the standing target
// gate states them there, and its name. A free gate, or one not costed, answers error 0,
// duration 0 and no name; a gate not calibrated on those qubits answers its name alone. For two
// qubits (a, b) and (b, a) are tried, (b, a) taken only when its error is strictly lower (a
// missing error counting as infinite). Never fails.
struct GateLookup {
    std::optional<double> error;
    std::optional<double> duration_ns;
    std::optional<std::string> gate;
};
GateLookup target_gate_lookup(const std::vector<GateCost>& costs, const Target& target, std::string_view gate,
                              std::span<const std::uint16_t> qubits);

}  // namespace vop::targets
