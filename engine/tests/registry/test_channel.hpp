// A noise channel whose declarations a test chooses, for the registry and the job checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "registry/noise_channel.hpp"

namespace registry_test {

// A channel whose declarations a test chooses.
class TestChannel final : public vop::noise::NoiseChannel {
public:
    // The fields are public so that a test can change one before registering; left as they are,
    // they make a channel the registry accepts.
    std::string name_ = "mine";
    std::string version_ = "1.0";
    vop::noise::Json descriptor_ = vop::noise::Json::object();
    std::uint32_t arity_ = 1;
    // One parameter from 0 to 1. The registry refuses an empty list or a least value above the
    // greatest.
    std::vector<vop::noise::ChannelParameter> params_{{"p", "a probability", 0.0, 1.0}};
    std::vector<vop::noise::KrausOperator> kraus_;
    // Empty by default, so pauli_form reports no Pauli form until a test sets one.
    std::optional<std::vector<vop::noise::PauliTerm>> form_;

    // The getters read the fields at the time of the call, so a later change shows at once.
    std::string name() const override { return name_; }
    std::string version() const override { return version_; }
    std::string title() const override { return "mine"; }
    vop::noise::Json descriptor() const override { return descriptor_; }
    std::vector<vop::noise::ChannelParameter> parameters() const override { return params_; }
    std::uint32_t arity() const override { return arity_; }
    bool on_readout() const override { return false; }
    // The parameter values are ignored: the same operators come back at any strength.
    std::vector<vop::noise::KrausOperator> kraus(const std::vector<double>&) const override { return kraus_; }
    std::optional<std::vector<vop::noise::PauliTerm>> pauli_form(const std::vector<double>&) const override { return form_; }
    vop::noise::ChannelModel modelled_by(std::string_view) const override { return {}; }
};

}  // namespace registry_test
