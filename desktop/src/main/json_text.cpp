/*
 * Turns JSON text into a value and words the complaint when a value has the wrong type or content.
 * Both message builders at the end describe the value through json_found_text, so the same value
 * reads alike in either message.
 */
#include "main/json_text.hpp"

#include "core/double_text.hpp"

namespace vop::desktop {

Result<Json> read_json_text(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // The library prefixes its own identifier in brackets; the user needs the sentence.
        std::string message = e.what();
        if (!message.empty() && message.front() == '[') {
            const auto close = message.find("] ");
            if (close != std::string::npos) message.erase(0, close + 2);
        }
        return fail(std::move(message));
    }
}

std::string json_found_text(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        // The parser stores non-negative integers as unsigned, so reading them as uint64 keeps
        // values above the int64 maximum right.
        case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case Json::value_t::number_float: {
            // A whole number still reads as a float: 1000.0, as the reader's messages write it.
            std::string digits = double_plain_text(v.get<double>());
            // Digits and a minus sign alone get the suffix; 2.5 has a point already and stays as
            // it is.
            if (digits.find_first_not_of("-0123456789") == std::string::npos) digits += ".0";
            return "floating point `" + digits + "`";
        }
        case Json::value_t::string: return "string " + Json(v.get<std::string>()).dump();
        case Json::value_t::array: return "sequence";
        default: return "map";
    }
}

std::string invalid_type_text(const Json& value, std::string_view expected) {
    return "invalid type: " + json_found_text(value) + ", expected " + std::string(expected);
}

std::string invalid_value_text(const Json& value, std::string_view expected) {
    return "invalid value: " + json_found_text(value) + ", expected " + std::string(expected);
}

}  // namespace vop::desktop
