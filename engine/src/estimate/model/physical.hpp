// The planar physical model: every logical qubit a tile of a planar code, the computation in
// logical steps of one code cycle each, T states from 15-to-1 factories. One estimate takes a
// layout, a qubit, a code and the settings and gives the code distance, the factory and its
// copies, the physical qubits and the runtime, or the reason the model refuses. Every double is
// computed in one fixed order, so an estimate has the same bits on every machine.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "estimate/count/outcome.hpp"
#include "estimate/model/factory.hpp"
#include "estimate/model/schemes.hpp"

namespace vop::estimate {

struct ModelSettings {
    std::uint64_t max_rounds = 3;
    std::uint32_t max_distance = 51;
    double budget = 0.001;
    std::uint64_t slowdown = 1;
};

struct PhysicalEstimate {
    std::string qubit;  // the qubit's label
    std::string code;   // the scheme's name
    std::optional<TFactory> factory;
    LogicalLayout isa;
    std::array<double, 3> budget{};  // logical, distillation, synthesis
    std::uint64_t tile_qubits = 0;
    double step_ns = 0;
    std::uint64_t steps = 0;
    double runtime_ns = 0;
    double logical_error = 0;
    double t_target = 0;
    std::uint64_t factories = 0;
    std::uint64_t algorithm_qubits = 0;
    std::uint64_t factory_qubits = 0;
    std::uint64_t physical_qubits = 0;
    std::uint32_t distance = 0;

    friend bool operator==(const PhysicalEstimate&, const PhysicalEstimate&) = default;
};

// What the clock did, beside the estimate.
struct ClockFigures {
    bool reaction_limited = false;
    std::uint64_t toffolis = 0;
    double tick_ns = 0;  // the effective tick; 0 without a reaction
};

struct ModelEstimate {
    PhysicalEstimate estimate;
    ClockFigures clock;
};

enum class RefusalReason : std::uint8_t {
    at_threshold = 0,
    no_distance = 1,
    no_factory = 2,
    out_of_model = 3,
    instruction_sets = 4,
    not_run = 5,
};

std::string_view refusal_text(RefusalReason reason);
// "the physical model refuses: {text} [QE06]".
std::string refusal_message(RefusalReason reason);

using ModelOutcome = ValueOr<ModelEstimate, RefusalReason>;

// One estimate. On the step clock `reaction_limited` is false and the Toffolis and tick are not
// read.
ModelOutcome physical_estimate(const LogicalLayout& layout, std::uint64_t toffolis, const QubitModel& qubit,
                               const CodeScheme& scheme, const ModelSettings& settings, bool reaction_limited,
                               double tick_ns);

// The planar model's own layout of a tally: its T count per rotation from a fixed law of the
// budget rather than from synthesis.
LogicalLayout logical_layout(const LogicalTally& tally, double budget);

}  // namespace vop::estimate
