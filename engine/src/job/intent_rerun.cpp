/*
 * Builds the request that runs a program again for an intent, and provides small helpers for
 * recording and wording the outcome.
 */
#include "job/intent_rerun.hpp"

#include <optional>
#include <string_view>

namespace vop::verdict {
namespace {

// A value of another kind, such as -1 or 5.0, is treated as absent, so the seed falls through to
// the next source.
std::optional<std::uint64_t> whole_member(const Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(key);
    if (found == object.end() || !found->is_number_unsigned()) return std::nullopt;
    return found->get<std::uint64_t>();
}

}  // namespace

Json rerun_request(const Json& intent, const Json& request, const std::string& qasm) {
    std::uint64_t seed = 1;
    if (auto own = whole_member(intent, "seed")) {
        seed = *own;
    } else if (auto job = whole_member(request, "seed")) {
        seed = *job;
    }
    Json out = Json::object();
    out["qasm"] = qasm;
    Json shots = 1;
    if (intent.is_object()) {
        // Copied as it stands, without a check of its kind or range; for a sampled intent
        // read_intent has already bounded it.
        if (auto found = intent.find("shots"); found != intent.end()) shots = *found;
    }
    out["shots"] = std::move(shots);
    out["seed"] = seed;
    if (request.is_object()) {
        for (const char* key : {"method", "noise", "options", "target", "params"}) {
            auto found = request.find(key);
            if (found != request.end() && !found->is_null()) out[key] = *found;
        }
    }
    return out;
}

void mark_unchecked(Json& record, const std::string& why) {
    record["outcome"] = "unchecked";
    record["strength"] = "none";
    record["why"] = why;
}

std::string mebibytes_text(std::uint64_t bytes) {
    // Rounds up by the remainder instead of adding to `bytes` first, which could overflow. 1048577
    // bytes give 1 + 1 = 2 MiB, and 0 gives 0.
    const std::uint64_t mebibytes = bytes / 1048576 + (bytes % 1048576 != 0 ? 1 : 0);
    return std::to_string(mebibytes) + " MiB";
}

}  // namespace vop::verdict
