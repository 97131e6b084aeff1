#include "json/json_write.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

#include "core/double_text.hpp"
#include "core/invisible_text.hpp"

namespace vop {

namespace {

using Json = nlohmann::ordered_json;

// The reference form of one value that holds no other, for what the fast paths leave to it.
void append_dumped(std::string& out, const Json& leaf) {
    out += leaf.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Printable ASCII without a quote or a backslash, tested a block at a time without branches
// inside it, so the compiler vectorises the test: a counts key is a thousand '0' and '1'.
bool json_write_plain(std::string_view text) {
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

// A member name; `leaf` is the string as a value when there is one, so that escaping it
// needs no copy.
void append_string(std::string& out, std::string_view text, const Json* leaf = nullptr) {
    if (!json_write_plain(text)) {
        if (leaf != nullptr) append_dumped(out, *leaf);
        else append_dumped(out, Json(std::string(text)));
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

// A double in the reference writer's form, "null" when not finite, but always with the shortest
// digits that read back to it: the reference's own conversion sometimes gives one more.
std::string_view float_text(std::array<char, 64>& digits, double x) {
    if (!std::isfinite(x)) return "null";
    const char* end = json_double_text(x, digits.data());
    return {digits.data(), static_cast<std::size_t>(end - digits.data())};
}

// Walks a document in writing order on a stack of its own, never the call stack, so that any
// depth the engine builds is written. The visitor sees scalars (and empty containers) whole,
// and the opening, separators, member names and closing of the others.
template <class Visitor>
void walk(const Json& root, Visitor& visit) {
    struct Open {
        Json::const_iterator next;
        Json::const_iterator end;
        bool object = false;
        bool started = false;
    };
    std::vector<Open> open;
    const Json* value = &root;
    while (true) {
        const bool object = value->is_object();
        if ((object || value->is_array()) && !value->empty()) {
            visit.open(object);
            open.push_back(Open{value->cbegin(), value->cend(), object, false});
        } else {
            visit.scalar(*value);
        }
        value = nullptr;
        while (!open.empty()) {
            Open& top = open.back();
            visit.between();
            if (top.next == top.end) {
                visit.close(top.object);
                open.pop_back();
                continue;
            }
            if (top.started) visit.comma();
            top.started = true;
            if (top.object) visit.key(top.next.key());
            value = &*top.next;
            ++top.next;
            break;
        }
        if (value == nullptr) return;
    }
}

// The text goes to `out`; with a drain, `out` is emptied into it whenever it fills.
struct Writer {
    std::string& out;
    std::size_t chunk = 0;
    const std::function<void(std::string&)>* drain = nullptr;

    void open(bool object) { out += object ? '{' : '['; }
    void close(bool object) { out += object ? '}' : ']'; }
    void comma() { out += ','; }
    void key(const std::string& name) {
        append_string(out, name);
        out += ':';
    }
    void between() {
        if (drain != nullptr && out.size() >= chunk) (*drain)(out);
    }
    void scalar(const Json& value) {
        char digits[24];
        std::array<char, 64> float_digits;
        switch (value.type()) {
            case Json::value_t::object: out += "{}"; return;
            case Json::value_t::array: out += "[]"; return;
            case Json::value_t::string: append_string(out, value.get_ref<const std::string&>(), &value); return;
            case Json::value_t::number_unsigned: out += integer_text(digits, value.get<std::uint64_t>()); return;
            case Json::value_t::number_integer: out += integer_text(digits, value.get<std::int64_t>()); return;
            case Json::value_t::number_float: out += float_text(float_digits, value.get<double>()); return;
            case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
            case Json::value_t::null:
            case Json::value_t::discarded: out += "null"; return;
            default: append_dumped(out, value); return;
        }
    }
};

// A string's length as written when it needs no escapes.
std::size_t string_length(const std::string& text) { return text.size() + 2; }

struct Measure {
    std::size_t length = 0;

    void open(bool) { ++length; }
    void close(bool) { ++length; }
    void comma() { ++length; }
    void key(const std::string& name) { length += string_length(name) + 1; }
    void between() {}
    void scalar(const Json& value) {
        char digits[24];
        switch (value.type()) {
            case Json::value_t::object:
            case Json::value_t::array: length += 2; return;
            case Json::value_t::string: length += string_length(value.get_ref<const std::string&>()); return;
            case Json::value_t::number_unsigned: length += integer_text(digits, value.get<std::uint64_t>()).size(); return;
            case Json::value_t::number_integer: length += integer_text(digits, value.get<std::int64_t>()).size(); return;
            case Json::value_t::boolean: length += value.get<bool>() ? 4 : 5; return;
            case Json::value_t::number_float: length += 24; return;
            default: length += 4; return;
        }
    }
};

}  // namespace

void append_json_double(std::string& out, double value) {
    std::array<char, 64> digits;
    out += float_text(digits, value);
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
    Measure measure;
    walk(value, measure);
    return measure.length;
}

void append_compact_json(std::string& out, const Json& value) {
    Writer writer{out};
    walk(value, writer);
}

void stream_compact_json(std::string& buffer, const Json& value, std::size_t chunk,
                         const std::function<void(std::string&)>& drain) {
    Writer writer{buffer, chunk, &drain};
    walk(value, writer);
}

std::string compact_json_text(const Json& value) {
    std::string out;
    out.reserve(compact_json_length(value));
    append_compact_json(out, value);
    return out;
}

std::string quoted_json_value(const nlohmann::ordered_json& value) { return invisibles_named(compact_json_text(value)); }

}  // namespace vop
