// Rule messages ("rule N: ...") put in rule order: the number between "rule " and the first
// colon, read as an unsigned 32-bit decimal (an optional "+", digits only); a message without a
// readable number has the key 2^32 - 1 and sorts last, in input order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vop::wasmq {

std::uint32_t rule_number(std::string_view message);

// Stable: messages of one rule keep the order they were found in.
void sort_rule_messages(std::vector<std::string>& messages);

}  // namespace vop::wasmq
