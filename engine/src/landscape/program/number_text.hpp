// Numbers as the landscape messages write them: with a comma between groups of three digits.
#pragma once

#include <cstdint>
#include <string>

namespace vop::landscape {

std::string grouped_decimal(std::uint64_t value);
std::string grouped_decimal(std::int64_t value);

}  // namespace vop::landscape
