// Pulse propagation: the density matrix of the model's levels carried through the schedule
// one sample at a time. Each sample's generator (the drive envelopes in each qubit's rotating
// frame, the detuned diagonal, decay and lowering jumps) is held constant over the sample and
// applied as an order-12 Taylor series per substep, then a diagonal phase brings the state back
// to each qubit's own frame. Single-threaded; the same job gives the same bits.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "pulse/job.hpp"
#include "pulse/model.hpp"

namespace vop::pulse {

// Called before sample s evolves, for each s of `read_at` (ascending, each once), with ρ.
using SampleReading = std::function<void(std::uint64_t s, std::span<const Element> rho)>;

// The final ρ (d × d, row-major), from the ground state.
std::vector<Element> propagate(const TransmonModel& model, const PulseSchedule& schedule,
                               const PulseIntegration& integration, std::span<const std::uint64_t> read_at,
                               const SampleReading& reading);

}  // namespace vop::pulse
