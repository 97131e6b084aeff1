// What every WebAssembly job rule shares: reading a member of whatever a document holds (null
// when absent or when the holder is no object), counts, digests, the JSON and quoted forms of
// values in texts, and the three wording services: the member check of an object, the contract
// prefix and the search for the first number a double cannot hold.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop::wasmq {

using Json = nlohmann::ordered_json;
using Problems = std::vector<std::string>;
using u128 = unsigned __int128;

inline constexpr std::uint64_t kWholeLimit = 9007199254740991ull;  // 2^53 - 1

// The member of an object, or null when the value is no object or lacks it.
const Json& member(const Json& value, std::string_view name);
// The value at a path of member names, null at the first missing step.
const Json& member_at(const Json& value, std::initializer_list<std::string_view> names);
bool has_member(const Json& value, std::string_view name);
// Whether the value is the string `text`.
bool is_text(const Json& value, std::string_view text);

// A number whose value is an integer from 0 to 2^53 - 1, written with a fraction or not (3.0 is
// the count 3); anything else is no count and reads as 0.
struct Count {
    bool whole = false;
    std::uint64_t value = 0;
};
Count exact_count(const Json& value);

// 64 characters from 0-9 and a-f.
bool is_digest(const Json& value);

// Compact JSON text (null for an absent member).
std::string json_form(const Json& value);
// A text between double quotes with the debug escapes.
std::string quoted_form(std::string_view text);
std::string decimal(u128 value);
// "Some(n)" for a valid sum, "None" for one that is not.
std::string optional_sum(std::optional<std::uint64_t> sum);

// a * b and a + b held at 2^128 - 1.
u128 sat_mul128(u128 a, u128 b);
u128 sat_add128(u128 a, u128 b);

// "rule R: D is not an object", or per absent required name "rule R: D has no `name`" and per
// member in neither list "rule R: D holds `name`, which the text does not define".
void check_members(std::uint8_t rule, const Json& value, std::string_view subject,
                   std::initializer_list<std::string_view> required, std::initializer_list<std::string_view> optional,
                   Problems& problems);

// "rule N: rest" goes in as "rule N: the contract: rest"; any other text as "the contract: text".
void push_contract_problem(Problems& problems, std::string_view message);

// The path of the first number, depth first in document order, whose magnitude as a double is
// past 2^53 - 1 (".name" per member, "[i]" per element, leading dots dropped); nothing when none.
std::optional<std::string> oversized_number_path(const Json& value);
// The same over an object without its top-level "receipt" member.
std::optional<std::string> oversized_number_path_without_receipt(const Json& value);

}  // namespace vop::wasmq
