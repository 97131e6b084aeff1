/*
 * Judges a job, a request with its result, and reports what is wrong as a list of short words
 * beside records for the provider, planner, landscape and WebAssembly parts. Depth is bounded
 * first, then the shape and the receipt are checked, and only then the checks that fit the kind of
 * result. Both entry points, whole document or separate parts, meet in classify_job_members. The
 * report is data; job_report_valid reduces it to yes or no, and verify_job adds the receipt's key.
 */
#include "job/documents.hpp"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "job/kind_checks.hpp"
#include "job/seal.hpp"
#include "job/sets.hpp"
#include "json/json_write.hpp"

namespace vop {

namespace {

// A missing member or one of another type is false, so callers need no type check of their own.
bool string_member_is(const Json& object, const char* name, std::string_view expected) {
    const Json* value = json_member(object, name);
    return value && value->is_string() && value->get_ref<const std::string&>() == expected;
}

bool is_wasmq_result(const Json& result) {
    return string_member_is(result, "format", "vop.rodavar.wasmq.result/1") ||
           string_member_is(result, "format", "vop.rodavar.wasmq.result/2");
}

// Either tag makes the document a landscape job, so that a changed one cannot walk it past the
// landscape checks; those then name the tag that is not the protocol's.
bool is_landscape_result(const Json& result) {
    return string_member_is(result, "protocol", "vop.rodavar.landscape/1") ||
           string_member_is(result, "schema", "vop.rodavar.landscape/1");
}

// The notes that compare the host's unsealed members of the document with the sealed result.
std::vector<std::string> wasmq_notes(const Json& document, const Json& result) {
    const Json* status = json_member(result, "status");
    // Only a sealed "ok" expects "done"; every other status, or none, expects "fault".
    const Json expected_status = status && status->is_string() && *status == "ok" ? "done" : "fault";
    const Json* method = json_member(result, "method");
    const Json sealed_method = method ? *method : Json(nullptr);
    std::vector<std::string> notes;
    for (auto it = document.begin(); it != document.end(); ++it) {
        const std::string& name = it.key();
        // These two are the job itself; every other member comes from the host and is either
        // compared or noted as unsealed.
        if (name == "result" || name == "request") continue;
        if (name == "status") {
            if (!(it->is_string() && *it == expected_status))
                notes.push_back("the host's unsealed status says " + compact_json_text(*it) + "; the sealed result says " +
                                compact_json_text(expected_status));
        } else if (name == "method") {
            if (!json_values_identical(*it, sealed_method))
                notes.push_back("the host's unsealed method says " + compact_json_text(*it) + "; the sealed result says " +
                                compact_json_text(sealed_method));
        } else {
            notes.push_back("the host's body holds `" + name + "`, which nothing seals");
        }
    }
    for (const char* name : {"status", "method"})
        if (!json_member(document, name))
            notes.push_back(std::string("the host's body has no `") + name + "`; the sealed result gives it");
    return cap_problem_list(notes);
}

}  // namespace

// The pointer leads into the given object, so it must not outlive it. Null means not an object or
// no such member; a member that holds JSON null still gives a pointer.
const Json* json_member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

const Json* json_at(const Json& root, std::initializer_list<const char*> path) {
    const Json* at = &root;
    for (const char* name : path) {
        at = json_member(*at, name);
        if (!at) return nullptr;
    }
    return at;
}

bool JobReport::has(std::string_view word) const {
    return std::find(problems.begin(), problems.end(), word) != problems.end();
}

// Keeps each word once, in the order first found, however many checks report it.
void JobReport::add(std::string_view word) {
    if (!has(word)) problems.emplace_back(word);
}

// Walks with its own stack, so deep nesting cannot exhaust the call stack. A scalar has depth 0,
// [] has 1 and {"a": [1]} has 2. The walk stops at the limit, so a result equal to the limit means
// that deep or deeper.
std::size_t json_depth(const Json& value, std::size_t limit) {
    std::size_t deepest = 0;
    std::vector<std::pair<const Json*, std::size_t>> stack;
    if (value.is_array() || value.is_object()) stack.emplace_back(&value, 1);
    while (!stack.empty() && deepest < limit) {
        const auto [at, level] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, level);
        for (const Json& child : *at)
            if (child.is_array() || child.is_object()) stack.emplace_back(&child, level + 1);
    }
    return deepest;
}

// The receipt of a set is checked against this reduced form, so it does not cover the items
// directly; check_set is given the full result for them.
Json strip_set_members(const Json& value) {
    if (!value.is_object()) return value;
    // Copied member by member: a set's items are most of its result.
    Json copy = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it)
        if (it.key() != "items" && it.key() != "receipt") copy[it.key()] = it.value();
    return copy;
}

// Changes the object it is given, so callers that must keep the result work on a copy. An empty
// return means there was no receipt; a receipt of null comes back as a value.
std::optional<Json> remove_receipt_member(Json& object) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find("receipt");
    if (it == object.end()) return std::nullopt;
    Json removed = std::move(*it);
    object.erase(it);
    return removed;
}

// A receipt cannot cover itself, so it is taken out first; the digest is the same with or without
// one.
Digest32 job_digest(const Json& request, const Json& result) {
    Json copy = result;
    remove_receipt_member(copy);
    return receipt_digest(request, copy);
}

// A failed job is digested with {"error": message} standing in for its result.
Digest32 job_error_digest(const Json& request, std::string_view message) {
    Json outcome = Json::object();
    outcome["error"] = std::string(message);
    return receipt_digest(request, outcome);
}

