/*
 * Turns the text of a call into typed argument values or a worded refusal. A quick reader handles
 * flat objects of strings, booleans and nulls, and leaves whatever it does not recognise to the
 * general JSON reader. The values are then taken from the payload one by one, following the
 * command's specs, so their order in the result is the order of the specs and not of the JSON.
 */
#include "main/arguments.hpp"

#include <array>
#include <limits>

#include "core/utf8.hpp"

namespace vop::desktop {

namespace {

std::string refusal(std::string_view command, std::string_view key, const std::string& reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + reason;
}

// The reason a value does not read as the kind, or nothing.
std::optional<std::string> mismatch(const Json& v, ArgumentKind kind) {
    switch (kind) {
        case ArgumentKind::Text:
        case ArgumentKind::OptionalText:
            if (v.is_string()) return std::nullopt;
            return invalid_type_text(v, "a string");
        case ArgumentKind::Boolean:
            if (v.is_boolean()) return std::nullopt;
            return invalid_type_text(v, "a boolean");
        case ArgumentKind::U32:
        case ArgumentKind::U64: {
            const char* expected = kind == ArgumentKind::U32 ? "u32" : "u64";
            // A negative whole number is the right type with a wrong value, so -1 is an invalid
            // value while 1.5 or "1" is an invalid type.
            if (v.is_number_integer() && !v.is_number_unsigned()) return invalid_value_text(v, expected);
            if (!v.is_number_unsigned()) return invalid_type_text(v, expected);
            // 4294967295 is the largest number that passes as u32; 4294967296 is refused here but
            // passes as u64.
            if (kind == ArgumentKind::U32 && v.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
                return invalid_value_text(v, expected);
            }
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

bool ascii_only(std::string_view text) {
    // Only bytes outside ASCII have the top bit set, so one OR over the text answers for all of
    // them without a branch per byte.
    unsigned char any = 0;
    for (char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A string at `at` (just after its opening quote) with no \u escape, no control character and
// well-formed UTF-8; false for anything else, which the general reader then judges.
bool plain_string(std::string_view text, std::size_t& at, std::string& out) {
    // The bytes that end a plain run: the quote, the backslash and the control characters.
    static const auto ends_run = [] {
        std::array<bool, 256> table{};
        for (int c = 0; c < 0x20; ++c) table[c] = true;
        table['"'] = table['\\'] = true;
        return table;
    }();
    const char* bytes = text.data();
    for (;;) {
        std::size_t stop = at;
        while (stop < text.size() && !ends_run[static_cast<unsigned char>(bytes[stop])]) ++stop;
        // The run before the stop is copied whole, so text without escapes costs one append.
        out.append(text.data() + at, stop - at);
        if (stop >= text.size() || static_cast<unsigned char>(text[stop]) < 0x20) return false;
        if (text[stop] == '"') {
            at = stop + 1;
            // The check covers the decoded string, and the cheap ASCII test spares most plain text
            // the full UTF-8 walk.
            return ascii_only(out) || utf8_valid(out);
        }
        if (stop + 1 >= text.size()) return false;
        switch (text[stop + 1]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default: return false;
        }
        at = stop + 2;
    }
}

// The common payload, an object of strings and literals, read without the general reader;
// false when the text is anything else (the general reader then decides).
bool read_plain_object(std::string_view text, Json& object) {
    std::size_t at = 0;
    auto skip = [&] {
        while (at < text.size() && json_space(text[at])) ++at;
    };
    skip();
    if (at >= text.size() || text[at] != '{') return false;
    ++at;
    skip();
    if (at < text.size() && text[at] == '}') {
        ++at;
    } else {
        for (;;) {
            if (at >= text.size() || text[at] != '"') return false;
            ++at;
            std::string key;
            if (!plain_string(text, at, key)) return false;
            skip();
            if (at >= text.size() || text[at] != ':') return false;
            ++at;
            skip();
            if (at >= text.size()) return false;
            Json value;
            if (text[at] == '"') {
                ++at;
                std::string decoded;
                // Decoding never lengthens a string, since two bytes of escape become one, so the
                // rest of the text is room enough and the appends do not reallocate.
                decoded.reserve(text.size() - at);
                if (!plain_string(text, at, decoded)) return false;
                value = std::move(decoded);
            } else if (text.substr(at, 4) == "true") {
                value = true;
                at += 4;
            } else if (text.substr(at, 5) == "false") {
                value = false;
                at += 5;
            } else if (text.substr(at, 4) == "null") {
                at += 4;
            } else {
                return false;
            }
            // A name given twice goes to the general reader, which refuses it.
            if (object.contains(key)) return false;
            object[key] = std::move(value);
            skip();
            if (at < text.size() && text[at] == ',') {
                ++at;
                skip();
                // The next turn demands a quote, so a trailing comma as in {"a":true,} is not
                // accepted here.
                continue;
            }
            if (at < text.size() && text[at] == '}') {
                ++at;
                break;
            }
            return false;
        }
    }
    skip();
    // Anything but white space after the closing brace makes this false.
    return at == text.size();
}

}  // namespace

Payload read_payload(std::string_view text) {
    Payload payload;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return payload;
    if (read_plain_object(text, payload.object)) return payload;
    // The quick reader may have stored some members before it gave up, so its half-filled object
    // is dropped first.
    payload.object = Json::object();
    auto value = read_json_text(text);
    if (value && value->is_object()) {
        payload.object = std::move(*value);
    } else {
        // Valid JSON that is not an object, such as [1], counts as bytes just as broken text does.
        payload.bytes = true;
    }
    return payload;
}

const std::string* CallArgs::optional_text(std::size_t i) const {
    return values[i].is_string() ? &values[i].get_ref<const std::string&>() : nullptr;
}

Result<Json> read_argument(std::string_view command, const ArgumentSpec& spec, Payload& payload) {
    // These kinds are settled before the payload is looked at, so a command that takes nothing
    // else accepts a bytes payload.
    if (spec.kind == ArgumentKind::State || spec.kind == ArgumentKind::Pending) return Json(nullptr);
    if (payload.bytes) {
        return fail(refusal(command, spec.key,
                            "command " + std::string(command) + " expected a value for key " + spec.key +
                                " but the IPC call used a bytes payload"));
    }
    auto it = payload.object.find(spec.key);
    if (it == payload.object.end()) {
        if (spec.kind == ArgumentKind::OptionalText) return Json(nullptr);
        return fail(refusal(command, spec.key,
                            "command " + std::string(command) + " missing required key " + spec.key));
    }
    // An explicit null counts as absent for an optional text; for a required text it is a type
    // mismatch.
    if (spec.kind == ArgumentKind::OptionalText && it->is_null()) return Json(nullptr);
    if (auto reason = mismatch(*it, spec.kind)) return fail(refusal(command, spec.key, *reason));
    // The move leaves the payload's member emptied, so each key can be read only once per payload.
    return std::move(*it);
}

// State and pending arguments take a slot too, as null, so a value's index equals its spec's
// index. The result keeps only a view of the command name, whose text must outlive it.
Result<CallArgs> read_arguments(std::string_view command, const std::vector<ArgumentSpec>& specs, Payload& payload) {
    CallArgs args;
    args.command = command;
    args.values.reserve(specs.size());
    for (const ArgumentSpec& spec : specs) {
        auto value = read_argument(command, spec, payload);
        if (!value) return std::move(value).take_error();
        args.values.push_back(std::move(*value));
    }
    return args;
}

std::string error_reply(std::string_view message) {
    Json reply = Json::object();
    reply["error"] = std::string(message);
    return compact_json_text(reply);
}

}  // namespace vop::desktop
