/*
 * Builds one document for a job out of its request and result. The parameters are bound into the
 * request's program, a repaired text in the result takes its place if there is one, and the text
 * so chosen is parsed, compared and critiqued. Sampled intents get the request with that text put
 * in, while other kinds get the parsed program and the noise model. Each failed step returns at
 * once, so a caller sees a whole document or an error.
 */
#include "verdict/job_check.hpp"

#include <string>
#include <vector>

#include "catalog/job_params.hpp"
#include "equiv/critique/document.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "registry/noise_model.hpp"
#include "registry/registry.hpp"
#include "job/intent.hpp"
#include "verdict/on_program.hpp"
#include "verdict/sampled.hpp"

namespace vop::verdict {
namespace {

// Gives null when the value is no object or a step of the path is missing, so optional members
// need no separate test. The pointer leads into `value` and lives no longer than it does.
const Json* at(const Json& value, const char* pointer) {
    const Json::json_pointer path(pointer);
    return value.is_object() && value.contains(path) ? &value.at(path) : nullptr;
}

}  // namespace

Result<Json> check_intent_for(const Json& request, const Json& result, std::uint64_t budget, JudgedJob job) {
    if (!request.is_object() || !request.contains("qasm") || !request["qasm"].is_string()) {
        return fail(qasm::with_code("J001", "a job needs \"qasm\""));
    }
    const Json* params = request.contains("params") ? &request["params"] : nullptr;
    // Binding comes first even when a repaired text will replace its outcome, so a binding error
    // ends the check in both cases.
    auto bound = bind_params(request["qasm"].get<std::string>(), params);
    if (!bound) return std::move(bound).take_error();
    const Json* repaired = at(result, "/repaired/qasm");
    const std::string judged = repaired != nullptr && repaired->is_string() ? repaired->get<std::string>() : *bound;

    auto [parsed, program] = write_parsed_member(judged);
    if (!program && job == JudgedJob::Stored) {
        const std::string which = repaired != nullptr && repaired->is_string()
                                      ? "the stored job's repaired program (its result's \"repaired\" \"qasm\")"
                                      : "the stored job's program";
        return fail(which + " does not read, so no verdict can be made of it: " + parsed["text"].get<std::string>());
    }
    if (!program) return fail("internal: a program that ran does not read");
    Json document = write_verdict_document(std::move(parsed));

    Json executed = Json::object();
    const Json* method = at(result, "/method");
    const Json* accuracy = at(result, "/accuracy/class");
    // These two members are written even when the result lacks them, as null; the compiled
    // distance is left out instead.
    executed["method"] = method != nullptr ? *method : Json(nullptr);
    executed["accuracy"] = accuracy != nullptr ? *accuracy : Json(nullptr);
    if (const Json* distance = at(result, "/compiled/distance")) executed["compiled_distance"] = *distance;
    document["executed"] = std::move(executed);

    auto intents = read_intents(request.contains("intent") ? request["intent"] : Json(nullptr));
    if (!intents) return std::move(intents).take_error();

    // The judged text already has its parameters bound, so "params" is dropped from the copy to
    // keep them from being offered for binding again.
    Json base = request;
    base["qasm"] = judged;
    base.erase("params");

    Json records = Json::array();
    for (const Intent& intent : *intents) {
        auto kind = read_intent(intent);
        if (!kind) return fail(qasm::with_code("J020", kind.error()));
        Result<Json> record = fail("");
        if (*kind == "sampled") {
            record = check_sampled_intent(intent, base, program->num_bits, budget);
        } else {
            // Read only for intents that are not sampled, so a noise model that does not read
            // fails the check only when such an intent is reached.
            auto noise = noise::read_noise_model(registry::builtin_registry().channels, base);
            if (!noise) return std::move(noise).take_error();
            record = check_intent_on_program(intent, *program, noise->given ? &*noise : nullptr, budget);
        }
        if (!record) return record;
        records.push_back(std::move(*record));
    }
    document["intent"] = std::move(records);
    document["critique"] = equiv::write_smells(judged);
    if (const Json* repairs = at(result, "/repaired/repairs")) document["repairs"] = *repairs;
    // Comes last, once the execution, intent, critique and repair members are in place for it to
    // read.
    write_verdict_body(document);
    return document;
}

}  // namespace vop::verdict
