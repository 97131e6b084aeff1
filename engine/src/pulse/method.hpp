// The pulse method: the run method named "pulse", which reads its own program (an OpenPulse
// program, not the engine's circuit), is never chosen by itself, models no noise channel, and
// reports beside its plan an estimate of its answer's size. One stateless shared object.
#pragma once

#include "catalog/run_method.hpp"

namespace vop::pulse {

using Json = nlohmann::ordered_json;

class PulseMethod final : public run::RunMethod {
public:
    std::string name() const override;
    std::string version() const override;
    std::vector<std::string> accuracy_classes() const override;
    Json descriptor() const override;
    Json describe(std::uint64_t memory_budget) const override;
    bool models_noise() const override;
    bool reads_own_program() const override;
    std::optional<std::uint32_t> auto_rank(run::JobKind kind) const override;
    noise::ChannelModel channel_model(const noise::NoiseChannel& channel) const override;
    Result<run::Plan> plan(const run::RunInput& input) const override;
    run::PlanSourceAnswer plan_source(const run::RunInput& input) const override;
    Status run(const run::RunInput& input, const run::Plan& plan, Json& result) const override;
};

// The one shared instance.
const PulseMethod& pulse_method();

// The description: method, accuracy, circuits, max_qubits, answers, options.
Json describe_pulse_method();

}  // namespace vop::pulse
