#include "json/json_write.hpp"

#include <charconv>

namespace vop {

namespace {

using Json = nlohmann::ordered_json;

// The reference form of one value, for what the fast paths leave to it.
void append_dumped(std::string& out, const Json& value) {
    out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool plain(const std::string& text) {
    for (const unsigned char c : text) {
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
    }
    return true;
}

void append_string(std::string& out, const std::string& text) {
    if (!plain(text)) {
        append_dumped(out, Json(text));
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

template <typename Integer>
void append_integer(std::string& out, Integer value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void append_value(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ',';
                first = false;
                append_string(out, key);
                out += ':';
                append_value(out, member);
            }
            out += '}';
            return;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : value) {
                if (!first) out += ',';
                first = false;
                append_value(out, item);
            }
            out += ']';
            return;
        }
        case Json::value_t::string: append_string(out, value.get_ref<const std::string&>()); return;
        case Json::value_t::number_unsigned: append_integer(out, value.get<std::uint64_t>()); return;
        case Json::value_t::number_integer: append_integer(out, value.get<std::int64_t>()); return;
        default: append_dumped(out, value); return;
    }
}

}  // namespace

std::string compact_json_text(const Json& value) {
    std::string out;
    append_value(out, value);
    return out;
}

}  // namespace vop
