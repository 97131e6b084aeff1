/*
 * Adds up token lengths instead of producing text. The walk keeps pointers to the values still to
 * be measured on a heap vector, and since only a sum is wanted, the order in which they are popped
 * does not matter. Number lengths come from canonical_number, string and key lengths from
 * escaped_length, so a change in how either is written must be matched here.
 */
#include "receipt/text_length.hpp"

#include <bit>
#include <string>
#include <unordered_map>
#include <vector>

#include "receipt/receipt.hpp"

namespace vop {

namespace {

// Leaves out the enclosing quotes. Bytes from 0x80 up count one each, so UTF-8 text is measured as
// unescaped.
std::uint64_t escaped_length(std::string_view text) {
    std::uint64_t n = 0;
    for (unsigned char c : text) {
        if (c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '"' || c == '\\') {
            n += 2;
        } else if (c < 0x20) {
            n += 6;
        } else {
            n += 1;
        }
    }
    return n;
}

}  // namespace

std::uint64_t json_string_length(std::string_view text) { return escaped_length(text) + 2; }

std::uint64_t json_text_length(const nlohmann::ordered_json& value) {
    using Json = nlohmann::ordered_json;
    // Keyed by bit pattern, so a repeated number is formatted once per call and a NaN finds its
    // own entry, which a double key could not.
    std::unordered_map<std::uint64_t, std::uint64_t> numbers;
    auto canonical_length = [&](double x) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
        auto [it, fresh] = numbers.emplace(bits, 0);
        if (fresh) it->second = canonical_number(x).size();
        return it->second;
    };
    std::uint64_t total = 0;
    std::vector<const Json*> stack{&value};
    while (!stack.empty()) {
        const Json* v = stack.back();
        stack.pop_back();
        switch (v->type()) {
        case Json::value_t::null: total += 4; break;
        case Json::value_t::boolean: total += v->get<bool>() ? 4 : 5; break;
        case Json::value_t::number_float: total += canonical_length(v->get<double>()); break;
        case Json::value_t::number_unsigned: {
            const std::uint64_t u = v->get<std::uint64_t>();
            // Counts the longer of the integer's digits and its text as a double, so the total
            // covers either spelling.
            total += std::max<std::uint64_t>(std::to_string(u).size(), canonical_length(static_cast<double>(u)));
            break;
        }
        case Json::value_t::number_integer: {
            const std::int64_t i = v->get<std::int64_t>();
            total += std::max<std::uint64_t>(std::to_string(i).size(), canonical_length(static_cast<double>(i)));
            break;
        }
        case Json::value_t::string: total += json_string_length(v->get_ref<const std::string&>()); break;
        case Json::value_t::array:
            // Two brackets and a comma between neighbours; the empty case keeps size() - 1 from
            // wrapping.
            total += 2 + (v->empty() ? 0 : v->size() - 1);
            for (const Json& item : *v) stack.push_back(&item);
            break;
        case Json::value_t::object:
            total += 2 + (v->empty() ? 0 : v->size() - 1);
            for (const auto& [key, item] : v->items()) {
                // Three more for the key's quotes and colon: {"a":null,"b":true} is 3 + 4 + 4 + 4
                // + 4 = 19.
                total += escaped_length(key) + 3;
                stack.push_back(&item);
            }
            break;
        default: break;
        }
    }
    return total;
}

}  // namespace vop
