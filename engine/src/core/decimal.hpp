// Unsigned decimals as people write sizes and counts in program text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vop {

// An unsigned decimal with at most one leading "+" that fits in 64 bits.
std::optional<std::uint64_t> unsigned_decimal(std::string_view text);

}  // namespace vop
