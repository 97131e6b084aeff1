// The landscape member interface: anything that settles and samples ternary cells. The host
// never takes a member's word for an answer; it checks every one. And the CPU reference
// member, whose kernels are the reference itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "landscape/kernels.hpp"
#include "landscape/member/capacity.hpp"

namespace vop::landscape {

// A member's own measurement of the work it just did.
struct MeterReading {
    std::optional<std::string> scope;
    nlohmann::ordered_json reading_class;  // "class": copied into results unchanged
    std::uint64_t joules_micro = 0;
    std::uint64_t window_us = 0;
};

class LandscapeMember {
public:
    virtual ~LandscapeMember() = default;
    virtual std::string key() const = 0;
    virtual std::string member_class() const = 0;
    virtual std::string description() const = 0;
    virtual Result<KernelAnswer> settle(const LandscapeProblem& problem, const State& start, std::uint32_t sweeps) = 0;
    virtual Result<std::vector<KernelAnswer>> sample(const LandscapeProblem& problem,
                                                     const std::vector<ChainStart>& chains,
                                                     const std::vector<double>& schedule) = 0;
    virtual std::optional<MeterReading> meter_reading() = 0;
    virtual DeclaredCapacity capacity() const = 0;
    virtual std::string notes() const = 0;
};

extern const char* const kCpuReferenceDescription;

class CpuReferenceMember final : public LandscapeMember {
public:
    std::string key() const override { return "cpu:reference"; }
    std::string member_class() const override { return "cpu"; }
    std::string description() const override { return kCpuReferenceDescription; }
    Result<KernelAnswer> settle(const LandscapeProblem& problem, const State& start, std::uint32_t sweeps) override;
    Result<std::vector<KernelAnswer>> sample(const LandscapeProblem& problem, const std::vector<ChainStart>& chains,
                                             const std::vector<double>& schedule) override;
    std::optional<MeterReading> meter_reading() override { return std::nullopt; }
    DeclaredCapacity capacity() const override { return {}; }
    std::string notes() const override { return {}; }
};

}  // namespace vop::landscape
