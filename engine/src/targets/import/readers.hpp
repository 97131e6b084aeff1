// The five format readers behind import_target, one file each; each reads the whole document,
// stops at the first fault with its message and builds the target through make_target.
#pragma once

#include "core/result.hpp"
#include "targets/json_values.hpp"
#include "targets/target.hpp"

namespace vop::targets::import {

Result<Target> read_device_properties(const Json& document);
Result<Target> read_instruction_target(const Json& document);
Result<Target> read_device_capabilities(const Json& document);
Result<Target> read_provider_describe(const Json& document);
Result<Target> read_dynamic_architecture(const Json& document);

}  // namespace vop::targets::import
