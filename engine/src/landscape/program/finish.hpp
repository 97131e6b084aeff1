// The end of reading a program: declared weights quantised to couplings of ±1, pins given a
// field large enough to hold them, and the lints on the final model.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "landscape/program/model.hpp"

namespace vop::landscape {

struct WeightStatement {
    std::uint64_t line = 0;
    std::uint64_t i = 0;
    std::uint64_t j = 0;
    double weight = 0.0;
};

struct Pin {
    std::uint64_t line = 0;
    std::int8_t sign = 1;
};

struct FinishedModel {
    LandscapeModel model;
    std::optional<Quantisation> quantisation;
    std::optional<DeclaredWeights> declared;
};

// Weights and pins never both occur (the reader refuses that). Appends this step's lints.
ValueOr<FinishedModel, ProgramError> finish_model(LandscapeModel model, const std::vector<WeightStatement>& weights,
                                                  const std::map<std::uint64_t, Pin>& pins, const RunLine& run,
                                                  std::vector<Lint>& lints);

}  // namespace vop::landscape
