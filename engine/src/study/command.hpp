// The `study` command: reads the arguments as JSON, selects one of the twelve operations by
// exact name, checks its arguments and answers compact JSON text, or a message. Sealing signs
// with the given key; nothing is kept between calls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "core/stop.hpp"
#include "receipt/receipt.hpp"

namespace vop::study {

// The five ownership statements, answered on a scale of 1 to 7.
const std::vector<std::string_view>& ownership_items();

// `stop_asked` reaches the `measure` and `cohort` operations, which then answer "cancelled".
Result<std::string> study_command(const std::string& name, std::string_view args, const SigningKey& key,
                                  const StopAsked& stop_asked = {});

}  // namespace vop::study
