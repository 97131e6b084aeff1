#include "main/arguments.hpp"

#include <limits>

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
            if (v.is_number_integer() && !v.is_number_unsigned()) return invalid_value_text(v, expected);
            if (!v.is_number_unsigned()) return invalid_type_text(v, expected);
            if (kind == ArgumentKind::U32 && v.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
                return invalid_value_text(v, expected);
            }
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

}  // namespace

Payload read_payload(std::string_view text) {
    Payload payload;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return payload;
    auto value = read_json_text(text);
    if (value && value->is_object()) {
        payload.object = std::move(*value);
    } else {
        payload.bytes = true;
    }
    return payload;
}

const std::string* CallArgs::optional_text(std::size_t i) const {
    return values[i].is_string() ? &values[i].get_ref<const std::string&>() : nullptr;
}

Result<Json> read_argument(std::string_view command, const ArgumentSpec& spec, const Payload& payload) {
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
    if (spec.kind == ArgumentKind::OptionalText && it->is_null()) return Json(nullptr);
    if (auto reason = mismatch(*it, spec.kind)) return fail(refusal(command, spec.key, *reason));
    return *it;
}

Result<CallArgs> read_arguments(std::string_view command, const std::vector<ArgumentSpec>& specs,
                                const Payload& payload) {
    CallArgs args;
    args.command = command;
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
    return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vop::desktop
