// Stored jobs: a document {"request", "result"} whose result carries its receipt. The
// judgement of one such document (is it a job, does its receipt verify, does every number
// survive the receipt's canonical form, do the checks of its kind hold) is a `JobReport`.
#pragma once

#include <initializer_list>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "receipt/receipt.hpp"
#include "core/result.hpp"

namespace vop {

struct JobReport {
    // Each word once, in the order found: unreadable, not_a_job, no_receipt, receipt_form,
    // digest_mismatch, bad_key, bad_signature, inexact_number, set_items, set_item, set_root,
    // wasmq_form, landscape_form, and the provider's and planner's words.
    std::vector<std::string> problems;
    std::optional<std::string> key;  // the receipt's "key" text, when its form was readable
    std::optional<Json> provider;
    std::optional<Json> planner;
    std::optional<Json> wasmq;
    std::optional<Json> landscape;
    std::optional<std::string> receipt_form;  // "rfc8785" (with "canon") or "first"

    bool has(std::string_view word) const;
    // Appends the word unless the report already holds it.
    void add(std::string_view word);
};

// The explanation that goes with "inexact_number".
inline constexpr std::string_view kInexactNumberExplanation =
    "a number here is one no double holds as it is written, so the receipt could not bind it";

// Documents nested this deep or deeper are not judged.
inline constexpr std::size_t kJobMaxDepth = 128;

// Never fails: every fault of the document is a problem word.
JobReport classify_job_document(const Json& document);
// The same judgement of the document {"request": request, "result": result}, without building
// it (a set's items are judged so).
JobReport classify_job_parts(const Json& request, const Json& result);

// No problem, and no replay that found the energies, the plan or the verdicts to disagree.
bool job_report_valid(const JobReport& report);

struct JobValidity {
    bool valid = false;
    Json key;  // a copy of the receipt's "key", whatever its kind, or null
};

// The condensed judgement, or a message when the value is no job or carries no receipt.
Result<JobValidity> verify_job(const Json& job);

// The receipt digest of a request with a result (its "receipt" member left out) ...
Digest32 job_digest(const Json& request, const Json& result);
// ... or with the error message of a run that failed, as {"error": message}.
Digest32 job_error_digest(const Json& request, std::string_view message);

// A copy; of an object, without its "items" and "receipt" members.
Json strip_set_members(const Json& value);
// Removes the "receipt" member, keeping the others in order; gives it, or nothing.
std::optional<Json> remove_receipt_member(Json& object);

// The member of that name of an object, or null when there is none or the value is no object.
const Json* json_member(const Json& object, const char* name);
// The value at a path of member names, or null when a step is missing or not an object.
const Json* json_at(const Json& root, std::initializer_list<const char*> path);

// The nesting depth (a scalar 0, a container one more than its deepest member), measured
// without recursion and given up once it reaches `limit`.
std::size_t json_depth(const Json& value, std::size_t limit);

}  // namespace vop
