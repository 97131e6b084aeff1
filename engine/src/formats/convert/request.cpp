/*
 * Answers a conversion request, returning an error document at the first thing found wrong. The
 * order matters: the program's bytes are settled first because the source format may have to be
 * guessed from them, and the target is resolved before the profile because the profile is matched
 * against it. convert_program then does the work, and its parts are moved into the answer. One
 * failure can still come after the conversion, when a text target wrote bytes that are not UTF-8.
 */
#include "formats/convert/request.hpp"

#include <variant>

#include "core/utf8.hpp"
#include "formats/base64.hpp"
#include "formats/convert/front.hpp"
#include "formats/qir/names.hpp"
#include "job/refusal.hpp"
#include "json/json_text.hpp"
#include "json/json_write.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "registry/stamp.hpp"

namespace vop::formats {

namespace {

// "error" is set last and holds the full message, code included, beside the fields of the refusal
// record.
std::string error_document(std::string_view message) {
    Json out = refusal_json(message);
    out["error"] = std::string(message);
    return compact_json_text(out);
}

std::string j003(std::string message) { return qasm::with_code("J003", std::move(message)); }

// Null counts as absent, so {"profile": null} behaves as if the member were left out. The pointer
// refers into the request, which must outlive it.
const Json* member(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

}  // namespace

// The order of the tests decides the guess. Bytes that are not UTF-8 cannot be either text format,
// so that test comes first.
Format sniff_format(std::string_view bytes) {
    if (!utf8_valid(bytes)) return Format::Jeff;
    // A function name alone is not enough, since an OpenQASM comment could mention one; the text
    // must also hold "define " or "declare ".
    if (qir::names_qir_functions(bytes) &&
        (bytes.find("define ") != std::string_view::npos || bytes.find("declare ") != std::string_view::npos)) {
        return Format::Qir;
    }
    // NUL is valid UTF-8, so a binary message made of low bytes passes the first test and is
    // caught here.
    if (bytes.find('\0') != std::string_view::npos) return Format::Jeff;
    return Format::Qasm;
}

std::string convert_request(std::string_view request_text) {
    auto parsed = read_json_text(request_text);
    if (!parsed) return error_document("the request is not JSON: " + parsed.error());
    const Json& request = parsed.value();
    if (!request.is_object()) {
        return error_document(j003(
            "a conversion is a JSON object: {\"to\", \"program\" or \"program_base64\", \"from\", \"profile\", \"check\"}"));
    }

    const Json* text = member(request, "program");
    const Json* base64 = member(request, "program_base64");
    if (text && base64) {
        return error_document(j003("give the program as \"program\" (text) or \"program_base64\" (bytes), not both"));
    }
    if (!text && !base64) {
        return error_document(j003("no program: give \"program\" (text) or \"program_base64\" (bytes, for jeff)"));
    }
    // Exactly one of the two pointers is set by now, so a single test covers both members.
    if (!(text ? text : base64)->is_string()) {
        return error_document(j003("\"program\" is text and \"program_base64\" is base64 text"));
    }
    std::string bytes;
    if (text) {
        bytes = text->get<std::string>();
    } else {
        auto decoded = decode_program_base64(base64->get_ref<const std::string&>());
        if (!decoded) return error_document(j003("program_base64: " + decoded.error()));
        bytes = std::move(decoded).value();
    }

    const registry::Registry& registry = registry::builtin_registry();
    const FrontEndList& list = registry.front_ends;
    const registry::Component* source = nullptr;
    ResolvedFormat from = resolve_format(list, request, "from");
    // An error message has to be looked for before falling through to the guess; otherwise an
    // unknown "from" would be sniffed instead of reported.
    if (const auto* message = std::get_if<std::string>(&from)) return error_document(*message);
    if (const auto* entry = std::get_if<const registry::Component*>(&from)) {
        source = *entry;
    } else {
        // The guess yields one of the three built-in formats, so a front end under another name is
        // used as source only when "from" names it.
        source = find_format(list, format_name(sniff_format(bytes)));
        if (source == nullptr) return error_document("the built-in front ends are missing from the registry");
    }
    ResolvedFormat to = resolve_format(list, request, "to");
    if (const auto* message = std::get_if<std::string>(&to)) return error_document(*message);
    // Unlike "from", an absent or null target has no fallback.
    if (std::holds_alternative<std::monostate>(to)) return error_document(target_format_required(list));
    const registry::Component* target = std::get<const registry::Component*>(to);

    std::optional<std::string> profile;
    if (const Json* given = member(request, "profile")) {
        if (!given->is_string()) return error_document(j003("profile is base or adaptive"));
        const std::string& written = given->get_ref<const std::string&>();
        // Folds spellings to the canonical name, so "adaptive_profile" goes on as "adaptive".
        // Whether this target takes the profile is settled in convert_program.
        profile = match_profile(qir_profile_from_name(written), *target->front_end, written);
        if (!profile) return error_document(unknown_profile_message(written));
    }
    // The check runs unless the request turns it off with false.
    bool check = true;
    if (const Json* given = member(request, "check")) {
        if (!given->is_boolean()) return error_document(j003("check is true or false"));
        check = given->get<bool>();
    }

    auto conversion = convert_program(list, *source->front_end, *target->front_end, bytes, profile, check);
    if (!conversion) return error_document(qasm::diagnostic_text(conversion.diagnostic()));
    Conversion& done = conversion.value();

    Json out = Json::object();
    out["ok"] = true;
    out["format"] = "vop.rodavar.convert/1";
    // The front end's own name is reported, not the word in the request: "ll" comes back as "qir".
    out["from"] = source->front_end->name();
    out["to"] = target->front_end->name();
    out["qasm"] = done.qasm;
    out["notes"] = notes_json(done.notes);
    out["read"] = std::move(done.read);
    out["written"] = std::move(done.written);
    // Present in every successful answer: null means no check was asked, while a check that could
    // not be made is an object with the verdict "unchecked".
    out["check"] = done.check ? std::move(*done.check) : Json(nullptr);
    if (target->front_end->is_binary()) {
        out["program_base64"] = base64_encode(done.bytes);
    } else {
        // A JSON string has to be UTF-8, and a registered front end may claim to be text and write
        // something else. The error document then replaces the answer built so far.
        if (!utf8_valid(done.bytes)) return error_document(text_output_not_utf8(*target->front_end));
        out["program"] = std::move(done.bytes);
    }
    const auto used = components_used(registry, {source->front_end->name(), target->front_end->name()});
    bool registered = false;
    // Components are listed when at least one of the two is not built in; the list then covers
    // both, built-in ones included.
    for (const registry::Component* entry : used) registered = registered || entry->origin != registry::ComponentOrigin::BuiltIn;
    if (registered) out["components"] = list_components(used);
    return compact_json_text(out);
}

}  // namespace vop::formats
