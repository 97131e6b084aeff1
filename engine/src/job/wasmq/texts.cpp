/*
 * Supplies the rule checks with lookups in JSON of unknown shape, strict counts, saturating
 * 128-bit arithmetic and the texts of values. A failed lookup returns a reference to one shared
 * null, so lookups can be chained without a test at each step. The search for an oversized number
 * walks the document recursively with a single path string, which grows on the way down and is cut
 * back when a branch holds nothing.
 */
#include "job/wasmq/texts.hpp"

#include <cmath>

#include "core/quoted_character.hpp"
#include "json/json_write.hpp"

namespace vop::wasmq {

namespace {

const Json& null_json() {
    static const Json null_value = nullptr;
    return null_value;
}

// Compares the magnitude as a double, so negatives are caught too; 2^53 is the first integer past
// the limit.
bool number_past_limit(const Json& value) {
    return value.is_number() && std::fabs(value.get<double>()) > static_cast<double>(kWholeLimit);
}

// Appends to `path` the way to the first oversized number under `value`; true when found.
bool find_oversized(const Json& value, std::string& path, bool skip_receipt) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            // Nested calls pass false, so only a receipt at the top level is skipped and one
            // deeper down is searched.
            if (skip_receipt && it.key() == "receipt") continue;
            const std::size_t mark = path.size();
            path += '.';
            path += it.key();
            if (find_oversized(it.value(), path, false)) return true;
            // Nothing was found below this member, so its name is taken off again; on success the
            // path is left as it is and becomes the answer.
            path.resize(mark);
        }
        return false;
    }
    if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::size_t mark = path.size();
            path += '[';
            path += std::to_string(i);
            path += ']';
            if (find_oversized(value[i], path, false)) return true;
            path.resize(mark);
        }
        return false;
    }
    return number_past_limit(value);
}

std::optional<std::string> oversized_path(const Json& value, bool skip_receipt) {
    std::string path;
    if (!find_oversized(value, path, skip_receipt)) return std::nullopt;
    const std::size_t first = path.find_first_not_of('.');
    // An oversized number in {"a":[1,{"b":1e300}]} gives ".a[1].b" and so "a[1].b". When the value
    // is itself the number, the result is an empty text, which differs from nullopt.
    return first == std::string::npos ? std::string() : path.substr(first);
}

}  // namespace

// The reference points into value or to the static null, so it must not be used after value is
// changed or destroyed.
const Json& member(const Json& value, std::string_view name) {
    if (!value.is_object()) return null_json();
    const auto it = value.find(name);
    return it == value.end() ? null_json() : *it;
}

const Json& member_at(const Json& value, std::initializer_list<std::string_view> names) {
    const Json* at = &value;
    for (std::string_view name : names) at = &member(*at, name);
    return *at;
}

bool has_member(const Json& value, std::string_view name) { return value.is_object() && value.contains(name); }

bool is_text(const Json& value, std::string_view text) {
    return value.is_string() && value.get_ref<const std::string&>() == text;
}

Count exact_count(const Json& value) {
    // Unsigned integers in range are taken without passing through a double; larger ones fall
    // through and fail the range test below.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= kWholeLimit) return {true, value.get<std::uint64_t>()};
    if (!value.is_number()) return {};
    const double d = value.get<double>();
    // The negated range test also rejects NaN, for which both comparisons are false. 3.0 passes,
    // 2.5 fails at trunc.
    if (!(d >= 0.0 && d <= static_cast<double>(kWholeLimit)) || std::trunc(d) != d) return {};
    return {true, static_cast<std::uint64_t>(d)};
}

bool is_digest(const Json& value) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string json_form(const Json& value) { return compact_json_text(value); }

std::string quoted_form(std::string_view text) { return quoted_debug_text(text); }

std::string decimal(u128 value) {
    // The loop below would give an empty text for zero.
    if (value == 0) return "0";
    std::string digits;
    while (value > 0) {
        // Digits come out lowest first, so each goes in at the front: 42 gives "2", then "42".
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return digits;
}

std::string optional_sum(std::optional<std::uint64_t> sum) {
    return sum ? "Some(" + std::to_string(*sum) + ")" : std::string("None");
}

// On overflow the builtin leaves the wrapped product in r, which is dropped for the largest value;
// limits compared with > then still fail.
u128 sat_mul128(u128 a, u128 b) {
    u128 r = 0;
    return __builtin_mul_overflow(a, b, &r) ? ~static_cast<u128>(0) : r;
}

u128 sat_add128(u128 a, u128 b) {
    u128 r = 0;
    return __builtin_add_overflow(a, b, &r) ? ~static_cast<u128>(0) : r;
}

// A value that is no object gets one text and no more. Otherwise missing names are reported in the
// order of the required list, then unknown ones in document order.
void check_members(std::uint8_t rule, const Json& value, std::string_view subject,
                   std::initializer_list<std::string_view> required, std::initializer_list<std::string_view> optional,
                   Problems& problems) {
    const std::string head = "rule " + std::to_string(rule) + ": " + std::string(subject);
    if (!value.is_object()) {
        problems.push_back(head + " is not an object");
        return;
    }
    for (std::string_view name : required)
        if (!value.contains(name)) problems.push_back(head + " has no `" + std::string(name) + "`");
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& name = it.key();
        bool known = false;
        for (std::string_view r : required) known = known || r == name;
        for (std::string_view o : optional) known = known || o == name;
        if (!known) problems.push_back(head + " holds `" + name + "`, which the text does not define");
    }
}

void push_contract_problem(Problems& problems, std::string_view message) {
    // Splits at the first ": " only, so "rule 8: a: b" becomes "rule 8: the contract: a: b".
    const std::size_t colon = message.find(": ");
    if (colon != std::string_view::npos && colon > 4 && message.starts_with("rule ")) {
        problems.push_back(std::string(message.substr(0, colon)) + ": the contract: " + std::string(message.substr(colon + 2)));
        return;
    }
    problems.push_back("the contract: " + std::string(message));
}

std::optional<std::string> oversized_number_path(const Json& value) { return oversized_path(value, false); }

std::optional<std::string> oversized_number_path_without_receipt(const Json& value) {
    return oversized_path(value, true);
}

}  // namespace vop::wasmq
