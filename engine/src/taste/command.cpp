/*
 * Runs one named operation on JSON arguments and returns compact JSON text or a failure message.
 * The inputs and the profile are decoded before the name is looked at, so a malformed one fails
 * even a call that would not use it. Each branch then passes typed values to the ranking, choice,
 * summary or feature code and renders the answer. The profile is a local value built from the
 * arguments, so a new choice reaches the caller only through the returned text.
 */
#include "taste/command.hpp"

#include "json/json_text.hpp"
#include "json/json_write.hpp"
#include "qasm/elab.hpp"
#include "qasm/inputs_json.hpp"
#include "taste/choice.hpp"
#include "taste/rank.hpp"
#include "taste/summary.hpp"

namespace vop::taste {
namespace {

// The pointer leads into `args`, so it is good only while `args` lives. A member written as JSON
// null is present and comes back non-null, so callers still check the type.
const Json* member_of(const Json& args, const char* name) {
    if (!args.is_object()) return nullptr;
    const auto it = args.find(name);
    return it == args.end() ? nullptr : &*it;
}

// Whole numbers from zero up: 7 gives 7, while -1, 7.0 and "7" give nothing.
std::optional<std::uint64_t> whole_at(const Json* at) {
    if (at == nullptr) return std::nullopt;
    if (at->is_number_unsigned()) return at->get<std::uint64_t>();
    if (at->is_number_integer() && at->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(at->get<std::int64_t>());
    return std::nullopt;
}

std::string features_text(const FeatureMap& features) {
    Json map = Json::object();
    for (const auto& [name, x] : features) map[name] = x;
    Json out = Json::object();
    out["features"] = std::move(map);
    return compact_json_text(out);
}

}  // namespace

Result<std::string> taste_command(const std::string& name, std::string_view args_text, const StopAsked& stop_asked) {
    auto parsed = read_json_text(args_text);
    if (!parsed) return fail(name + ": the arguments are not JSON: " + parsed.error());
    const Json& args = *parsed;

    qasm::ProgramInputs inputs;
    if (const Json* given = member_of(args, "inputs")) {
        auto read = qasm::program_inputs_of(*given);
        if (!read) return fail(name + ": " + read.error());
        inputs = std::move(read).value();
    }
    // With no profile given, the default-constructed one meets the same form check below.
    Profile profile;
    if (const Json* given = member_of(args, "profile")) {
        auto read = read_taste_profile(*given);
        if (!read) return fail("the taste profile is not one: " + read.error());
        profile = std::move(read).value();
    }
    if (profile.taste != 1) {
        return fail("a taste profile of form " + std::to_string(profile.taste) + "; this engine reads form 1");
    }
    const Json* task_member = member_of(args, "task");
    // A missing or non-string task falls back to "equivalent" instead of failing the call.
    const std::string task = task_member && task_member->is_string() ? task_member->get<std::string>() : "equivalent";

    if (name == "rank" || name == "next") {
        auto candidates = read_candidates(args);
        if (!candidates) return fail(candidates.error());
        // The failure is only a starting value; both branches assign over it before it is tested.
        Result<Json> answer = fail("");
        if (name == "rank") {
            const Json* dial = member_of(args, "dial");
            answer = rank_candidates(profile.choices, *candidates, inputs, dial && dial->is_number() ? dial->get<double>() : 0.0);
        } else {
            answer = next_pair(profile.choices, *candidates, inputs, task, stop_asked);
        }
        if (!answer) return fail(answer.error());
        return compact_json_text(*answer);
    }
    if (name == "summary") return compact_json_text(taste_summary(profile));
    if (name == "choose") {
        const Json* chosen = member_of(args, "chosen");
        if (!chosen || !chosen->is_string()) return fail(name + ": give \"chosen\"");
        const Json* other = member_of(args, "other");
        if (!other || !other->is_string()) return fail(name + ": give \"other\"");
        const Json* part_member = member_of(args, "part");
        std::optional<std::string> part;
        if (part_member && part_member->is_string()) part = part_member->get<std::string>();
        // A missing, negative or fractional time is passed on as 0, so it does not stop the
        // choice.
        const std::uint64_t at = whole_at(member_of(args, "at")).value_or(0);
        auto recorded = record_choice(profile, chosen->get_ref<const std::string&>(), other->get_ref<const std::string&>(),
                                      part, task, inputs, at);
        if (!recorded) return fail(recorded.error());
        Json out = Json::object();
        out["how"] = recorded->contains("how") ? (*recorded)["how"] : Json(nullptr);
        // Taken after record_choice has changed the local profile, so the summary and the written
        // profile both include the new choice.
        out["summary"] = taste_summary(profile);
        out["profile"] = write_profile(profile);
        return compact_json_text(out);
    }
    if (name == "features") {
        const Json* qasm_member = member_of(args, "qasm");
        if (!qasm_member || !qasm_member->is_string()) return fail(name + ": give \"qasm\"");
        // A reference into `parsed`, which outlives its use here; the features are drawn from the
        // text and the program together.
        const std::string& text = qasm_member->get_ref<const std::string&>();
        auto program = qasm::qasm_read_with_inputs(text, inputs);
        if (!program) return fail("it does not read: " + program.error());
        return features_text(program_features(text, *program));
    }
    return fail(name + ": no such call on the taste model");
}

}  // namespace vop::taste
