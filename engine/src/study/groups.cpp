/*
 * Admits sealed records one at a time, files the accepted ones under their condition, and reduces
 * a condition to mean measures and one diversity figure. take_in_records runs intake_refusal on
 * each record and stores the record with the measures that check produced, so the readers below
 * need not measure again. Those readers go through the entries in intake order and pass over
 * whatever a record lacks. summarize_condition joins them for one condition, and a condition
 * without a group gets zero participants and null means.
 */
#include "study/groups.hpp"

#include <set>

#include "json/json_write.hpp"
#include "receipt/did_key.hpp"
#include "receipt/receipt_verifies.hpp"
#include "receipt/sealed_numbers.hpp"
#include "study/measures/participant.hpp"
#include "study/measures/rows.hpp"
#include "study/member.hpp"
#include "study/protocol.hpp"
#include "study/sums.hpp"
#include "taste/converge/round3.hpp"
#include "versions/make.hpp"

namespace vop::study {
namespace {

// The index counts from zero in the list as it was handed in, accepted records included, so the
// sender can find the element again.
Json refusal(std::size_t index, std::string why) {
    Json out = Json::object();
    out["record"] = static_cast<std::uint64_t>(index);
    out["why"] = std::move(why);
    return out;
}

// The sentence of the first check the element fails, or nothing with its measures filled in.
std::optional<std::string> intake_refusal(const Json& protocol, const std::string& study_id, const Json& element,
                                          Json& measures, const StopAsked& stop_asked) {
    const Json* record = study_member(element, "record");
    if (record == nullptr) return "a sealed record is {record, seal}";
    const Json* seal = study_member(element, "seal");
    if (seal == nullptr) return "the record is not sealed";
    const Json* participant = study_member(*record, "participant");
    if (participant == nullptr || !participant->is_string()) return "the record names no participant";
    // A reference into the element, not a copy: it holds because nothing here changes the record.
    // The seal, the key and the assignment are all checked against this name, which is why it is
    // read first.
    const std::string& who = participant->get_ref<const std::string&>();
    const Json* named = study_member(*record, "protocol");
    // The type test must stand before get_ref, which throws when the value is not a string.
    if (named == nullptr || !named->is_string() || named->get_ref<const std::string&>() != study_id) {
        return "it was made for another study";
    }
    // Its seal could hold for a neighbouring number as well as for this one.
    if (auto unsealable = unsealable_number_message(*record, "the record")) return "its " + *unsealable;
    // The request is rebuilt from this study's id and the participant named in the record, not
    // taken from what the element says about itself.
    if (!receipt_verifies(record_seal_request(study_id, who), *record, *seal)) {
        return "its seal does not verify: it changed after it was sealed";
    }
    // The seal verified, so its key is a canonical curve point: what public_key_from_hex would
    // accept. Writing its did:key from the bytes spares decoding the point a second time.
    const Json* key = study_member(*seal, "key");
    std::optional<std::vector<std::uint8_t>> bytes;
    // bytes stays empty when the key is missing, is not text or does not decode. The test below
    // must ask for that first, because the span reads 32 bytes through the pointer. A seal that
    // verifies shows only that the record is unchanged since some key signed it; matching the
    // did:key ties that key to the participant.
    if (key != nullptr && key->is_string()) bytes = lower_hex_decode(key->get_ref<const std::string&>(), 32);
    if (!bytes || did_key_text(std::span<const std::uint8_t, 32>(bytes->data(), 32)) != who) {
        return "it is sealed by a key other than its participant's";
    }
    // The condition is worked out afresh from the protocol, and the record's own claim is only
    // compared with the result.
    auto assigned = assign_condition(protocol, study_id, who);
    if (!assigned) return assigned.error();
    const Json* claimed = study_member(*record, "condition");
    const Json& expected = (*assigned)["condition"];
    if (claimed == nullptr || *claimed != expected) {
        // A record without a condition is reported as null, the same text as one that holds null.
        return "its condition is " + compact_json_text(claimed ? *claimed : Json(nullptr)) +
               ", and the participant is assigned " + compact_json_text(expected);
    }
    // Measuring comes last, so its work is spent only on records that passed the checks above.
    // measures is written on success alone.
    auto measured = measure_participant(*record, stop_asked);
    if (!measured) return measured.error();
    measures = std::move(measured).value();
    return std::nullopt;
}

}  // namespace

// The records are taken by value because accepted ones are moved out of the list. The result
// carries no mark of a stop, so a caller that must tell a partial intake from a full one has to
// ask stop_asked itself.
Intake take_in_records(const Json& protocol, const std::string& study_id, std::vector<Json> records,
                       const StopAsked& stop_asked) {
    Intake intake;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < records.size(); ++i) {
        Json& element = records[i];
        Json measures;
        if (stop_now(stop_asked)) break;
        if (auto why = intake_refusal(protocol, study_id, element, measures, stop_asked)) {
            intake.refused.push_back(refusal(i, std::move(*why)));
            continue;
        }
        Json& record = element["record"];
        const std::string& who = record["participant"].get_ref<const std::string&>();
        // A name enters seen only after its record passed every check, so a refused record does
        // not use up the participant's place. If records 0, 3 and 5 come from one person and 0 has
        // a broken seal, 3 is accepted and 5 is refused as the second.
        if (!seen.insert(who).second) {
            intake.refused.push_back(refusal(i, "a second record from " + who + ": one record per participant"));
            continue;
        }
        // The condition matched the assignment, which copies a condition's name: a text.
        const Json& condition = record["condition"];
        // The name is copied before the record is moved on the next line; who and condition refer
        // into that record and must not be used after the move.
        const std::string name = condition.is_string() ? condition.get<std::string>() : compact_json_text(condition);
        intake.groups[name].push_back(GroupEntry{std::move(record), std::move(measures)});
        ++intake.included;
    }
    return intake;
}

