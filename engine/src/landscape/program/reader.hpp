// The lumML reader: a program text into a LandscapeProgram with its lints, or exactly one
// ProgramError. A pure function of the text.
#pragma once

#include <string_view>

#include "core/result.hpp"
#include "landscape/program/model.hpp"

namespace vop::landscape {

constexpr std::size_t kMaxProgramBytes = 4194304;

ValueOr<LandscapeProgram, ProgramError> parse_landscape_program(std::string_view text);

}  // namespace vop::landscape
