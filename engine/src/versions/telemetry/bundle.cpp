/*
 * Picks out the correctness records that count as failures and reshapes them into test cases.
 * conformance_bundle takes the records from its arguments and runs conformance_cases over them,
 * which asks reason_of about each entry and hands every finished case to a callback. Fields are
 * looked up through member, so one that is missing, or sought in something that is no object,
 * reads as absent instead of throwing.
 */
#include "versions/telemetry/bundle.hpp"

#include "job/refusal.hpp"
#include "qasm/catalog.hpp"

namespace vop::versions::telemetry {
namespace {

constexpr const char* about =
    "The answers a model gave that the engine did not check as holding, or that the person rejected, from a "
    "correctness record kept on the person's device: each the program the model wrote, what it was asked, its "
    "intent and the verdict it got.";

// The pointer leads into `value` and is good only while that lives unchanged. A member that is
// present but null gives a pointer to null, not nullptr.
const Json* member(const Json& value, const char* name) {
    if (!value.is_object()) return nullptr;
    auto found = value.find(name);
    return found == value.end() ? nullptr : &*found;
}

// Job codes are looked up first, and a code found there is settled by its job outcome alone. A
// code in neither catalogue is no refusal.
bool refusal(const std::string& code) {
    if (const JobCodeEntry* job = find_job_code(code)) {
        return job->outcome == JobOutcome::Refused || job->outcome == JobOutcome::Dropped;
    }
    const qasm::CodeEntry* program = qasm::find_code(code);
    return program != nullptr && program->outcome == qasm::Outcome::Refused;
}

// Why the entry is a case, or nothing when it gives none.
std::optional<std::string> reason_of(const Json& entry) {
    // The first reason found wins, so a rejection hides any codes, and codes hide what the verdict
    // says.
    const Json* decision = member(entry, "decision");
    if (decision != nullptr && decision->is_string() && decision->get_ref<const std::string&>() == "rejected") {
        return "the person rejected it";
    }
    const auto codes = refusal_codes(entry);
    if (!codes.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < codes.size(); ++i) joined += (i ? ", " : "") + codes[i];
        return "it drew " + joined;
    }
    const Json* verdict = member(entry, "verdict");
    const Json* level = verdict != nullptr ? member(*verdict, "level") : nullptr;
    if (level == nullptr || !level->is_string()) return "no verdict";
    const std::string& text = level->get_ref<const std::string&>();
    if (text == "parsed" || text == "refused") return "checked only as " + text;
    // Without an intent, "executed" goes on to the next test, where only an explicit false in
    // "holds" makes a case; an absent or null "holds" does not.
    if (text == "executed" && member(entry, "intent") != nullptr) return "its intent went unchecked";
    const Json* holds = member(*verdict, "holds");
    if (holds != nullptr && holds->is_boolean() && !holds->get<bool>()) return "its intent did not hold";
    return std::nullopt;
}

Json copied(const Json* value) { return value != nullptr ? *value : Json(nullptr); }

}  // namespace

// Keeps the order and any repeats of the entry's codes, dropping those that are not refusals.
std::vector<std::string> refusal_codes(const Json& entry) {
    std::vector<std::string> out;
    const Json* codes = member(entry, "codes");
    if (codes == nullptr || !codes->is_array()) return out;
    for (const Json& code : *codes) {
        if (code.is_string() && refusal(code.get_ref<const std::string&>())) out.push_back(code.get<std::string>());
    }
    return out;
}

void conformance_cases(const Json& entries, const std::function<void(Json)>& take) {
    std::uint64_t number = 0;
    for (const Json& entry : entries) {
        auto reason = reason_of(entry);
        if (!reason) continue;
        // Counts cases, not entries: if only the first and third of three entries qualify, they
        // become failure-1 and failure-2.
        ++number;
        Json c = Json::object();
        c["name"] = "failure-" + std::to_string(number);
        c["covers"] = Json::array({*reason});
        if (const Json* run = member(entry, "run")) {
            c["run"] = *run;
        } else {
            Json shots = Json::object();
            shots["shots"] = 100;
            c["run"] = std::move(shots);
        }
        const Json* verdict = member(entry, "verdict");
        Json expect = Json::object();
        expect["level"] = copied(verdict != nullptr ? member(*verdict, "level") : nullptr);
        expect["holds"] = copied(verdict != nullptr ? member(*verdict, "holds") : nullptr);
        // The full list of codes is copied, not just the refusals quoted in the reason. An absent
        // level, holds or codes becomes null, so "expect" has all three keys.
        expect["codes"] = copied(member(entry, "codes"));
        c["expect"] = std::move(expect);
        // Pairs of the entry's name and the case's name. Unlike in "expect", an absent member is
        // left out.
        for (const auto& [from, to] : {std::pair{"program", "qasm"}, std::pair{"task", "ask"}, std::pair{"intent", "intent"},
                                       std::pair{"model", "model"}, std::pair{"receipt", "receipt"}}) {
            if (const Json* value = member(entry, from)) c[to] = *value;
        }
        take(std::move(c));
    }
}

Json conformance_bundle(const Json& args) {
    Json cases = Json::array();
    const Json* records = member(args, "records");
    // Missing records, or records that are no array, give a bundle with an empty case list, not an
    // error.
    if (records != nullptr && records->is_array()) conformance_cases(*records, [&](Json c) { cases.push_back(std::move(c)); });
    Json out = Json::object();
    out["format"] = bundle_format;
    out["about"] = about;
    out["cases"] = std::move(cases);
    return out;
}

}  // namespace vop::versions::telemetry
