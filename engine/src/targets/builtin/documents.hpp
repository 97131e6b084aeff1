// The JSON texts of the four built-in targets, as the program carries them.
#pragma once

#include <string_view>

namespace vop::targets {

extern const std::string_view builtin_line_5_document;        // device-properties
extern const std::string_view builtin_ring_8_document;        // device-capabilities
extern const std::string_view builtin_heavy_hex_27_document;  // instruction-target
extern const std::string_view builtin_all_5_document;         // provider-describe

}  // namespace vop::targets
