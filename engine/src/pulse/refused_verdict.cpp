/*
 * Passes the program text through parameter binding, repair and parsing, each stage taking what
 * the one before left. A failed binding or repair keeps the earlier text, while a repair that
 * yields no text makes the refusal message stand in for the parse result. Pulse requests are
 * parsed from the request itself, not from this text.
 */
#include "pulse/refused_verdict.hpp"

#include <optional>
#include <string>

#include "catalog/job_params.hpp"
#include "equiv/critique/document.hpp"
#include "equiv/repair/request.hpp"
#include "job/refusal.hpp"
#include "job/verdict_document.hpp"

namespace vop::pulse {
namespace {

// The pointer refers into the request and lives no longer than it. A member that is present but
// JSON null gives a non-null pointer, so callers test for that themselves.
const Json* present(const Json& request, const char* name) {
    if (!request.is_object()) return nullptr;
    auto it = request.find(name);
    return it == request.end() ? nullptr : &*it;
}

}  // namespace

Json refused_job_verdict(const Json& request, std::string_view message) {
    // The program text, its parameters bound when they bind.
    std::optional<std::string> text;
    if (const Json* qasm = present(request, "qasm"); qasm != nullptr && qasm->is_string()) {
        auto bound = bind_params(qasm->get<std::string>(), present(request, "params"));
        text = bound ? std::move(*bound) : qasm->get<std::string>();
    }

    Json repairs = Json::array();
    const Json* repair = present(request, "repair");
    // Absent, null and false each mean no repair; true or another value is handed to
    // repair_program as it is.
    if (text && repair != nullptr && !repair->is_null() && !(repair->is_boolean() && !repair->get<bool>())) {
        if (auto repaired = equiv::repair_program(*text, *repair)) {
            const Json* made = repaired->contains("repairs") ? &(*repaired)["repairs"] : nullptr;
            repairs = made != nullptr ? *made : Json(nullptr);
            const Json* qasm = repaired->contains("qasm") ? &(*repaired)["qasm"] : nullptr;
            if (qasm != nullptr && qasm->is_string()) {
                text = qasm->get<std::string>();
            } else {
                text.reset();
            }
        }
    }

    const Json* method = present(request, "method");
    const bool pulse = method != nullptr && method->is_string() && method->get<std::string>() == "pulse";
    Json parsed;
    if (!text) {
        parsed = Json{{"ok", false}, {"text", std::string(message)}};
    } else if (pulse) {
        parsed = pulse_parsed_member(request);
    } else {
        parsed = verdict::write_parsed_member(*text).first;
    }
    // Has to be taken before `parsed` is moved into the document below.
    const bool reads = parsed.is_object() && parsed.contains("ok") && parsed["ok"] == true;

    Json document = verdict::write_verdict_document(std::move(parsed));
    document["repairs"] = std::move(repairs);
    if (text && reads && !pulse) document["critique"] = equiv::write_smells(*text);
    document["refusal"] = refusal_json(message);
    verdict::write_verdict_body(document);
    return document;
}

}  // namespace vop::pulse
