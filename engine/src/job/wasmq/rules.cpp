/*
 * Takes the sort key of a message from the number in its head and orders lists of messages by that
 * key.
 */
#include "job/wasmq/rules.hpp"

#include <algorithm>

namespace vop::wasmq {

std::uint32_t rule_number(std::string_view message) {
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    if (!message.starts_with("rule ")) return kNone;
    std::string_view digits = message.substr(5);
    digits = digits.substr(0, digits.find(':'));
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return kNone;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return kNone;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so value is below 2^32 before every multiplication and 64 bits
        // are enough; "rule 4294967296:" gets the fallback key.
        if (value > kNone) return kNone;
    }
    return static_cast<std::uint32_t>(value);
}

void sort_rule_messages(std::vector<std::string>& messages) {
    std::stable_sort(messages.begin(), messages.end(),
                     [](const std::string& a, const std::string& b) { return rule_number(a) < rule_number(b); });
}

}  // namespace vop::wasmq
