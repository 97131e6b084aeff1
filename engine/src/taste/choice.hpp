// One pick recorded: the part checked, the two texts told apart, both read, proved the same by
// the task's check, and the choice appended with both sides. Any refusal leaves the profile as
// it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "taste/profile.hpp"

namespace vop::taste {

// {"how", "choices"}, one choice appended; or the first refusal's message.
Result<Json> record_choice(Profile& profile, std::string_view chosen, std::string_view other,
                           const std::optional<std::string>& part, const std::string& task,
                           const qasm::ProgramInputs& inputs, std::uint64_t at);

}  // namespace vop::taste
