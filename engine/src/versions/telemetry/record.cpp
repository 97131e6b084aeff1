/*
 * Dispatches the two telemetry calls and builds one normalised record from the caller's fields.
 * The known members are first copied in a fixed order; then codes, repairs, verdict, decision and
 * receipt are checked and, where needed, rewritten in place. The first check that fails returns
 * its message instead of a record. The later steps work on the copy and leave the caller's args
 * untouched.
 */
#include "versions/telemetry/record.hpp"

#include <array>
#include <string>

#include "job/refusal.hpp"
#include "job/verdict_document.hpp"
#include "json/json_write.hpp"
#include "qasm/catalog.hpp"
#include "versions/telemetry/bundle.hpp"

namespace vop::versions::telemetry {
namespace {

// Copy order of the members, which ordered_json keeps as insertion order. A field with another
// name is not copied, and codes, repairs and decision are appended at the end when the caller left
// them out.
constexpr std::array<const char*, 12> member_order{"at",      "surface", "model",   "task",     "program", "intent",
                                                   "run",     "codes",   "verdict", "repairs",  "decision", "receipt"};

// A null pointer stands for an absent list and gives an empty array. One bad element fails the
// whole list, and the message quotes it as JSON.
Result<Json> code_list(const Json* given, const char* name) {
    Json list = given != nullptr ? *given : Json::array();
    if (!list.is_array()) return fail(std::string(name) + " is a list of codes");
    for (const Json& element : list) {
        if (!element.is_string() || !catalogue_code(element.get_ref<const std::string&>())) {
            return fail(std::string(name) + ": " + compact_json_text(element) +
                        " is not a code of the reader or of the job layer");
        }
    }
    return list;
}

bool hex_digits(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

}  // namespace

bool catalogue_code(std::string_view text) {
    return find_job_code(text) != nullptr || qasm::find_code(text) != nullptr;
}

Result<Json> telemetry_record(const Json& args) {
    const Json* fields = nullptr;
    if (args.is_object()) {
        if (auto found = args.find("fields"); found != args.end() && found->is_object()) fields = &*found;
    }
    if (fields == nullptr) return fail("a record is an object");
    Json record = Json::object();
    record["format"] = telemetry_format;
    for (const char* name : member_order) {
        // A null field counts as absent, so a null receipt skips the digest check below.
        if (auto found = fields->find(name); found != fields->end() && !found->is_null()) record[name] = *found;
    }
    for (const char* name : {"codes", "repairs"}) {
        auto found = record.find(name);
        // code_list returns its own copy, so the pointer into record is no longer needed when
        // record[name] inserts a member and may move the others.
        auto list = code_list(found != record.end() ? &*found : nullptr, name);
        if (!list) return fail(list.error());
        record[name] = std::move(*list);
    }
    if (auto verdict = record.find("verdict"); verdict != record.end()) {
        const Json* level = verdict->is_object() && verdict->contains("level") ? &(*verdict)["level"] : nullptr;
        if (level == nullptr || !level->is_string()) return fail("verdict takes its level");
        const std::string text = level->get<std::string>();
        if (!verdict::read_verdict_level(text)) return fail("verdict: no level " + text);
        // Taken out before the verdict is replaced below by level and holds alone. An absent holds
        // becomes null.
        Json holds = verdict->contains("holds") ? (*verdict)["holds"] : Json(nullptr);
        Json rewritten = Json::object();
        rewritten["level"] = text;
        rewritten["holds"] = std::move(holds);
        *verdict = std::move(rewritten);
    }
    std::string decision = "pending";
    if (auto given = record.find("decision"); given != record.end() && given->is_string()) {
        decision = given->get<std::string>();
    }
    if (decision != "accepted" && decision != "rejected" && decision != "pending") {
        return fail("decision: " + decision + " is not accepted, rejected or pending");
    }
    record["decision"] = decision;
    if (auto receipt = record.find("receipt"); receipt != record.end()) {
        if (!receipt->is_string() || !hex_digits(receipt->get<std::string>())) {
            return fail("receipt is the receipt's digest, 64 hex digits");
        }
    }
    return record;
}

Result<Json> run_telemetry_op(std::string_view op, const Json& args) {
    if (op == "record") return telemetry_record(args);
    if (op == "corpus") return conformance_bundle(args);
    return fail("no telemetry call " + std::string(op) + ": record or corpus");
}

}  // namespace vop::versions::telemetry
