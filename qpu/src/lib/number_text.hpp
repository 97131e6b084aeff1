// The small readings every service answer needs: a decimal count written as text, a JSON
// whole number that is not negative however the reader stored it, and ASCII lower case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/provider_error.hpp"

namespace vop::qpu {

// An optional '+', then one or more digits 0-9 and nothing else, within 64 bits.
std::optional<std::uint64_t> read_decimal_u64(std::string_view text);
// A JSON integer of value 0 or more (no fraction, no exponent), else nothing.
std::optional<std::uint64_t> json_whole_unsigned(const Json& value);
std::string ascii_lowercase(std::string text);

}  // namespace vop::qpu
