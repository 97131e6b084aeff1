#include "json/json_write.hpp"

#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>

namespace vop {

namespace {

using Json = nlohmann::ordered_json;

// The reference form of one value, for what the fast paths leave to it.
void append_dumped(std::string& out, const Json& value) {
    out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Printable ASCII without a quote or a backslash, tested a block at a time without branches
// inside it, so the compiler vectorises the test: a counts key is a thousand '0' and '1'.
bool plain(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const auto bad = [](unsigned char c) {
        return static_cast<unsigned>(static_cast<unsigned char>(c - 0x20) > 0x5e) | (c == '"') | (c == '\\');
    };
    constexpr std::size_t block = 64;
    std::size_t i = 0;
    for (; i + block <= n; i += block) {
        unsigned any = 0;
        for (std::size_t k = 0; k < block; ++k) any |= bad(p[i + k]);
        if (any != 0) return false;
    }
    unsigned any = 0;
    for (; i < n; ++i) any |= bad(p[i]);
    return any == 0;
}

void append_string(std::string& out, std::string_view text) {
    if (!plain(text)) {
        append_dumped(out, Json(std::string(text)));
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

template <typename Integer>
std::string_view integer_text(char (&digits)[24], Integer value) {
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return {digits, static_cast<std::size_t>(end - digits)};
}

// The text goes to `out`; with a drain, `out` is emptied into it whenever it fills.
struct Writer {
    std::string& out;
    std::size_t chunk = 0;
    const std::function<void(std::string&)>* drain = nullptr;

    void value(const Json& value);
    void drain_when_full() {
        if (drain != nullptr && out.size() >= chunk) (*drain)(out);
    }
};

void Writer::value(const Json& value) {
    char digits[24];
    switch (value.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ',';
                first = false;
                append_string(out, key);
                out += ':';
                this->value(member);
                drain_when_full();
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
                this->value(item);
                drain_when_full();
            }
            out += ']';
            return;
        }
        case Json::value_t::string: append_string(out, value.get_ref<const std::string&>()); return;
        case Json::value_t::number_unsigned: out += integer_text(digits, value.get<std::uint64_t>()); return;
        case Json::value_t::number_integer: out += integer_text(digits, value.get<std::int64_t>()); return;
        case Json::value_t::number_float: append_json_double(out, value.get<double>()); return;
        default: append_dumped(out, value); return;
    }
}

// A string's length as written when it needs no escapes.
std::size_t string_length(const std::string& text) { return text.size() + 2; }

}  // namespace

void append_json_double(std::string& out, double value) {
    // The dump's own steps: not finite is null, else its shortest round-trip form.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char digits[64];
    const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, static_cast<std::size_t>(end - digits));
}

void JsonTextWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!opened_.empty()) {
        if (opened_.back()) out_ += ',';
        opened_.back() = true;
    }
}

void JsonTextWriter::begin_object() {
    before_value();
    out_ += '{';
    opened_.push_back(false);
}

void JsonTextWriter::end_object() {
    opened_.pop_back();
    out_ += '}';
}

void JsonTextWriter::begin_array() {
    before_value();
    out_ += '[';
    opened_.push_back(false);
}

void JsonTextWriter::end_array() {
    opened_.pop_back();
    out_ += ']';
}

void JsonTextWriter::key(std::string_view name) {
    before_value();
    append_string(out_, name);
    out_ += ':';
    after_key_ = true;
}

void JsonTextWriter::value(std::uint64_t v) {
    before_value();
    char digits[24];
    out_ += integer_text(digits, v);
}

void JsonTextWriter::value(std::int64_t v) {
    before_value();
    char digits[24];
    out_ += integer_text(digits, v);
}

void JsonTextWriter::value(double v) {
    before_value();
    append_json_double(out_, v);
}

void JsonTextWriter::value(std::string_view text) {
    before_value();
    append_string(out_, text);
}

void JsonTextWriter::value(bool v) {
    before_value();
    out_ += v ? "true" : "false";
}

void JsonTextWriter::null() {
    before_value();
    out_ += "null";
}

std::size_t compact_json_length(const Json& value) {
    char digits[24];
    switch (value.type()) {
        case Json::value_t::object: {
            std::size_t length = 2 + (value.empty() ? 0 : value.size() - 1);
            for (const auto& [key, member] : value.items()) length += string_length(key) + 1 + compact_json_length(member);
            return length;
        }
        case Json::value_t::array: {
            std::size_t length = 2 + (value.empty() ? 0 : value.size() - 1);
            for (const auto& item : value) length += compact_json_length(item);
            return length;
        }
        case Json::value_t::string: return string_length(value.get_ref<const std::string&>());
        case Json::value_t::number_unsigned: return integer_text(digits, value.get<std::uint64_t>()).size();
        case Json::value_t::number_integer: return integer_text(digits, value.get<std::int64_t>()).size();
        case Json::value_t::boolean: return value.get<bool>() ? 4 : 5;
        case Json::value_t::number_float: return 24;
        default: return 4;
    }
}

void append_compact_json(std::string& out, const Json& value) { Writer{out}.value(value); }

void stream_compact_json(std::string& buffer, const Json& value, std::size_t chunk,
                         const std::function<void(std::string&)>& drain) {
    Writer{buffer, chunk, &drain}.value(value);
}

std::string compact_json_text(const Json& value) {
    std::string out;
    out.reserve(compact_json_length(value));
    append_compact_json(out, value);
    return out;
}

}  // namespace vop