// A measure that is null or absent gets no entry, which keeps "not measured" apart from a measured
// zero.
std::map<std::string, double> measure_values(const Json& measures) {
    std::map<std::string, double> values;
    if (!measures.is_object()) return values;
    for (const StudyMeasure& m : study_measures()) {
        const Json* at = &measures;
        // An empty place means the measure sits at the top level under its own name. The views are
        // copied into strings because study_member wants a terminated C string; the temporaries
        // last until the call returns.
        if (m.pointer.empty()) {
            at = study_member(measures, std::string(m.name).c_str());
        } else {
            // The table's places are "/object/member": walk the two names.
            const std::string_view path = m.pointer.substr(1);
            // After the leading slash is dropped, a place such as "/selection/rate" splits into
            // "selection" and "rate".
            const std::size_t slash = path.find('/');
            at = study_member(measures, std::string(path.substr(0, slash)).c_str());
            if (at != nullptr) at = study_member(*at, std::string(path.substr(slash + 1)).c_str());
        }
        if (at != nullptr && at->is_number()) values[std::string(m.name)] = at->get<double>();
    }
    return values;
}

// Can be shorter than the group, since entries without the measure are passed over. A null group
// or an unknown measure gives an empty list.
std::vector<double> group_measure_values(const Group* group, std::string_view measure) {
    std::vector<double> values;
    if (group == nullptr) return values;
    for (const GroupEntry& entry : *group) {
        const auto map = measure_values(entry.measures);
        const auto it = map.find(std::string(measure));
        if (it != map.end()) values.push_back(it->second);
    }
    return values;
}

// Reads each stored history again and takes its latest version. Entries whose history is missing,
// unreadable or without a latest version are skipped, so there may be fewer designs than
// participants.
std::vector<taste::CohortProgram> group_final_designs(const Group* group) {
    std::vector<taste::CohortProgram> designs;
    if (group == nullptr) return designs;
    for (const GroupEntry& entry : *group) {
        const Json* history = study_member(entry.record, "history");
        const Json* participant = study_member(entry.record, "participant");
        if (history == nullptr || participant == nullptr || !participant->is_string()) continue;
        auto read = versions::read_history(*history);
        if (!read) continue;
        auto latest = versions::latest_version(read->versions);
        if (!latest) continue;
        designs.push_back({participant->get<std::string>(), latest->source, latest->at});
    }
    return designs;
}

// Gives one row per answer sheet, not per participant, across all conditions: groups in name
// order, then entries in intake order.
std::vector<std::vector<double>> ownership_answer_items(const Groups& groups) {
    std::vector<std::vector<double>> rows;
    for (const auto& [name, group] : groups) {
        for (const GroupEntry& entry : group) {
            const Json* sheets = study_member(entry.record, "ownership");
            if (sheets == nullptr || !sheets->is_array()) continue;
            for (const Json& sheet : *sheets) {
                const Json* items = study_member(sheet, "items");
                if (items == nullptr || !items->is_array()) continue;
                std::vector<double> numbers = collect_numbers(*items);
                // Five matches the number of statements in ownership_items; dropping other lengths
                // gives every row the same columns.
                if (numbers.size() == 5) rows.push_back(std::move(numbers));
            }
        }
    }
    return rows;
}

Json summarize_condition(const std::string& name, const Groups& groups, const StopAsked& stop_asked) {
    const auto found = groups.find(name);
    const Group* group = found == groups.end() ? nullptr : &found->second;
    // The map sorts the measures by name, and the ordered JSON object keeps that order, so the
    // means do not follow the table's order.
    std::map<std::string, Json> means;
    for (const StudyMeasure& m : study_measures()) {
        const std::vector<double> values = group_measure_values(group, m.name);
        // The mean covers only the participants who have the measure; with none it is null, not 0.
        means[std::string(m.name)] = values.empty() ? Json(nullptr) : taste::round3(mean_in_order(values));
    }
    Json means_json = Json::object();
    for (auto& [measure, value] : means) means_json[measure] = std::move(value);

    Json vendi(nullptr);
    std::optional<std::string> why_no_vendi;
    const std::vector<taste::CohortProgram> designs = group_final_designs(group);
    // Too many designs leave the figure null with a reason beside it. With none or one there is
    // nothing to compare, and it stays null without a reason.
    if (designs.size() > taste::max_cohort_programs) {
        why_no_vendi = "the condition has " + std::to_string(designs.size()) + " final designs, and one cohort compares "
                       "at most " + std::to_string(taste::max_cohort_programs);
    } else if (designs.size() >= 2) {
        auto cohort = taste::converge_cohort(designs, {}, 0, stop_asked);
        // A failed or stopped comparison does not fail the summary: its message goes beside the
        // null, and the means still stand.
        if (cohort && cohort->is_object() && cohort->contains("vendi")) vendi = (*cohort)["vendi"];
        else if (!cohort) why_no_vendi = cohort.error();
    }
    Json out = Json::object();
    out["condition"] = name;
    out["participants"] = static_cast<std::uint64_t>(group ? group->size() : 0);
    out["means"] = std::move(means_json);
    out["final_designs_vendi"] = std::move(vendi);
    if (why_no_vendi) out["final_designs_vendi_why"] = std::move(*why_no_vendi);
    return out;
}

}  // namespace vop::study
