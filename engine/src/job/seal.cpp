/*
 * Completes a run's result and signs it. seal_job_result adds the energy and the planner's record,
 * while sealed_answer takes the result as it stands; both then round inexact integers, sign
 * request and result, and attach the receipt, in that order. A change to the result after signing
 * would no longer match what the receipt was made from.
 */
#include "job/seal.hpp"

#include <vector>

#include <nlohmann/json.hpp>

#include "job/kind_checks.hpp"

namespace vop {

Json unmetered_energy() {
    Json energy = Json::object();
    energy["unmetered"] = "the desktop app does not meter a run's energy";
    return energy;
}

// An empty string is a real answer: the value itself is the changed number. Leading dots are
// stripped, so a walked path ".a.b" is returned as "a.b".
std::optional<std::string> changed_number_path(const Json& value) {
    std::string path;
    if (!changed_number_walk(value, path)) return std::nullopt;
    const auto first = path.find_first_not_of('.');
    return first == std::string::npos ? std::string() : path.substr(first);
}

void round_inexact_numbers(Json& root) {
    // Every value is visited once from a stack of our own, so no nesting exhausts the call stack.
    // Room for a document a few levels deep, so a small one is walked without the stack growing.
    std::vector<Json*> pending;
    pending.reserve(64);
    pending.push_back(&root);
    while (!pending.empty()) {
        Json& value = *pending.back();
        pending.pop_back();
        // An integer of at most 2^53 in size is held exactly by a double: nothing to look at.
        constexpr std::uint64_t exact = std::uint64_t{1} << 53;
        if (value.is_number_unsigned()) {
            const auto u = value.get<Json::number_unsigned_t>();
            // 9007199254740993 (2^53 + 1) has no double of its own and becomes 9007199254740992.0,
            // while 2^53 + 2 has one and stays an integer.
            if (u > exact && changed_number_path(value)) value = static_cast<double>(u);
        } else if (value.is_number_integer()) {
            const auto i = value.get<Json::number_integer_t>();
            const bool small = i >= -static_cast<std::int64_t>(exact) && i <= static_cast<std::int64_t>(exact);
            if (!small && changed_number_path(value)) value = static_cast<double>(i);
        } else if (value.is_array() || value.is_object()) {
            // The stacked pointers stay valid because the walk only replaces numbers in place and
            // never resizes a container.
            for (Json& item : value) pending.push_back(&item);
        }
    }
}

Result<Json> seal_job_result(const Json& request, const SealPlan& plan, Json result, const SigningKey& key,
                             const Json& energy) {
    if (result.is_null()) result = Json::object();
    if (!result.is_object())
        return fail("the worker's result is not a JSON object, so it cannot be sealed: the run failed");
    // Energy and the planner's record go in before the rounding, so their numbers are rounded and
    // signed with the rest.
    result["energy"] = energy;
    planner_kept_record(request, result, false);
    round_inexact_numbers(result);
    Json receipt = sign_receipt(key, request, result);
    result["receipt"] = std::move(receipt);

    Json document = Json::object();
    document["status"] = "done";
    document["method"] = std::string(plan.method);
    document["why"] = std::string(plan.why);
    Json estimate = Json::object();
    estimate["memory_bytes"] = plan.memory_bytes;
    estimate["work"] = plan.work;
    document["estimate"] = std::move(estimate);
    document["request"] = request;
    document["result"] = std::move(result);
    return document;
}

Json sealed_answer(const SigningKey& key, Json request, Json result) {
    round_inexact_numbers(result);
    Json receipt = sign_receipt(key, request, result);
    result["receipt"] = std::move(receipt);
    Json answer = Json::object();
    answer["request"] = std::move(request);
    answer["result"] = std::move(result);
    return answer;
}

}  // namespace vop