// Any problem word makes the job invalid. Of the recomputed landscape flags only an explicit false
// does; one that is missing or not a boolean does not count against the job.
bool job_report_valid(const JobReport& report) {
    if (!report.problems.empty()) return false;
    if (!report.landscape) return true;
    const Json* recomputed = json_member(*report.landscape, "recomputed");
    if (!recomputed || !recomputed->is_object()) return true;
    for (const char* name : {"energy", "plan", "verdict"}) {
        const Json* flag = json_member(*recomputed, name);
        if (flag && flag->is_boolean() && !flag->get<bool>()) return false;
    }
    return true;
}

namespace {

// `document` holds the host's members beside the job, which the WebAssembly notes compare.
JobReport classify_job_members(const Json& document, const Json* request, const Json* result);

}  // namespace

JobReport classify_job_document(const Json& document) {
    // Depth is tested before the other checks walk the values. A document exactly kJobMaxDepth
    // deep is already refused, with "unreadable" as its only word.
    if (json_depth(document, kJobMaxDepth) >= kJobMaxDepth) {
        JobReport report;
        report.add("unreadable");
        return report;
    }
    return classify_job_members(document, json_member(document, "request"), json_member(document, "result"));
}

JobReport classify_job_parts(const Json& request, const Json& result) {
    // The document {"request", "result"} is one level deeper than its deeper part.
    constexpr std::size_t kPartDepth = kJobMaxDepth - 1;
    if (json_depth(request, kPartDepth) >= kPartDepth || json_depth(result, kPartDepth) >= kPartDepth) {
        JobReport report;
        report.add("unreadable");
        return report;
    }
    // With no host body to compare, the notes on a WebAssembly result say that status and method
    // are absent.
    static const Json kNoHostMembers = Json::object();
    return classify_job_members(kNoHostMembers, &request, &result);
}

namespace {

JobReport classify_job_members(const Json& document, const Json* request, const Json* result) {
    JobReport report;
    if (!request || !result || !request->is_object() || !result->is_object()) {
        report.add("not_a_job");
        return report;
    }
    const Json* receipt = json_member(*result, "receipt");
    if (!receipt) {
        report.add("no_receipt");
        // Without a receipt the provider's record is still shown, but its problems are not added.
        report.provider = verify_provider_result(*request, *result).record;
        report.planner = planner_summary(*result);
        return report;
    }

    // Decided before the receipt check because a set is sealed without its items, while any other
    // result is sealed whole apart from the receipt.
    const bool is_set = is_set_result(*result);
    Json unsealed = *result;
    remove_receipt_member(unsealed);
    const ReceiptCheck check = is_set ? verify_receipt(*request, strip_set_members(*result), *receipt)
                                      : verify_receipt(*request, unsealed, *receipt);
    for (const std::string& word : check) report.add(word);
    // The key and form are reported only when the receipt is well formed. The presence of "canon"
    // alone picks the form here.
    if (!report.has("receipt_form")) {
        if (const Json* key = json_member(*receipt, "key"); key && key->is_string()) report.key = key->get<std::string>();
        report.receipt_form = json_member(*receipt, "canon") ? "rfc8785" : "first";
    }

    if (is_set) {
        check_set(*request, *result, *receipt, report);
    } else {
        ProviderCheck provider = verify_provider_result(*request, unsealed);
        for (const std::string& word : provider.problems) report.add(word);
        report.provider = std::move(provider.record);
        for (const std::string& word : check_planner_record(*request, unsealed)) report.add(word);
        report.planner = planner_summary(unsealed);
    }
    if (is_wasmq_result(*result)) {
        const std::vector<std::string> problems = verify_wasmq_job(*request, *result);
        // Many detailed problems count as one word; the details go into the record. The notes
        // about the host's members go there too and do not affect validity.
        if (!problems.empty()) report.add("wasmq_form");
        Json record = Json::object();
        const Json* status = json_member(*result, "status");
        record["outcome"] = status && status->is_string() ? *status : Json(nullptr);
        record["problems"] = problems;
        record["note"] = wasmq_notes(document, *result);
        report.wasmq = std::move(record);
    }
    if (!is_set && is_landscape_result(*result)) {
        std::vector<std::string> messages;
        // Here the value of "canon" matters, not just its presence; the message is handed on to
        // the landscape check with the job.
        if (!string_member_is(*receipt, "canon", "rfc8785")) messages.push_back("rule 1: the receipt's canon is not rfc8785");
        LandscapeCheck check = check_landscape_job(*request, *result, std::move(messages));
        if (!check.problems.empty()) report.add("landscape_form");
        report.landscape = std::move(check.record);
    }

    // Receipts of the first form are exempt. One hit is enough, so the scan of the result stops
    // there and the request is searched only if the result had none. The receipt and a set's items
    // are left out.
    if (report.receipt_form != "first") {
        bool changed = false;
        for (auto it = result->begin(); !changed && it != result->end(); ++it) {
            if (it.key() == "receipt" || (is_set && it.key() == "items")) continue;
            changed = changed_number_path(*it).has_value();
        }
        if (changed || changed_number_path(*request)) report.add("inexact_number");
    }
    return report;
}

}  // namespace

// Fails only when the request, result or receipt is missing. Any other problem is a successful
// answer with valid set to false, and the key is filled in even then, so callers must look at
// valid before relying on the key.
Result<JobValidity> verify_job(const Json& job) {
    const Json* request = json_member(job, "request");
    const Json* result = json_member(job, "result");
    if (!request || !result) return fail("expected a job: {\"request\": ..., \"result\": ...}, the result carrying its receipt");
    const Json* receipt = json_member(*result, "receipt");
    if (!receipt) return fail("the result carries no receipt");
    JobValidity validity;
    validity.valid = job_report_valid(classify_job_document(job));
    const Json* key = json_member(*receipt, "key");
    validity.key = key ? *key : Json(nullptr);
    return validity;
}

}  // namespace vop
