// The stored-job checks owned by later subsystems. Each body below is what exists today; the
// comment at a body says which check its subsystem still has to put there.
#include "job/kind_checks.hpp"

#include "job/provider_result_check.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "job/documents.hpp"
#include "job/sets.hpp"
#include "job/wasmq/check.hpp"
#include "receipt/merkle.hpp"

namespace vop {

namespace {

// The value at a path of member names, or null when a step is missing or not an object.
const Json& lookup(const Json& document, std::initializer_list<const char*> names) {
    // Static, so that the returned reference outlives the call when nothing is found. Callers
    // cannot tell a missing value from a stored null.
    static const Json kNull = nullptr;
    const Json* found = json_at(document, names);
    return found ? *found : kNull;
}

// An integer held as an integer (not as a floating-point number), from 0 up.
bool is_non_negative_integer(const Json& value) {
    // The second test is for values built in code: a C++ int 5 is stored as signed, while a parsed
    // 5 is stored as unsigned.
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

// The items are exactly the jobs the set's request derives, compared by their canonical text,
// each at its own index.
bool items_are_derived(const Json& request, const Json& items) {
    const auto derived = derive_set_items(request);
    // A request that derives no set fails here, and equal sizes keep the index into `derived`
    // below in range.
    if (!derived || derived->size() != items.size()) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Json& item = items[i];
        const Json& index = lookup(item, {"index"});
        if (!is_non_negative_integer(index) || index.get<std::uint64_t>() != i) return false;
        const DerivedSetItem& expected = (*derived)[i];
        if (canonical_json(lookup(item, {"request"})) != canonical_json(expected.job)) return false;
        // The point is compared only when the derivation gives one; an item lacking it then
        // compares as null.
        if (expected.point && canonical_json(lookup(item, {"point"})) != canonical_json(*expected.point)) return false;
    }
    return true;
}

}  // namespace

// A local static is built on first use, so hooks can be installed whatever the initialisation
// order of other files. Access is not synchronised, so install them before other threads run
// checks.
PlannerHooks& installed_planner_hooks() {
    static PlannerHooks hooks;
    return hooks;
}

void install_planner_hooks(PlannerHooks hooks) { installed_planner_hooks() = std::move(hooks); }

// Without the hook the result stays unchanged.
void planner_kept_record(const Json& request, Json& result, bool planner_only) {
    const PlannerHooks& hooks = installed_planner_hooks();
    if (hooks.kept_record) hooks.kept_record(request, result, planner_only);
}

std::vector<std::string> check_planner_record(const Json& request, const Json& result) {
    const PlannerHooks& hooks = installed_planner_hooks();
    if (!hooks.check_record) return {};
    // Each word once, in the order first given.
    std::vector<std::string> words;
    for (std::string& word : hooks.check_record(request, result)) {
        if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
    }
    return words;
}

std::optional<Json> planner_summary(const Json& result) {
    // The member's presence alone decides whether there is a summary. Each value missing below is
    // shown as null, so the summary has the same members every time.
    if (!json_member(result, "planner")) return std::nullopt;
    Json summary = Json::object();
    summary["choice"] = lookup(result, {"planner", "choice"});
    summary["wanted"] = lookup(result, {"planner", "wanted"});
    summary["class"] = lookup(result, {"accuracy", "class"});
    summary["stable_choice"] = lookup(result, {"planner", "stable", "choice"});
    summary["kept"] = lookup(result, {"planner", "kept"});
    summary["shadow_ran"] = lookup(result, {"shadow", "ran"});
    summary["shadow_total_variation"] = lookup(result, {"shadow", "distance", "total_variation"});
    return summary;
}

ProviderCheck verify_provider_result(const Json& request, const Json& result) {
    ProviderResultFindings findings = check_provider_job_result(request, result);
    return ProviderCheck{std::move(findings.problems), std::move(findings.provider)};
}

std::vector<std::string> verify_wasmq_job(const Json& request, const Json& result) {
    return wasmq::verify_wasmq_job(request, result);
}

LandscapeCheckHooks& installed_landscape_check_hooks() {
    static LandscapeCheckHooks hooks;
    return hooks;
}

void install_landscape_check_hooks(LandscapeCheckHooks hooks) { installed_landscape_check_hooks() = std::move(hooks); }

LandscapeCheck check_landscape_job(const Json& request, const Json& result, std::vector<std::string> leading) {
    const LandscapeCheckHooks& hooks = installed_landscape_check_hooks();
    // An installed hook takes over entirely, including what becomes of `leading`.
    if (hooks.check) return hooks.check(request, result, std::move(leading));
    LandscapeCheck check;
    check.problems = std::move(leading);
    check.record = Json::object();
    // Copies the list after `leading` has been moved into it, so the record and the problems
    // agree.
    check.record["problems"] = check.problems;
    check.record["replayed"] = false;
    return check;
}

// Judges a set in layers: the receipt signs the result without its items, the result's root
// commits to a leaf per item, and each item's path ties it to that root. The request must also
// derive exactly these items. "valid" needs all of it, while the other members show which layer
// failed.
Json verify_set(const Json& document) {
    static const Json kNoItems = Json::array();
    const Json& request = lookup(document, {"request"});
    const Json& result = lookup(document, {"result"});
    const Json& receipt = lookup(document, {"result", "receipt"});
    const bool is_signed = verify_receipt(request, strip_set_members(result), receipt).empty();
    const Json* items_member = json_member(result, "items");
    const Json& items = items_member && items_member->is_array() ? *items_member : kNoItems;
    const Json* root_member = json_member(result, "root");
    const std::string root_text = root_member && root_member->is_string() ? root_member->get<std::string>() : "";

    // Each item's leaf, or nothing when its outcome is malformed.
    std::vector<Digest32> leaves;
    bool leaves_ok = true;
    for (const Json& item : items) {
        const Json* error = json_member(item, "error");
        const Json* item_result = json_member(item, "result");
        const Json& item_request = lookup(item, {"request"});
        // An item must have exactly one outcome: an error text without a result, or a result
        // without an error text. Both or neither makes the set malformed. An "error" that is not a
        // string does not count as one.
        if (error && error->is_string() && !item_result) {
            leaves.push_back(job_error_digest(item_request, error->get<std::string>()));
        } else if (item_result && !(error && error->is_string())) {
            leaves.push_back(job_digest(item_request, *item_result));
        } else {
            // Stopping leaves `leaves` shorter than `items`, so it must not be indexed unless
            // leaves_ok holds.
            leaves_ok = false;
            break;
        }
    }
    // The root is recomputed from all leaves and compared as hex text. The string test keeps a
    // missing root from being compared as an empty text.
    const bool root_ok = leaves_ok && root_member && root_member->is_string() &&
                         root_text == hex_digest(merkle_root(leaves));

    const Json& count = lookup(result, {"count"});
    const bool count_is_index = is_non_negative_integer(count);
    const auto root = decode_hash(root_member);
    // With no items the loop is skipped and this stays true; validity then still rests on the root
    // and on count_ok, which needs the signature.
    bool sealed = true;
    for (std::size_t i = 0; sealed && i < items.size(); ++i) {
        const Json& item = items[i];
        const Json& index = lookup(item, {"index"});
        const bool index_ok = is_non_negative_integer(index);
        // These tests guard the reads below: leaves[i], the two integer conversions and *root. An
        // unsigned set has no sealed items, as its root and count are not vouched for.
        if (!index_ok || !count_is_index || !root || !item.is_object() || !leaves_ok || !is_signed) {
            sealed = false;
            break;
        }
        const Json* error = json_member(item, "error");
        // A failed run has no result to judge, so only its leaf and path are checked. A finished
        // job must also pass the judgement for a single job.
        if (!(error && error->is_string())) {
            if (!job_report_valid(classify_job_parts(lookup(item, {"request"}), lookup(item, {"result"})))) {
                sealed = false;
                break;
            }
        }
        const auto path = decode_hash_path(json_member(item, "path"));
        // The path is checked at the item's stated index, not at its position; items_are_derived
        // is what requires the two to be equal.
        sealed = path && merkle_verify_path(leaves[i], index.get<std::uint64_t>(), count.get<std::uint64_t>(), *path, *root);
    }

    // Nothing is derived from a request whose receipt does not verify.
    const bool derived = is_signed && items_are_derived(request, items);
    // The signed count must match the list: a count of 4 with 3 items fails.
    const bool count_ok = derived && count_is_index && count.get<std::uint64_t>() == items.size();
    Json answer = Json::object();
    answer["valid"] = root_ok && sealed && count_ok;
    answer["signed"] = is_signed;
    answer["derived"] = derived;
    answer["items"] = items.size();
    answer["items_sealed"] = sealed;
    answer["root"] = root_ok;
    const Json* key = json_member(receipt, "key");
    answer["key"] = key ? *key : Json(nullptr);
    return answer;
}

std::vector<std::string> cap_problem_list(const std::vector<std::string>& messages) {
    constexpr std::size_t kMaxMessages = 64;
    constexpr std::size_t kMaxBytes = 256;
    std::vector<std::string> capped;
    for (std::size_t i = 0; i < messages.size() && i < kMaxMessages; ++i) {
        std::string text = messages[i];
        if (text.size() > kMaxBytes) {
            // Steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is split.
            // If a three-byte character starts at byte 255, byte 256 is a continuation and the cut
            // moves to 255. The ellipsis is added on top of the limit.
            std::size_t cut = kMaxBytes;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            text.resize(cut);
            text += "\u2026";
        }
        capped.push_back(std::move(text));
    }
    // 70 messages give 64 entries and then "and 6 more", so the list can hold 65.
    if (messages.size() > kMaxMessages) capped.push_back("and " + std::to_string(messages.size() - kMaxMessages) + " more");
    return capped;
}

}  // namespace vop
