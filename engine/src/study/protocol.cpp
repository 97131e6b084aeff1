/*
 * Checks a study protocol rule by rule, builds the request objects that seals are made over, and
 * derives a participant's condition from a hash. The check stops at the first broken rule, so the
 * order of the rules decides which message a caller sees; the condition names it gathers on the
 * way are what the control is then tested against. The measure table is the single source for the
 * names accepted as primary. Assignment keeps no state: it depends only on the digest, the
 * participant and the list of conditions.
 */
#include "study/protocol.hpp"

#include <set>

#include "receipt/digest.hpp"
#include "receipt/sealed_numbers.hpp"
#include "study/features.hpp"
#include "study/member.hpp"

namespace vop::study {
namespace {

std::string needs_member(std::string_view name) { return "the protocol needs \"" + std::string(name) + "\""; }

template <class Names>
std::string joined_names(const Names& names) {
    std::string out;
    for (std::string_view n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

// Fills names as it goes, and check_protocol later looks the control up in that set.
Status check_conditions(const Json& conditions, std::set<std::string>& names) {
    for (const Json& condition : conditions) {
        const Json* name = study_member(condition, "name");
        if (name == nullptr || !name->is_string()) return fail("each condition needs a name");
        const std::string& text = name->get_ref<const std::string&>();
        // The insert doubles as the duplicate test: it reports false when the name is already
        // there.
        if (!names.insert(text).second) return fail(text + ": two conditions have this name");
        const Json* flags = study_member(condition, "flags");
        // Flags are optional: a condition without them passes, and assign_condition answers it
        // with an empty object.
        if (flags == nullptr || !flags->is_object()) continue;
        for (const auto& [flag, value] : flags->items()) {
            // An unknown flag and a known one with a non-boolean value share one message, which
            // lists the known flags.
            if (!is_flag_name(flag) || !value.is_boolean()) {
                return fail(text + ": " + flag + " is not a flag (flags: " + joined_names(feature_names()) +
                            "), or is not true or false");
            }
        }
    }
    return {};
}

Status check_analysis(const Json& analysis) {
    const Json* resamples = study_member(analysis, "resamples");
    if (resamples == nullptr || !is_whole_number(*resamples)) return fail("analysis.resamples: a whole number");
    // The whole-number test above makes this read sound: a negative value or a fraction has
    // already been refused.
    const std::uint64_t r = resamples->get<std::uint64_t>();
    if (r < 100 || r > 1'000'000) return fail("analysis.resamples: 100 to 1,000,000");
    const Json* seed = study_member(analysis, "seed");
    if (seed == nullptr || !is_whole_number(*seed)) return fail("analysis.seed: a whole number");
    const Json* level = study_member(analysis, "level");
    if (level == nullptr || !level->is_number()) return fail("analysis.level: as 0.95");
    const double l = level->get<double>();
    // Written as a negated range so that NaN, which fails both comparisons, is refused. 0.5 is
    // allowed and 1 is not.
    if (!(l >= 0.5 && l < 1.0)) return fail("analysis.level: between 0.5 and 1");
    return {};
}

}  // namespace

const std::vector<StudyMeasure>& study_measures() {
    // Built once on first use and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<StudyMeasure> table{
        {"quality", "the share of the participant's edits, proved equal to what they replaced, that made it cheaper",
         "/quality/share"},
        {"quality_trend", "how that share moved over their history (later half less earlier half)", "/quality/trend"},
        {"selection", "how often they took the engine's best of the candidates shown", "/selection/rate"},
        {"calibration_off", "how far their predicted share was from the run's, on average", "/calibration/mean_off"},
        {"calibration_slope", "the slope of the run's share on their prediction (1 is calibrated)", "/calibration/slope"},
        {"unassisted", "their mean probe score, done without the assistant (1 matches the reference)", "/unassisted/mean"},
        {"ownership", "their mean answer on the ownership items, 1 to 7", "/ownership/mean"},
        {"authorship", "their share of the program's gates, by the history", ""},
        {"novelty", "the mean distance of their designs from the known constructions", "/novelty/mean"},
        {"diversity", "the Vendi score of their distinct designs", "/diversity/vendi"},
        {"convergence", "a model's share of their program's gates", "/convergence/share"},
    };
    return table;
}

// The views point at the table's string literals, so they outlive the returned vector.
std::vector<std::string_view> measure_names() {
    std::vector<std::string_view> names;
    for (const StudyMeasure& m : study_measures()) names.push_back(m.name);
    return names;
}

bool is_measure_name(std::string_view name) {
    for (const StudyMeasure& m : study_measures()) {
        if (m.name == name) return true;
    }
    return false;
}

// A non-negative integer may be stored as unsigned or as signed, depending on how the JSON was
// built, so both forms are tried. 3 passes; -3 and 3.0 do not.
bool is_whole_number(const Json& value) {
    if (value.is_number_unsigned()) return true;
    return value.is_number_integer() && value.get<std::int64_t>() >= 0;
}

Result<Json> check_protocol(const Json& protocol) {
    const Json* study = study_member(protocol, "study");
    if (study == nullptr) return fail(needs_member("study"));
    if (!study->is_string() || study->get_ref<const std::string&>().empty()) return fail("the study needs a name");

    const Json* hypotheses = study_member(protocol, "hypotheses");
    if (hypotheses == nullptr) return fail(needs_member("hypotheses"));
    // An empty list fails here, and in the loop below a single element that is not a string fails
    // the whole list.
    bool texts = hypotheses->is_array() && !hypotheses->empty();
    if (texts) {
        for (const Json& h : *hypotheses) texts = texts && h.is_string();
    }
    if (!texts) return fail("the protocol needs hypotheses: one sentence or more, written before any data");

    const Json* primary = study_member(protocol, "primary");
    if (primary == nullptr) return fail(needs_member("primary"));
    if (!primary->is_string()) return fail("primary: a measure's name");
    if (!is_measure_name(primary->get_ref<const std::string&>())) {
        return fail(primary->get<std::string>() + ": the primary measure is one of " + joined_names(measure_names()));
    }

    const Json* conditions = study_member(protocol, "conditions");
    if (conditions == nullptr) return fail(needs_member("conditions"));
    if (!conditions->is_array()) return fail("conditions: a list");
    if (conditions->size() < 2) return fail("a study compares two conditions or more");
    std::set<std::string> names;
    // Has to run before the control is tested, since it fills the set of names.
    if (auto checked = check_conditions(*conditions, names); !checked) return fail(checked.error());

    const Json* control = study_member(protocol, "control");
    if (control == nullptr) return fail(needs_member("control"));
    if (!control->is_string()) return fail("control: a condition's name");
    if (names.count(control->get<std::string>()) == 0) {
        return fail(control->get<std::string>() + ": the control is not one of the conditions");
    }

    const Json* analysis = study_member(protocol, "analysis");
    if (analysis == nullptr) return fail(needs_member("analysis"));
    if (auto checked = check_analysis(*analysis); !checked) return fail(checked.error());
    // The seal writes numbers as doubles: a seed past 2^53 would share its study id with its
    // neighbours, and could be picked after the data.
    if (auto unsealable = unsealable_number_message(protocol, "the protocol")) return fail(*unsealable);
    // The protocol goes back unchanged, including members that no rule here looks at.
    return protocol;
}

Json protocol_seal_request() {
    Json request = Json::object();
    request["study_protocol"] = 1;
    return request;
}

// Ties a record's seal to one study and one participant: a seal made under one pair does not
// answer a request for another.
Json record_seal_request(std::string_view protocol, std::string_view participant) {
    Json request = Json::object();
    request["study_record"] = std::string(protocol);
    request["participant"] = std::string(participant);
    return request;
}

// The same digest and participant give the same condition on each call. The choice is an index, so
// reordering the conditions can change it.
Result<Json> assign_condition(const Json& protocol, std::string_view digest, std::string_view participant) {
    const Json* conditions = study_member(protocol, "conditions");
    if (conditions == nullptr || !conditions->is_array() || conditions->empty()) {
        // An empty list is refused here because the modulo below would divide by zero.
        return fail("the protocol has no conditions to assign");
    }
    Blake3 hasher;
    hasher.update(digest);
    // The separator keeps "ab" with "c" apart from "a" with "bc", which would otherwise hash the
    // same bytes.
    hasher.update("|");
    hasher.update(participant);
    const Digest32 hash = hasher.finish();
    std::uint64_t word = 0;
    // Runs from byte 7 down to byte 0, so byte 0 ends up lowest whatever the machine's byte order.
    // Bytes 5, 1 and then zeros give 5 + 256 = 261.
    for (int i = 7; i >= 0; --i) word = (word << 8) | hash[static_cast<std::size_t>(i)];
    // A word of 261 picks index 1 of two conditions, since 261 % 2 is 1, and index 0 of three.
    const Json& chosen = (*conditions)[static_cast<std::size_t>(word % conditions->size())];
    Json answer = Json::object();
    const Json* name = study_member(chosen, "name");
    answer["condition"] = name ? *name : Json(nullptr);
    const Json* flags = study_member(chosen, "flags");
    answer["flags"] = flags ? *flags : Json::object();
    return answer;
}

}  // namespace vop::study
