/*
 * Turns one named call with JSON text arguments into compact JSON text. study_command parses the
 * text and gives the value to run_operation, which compares the name with its branches in turn,
 * picks out the members that branch needs and hands them to the function that does the work. A
 * missing member, or a wrong type where one is tested, ends the call with a message, and errors
 * from the called functions pass through as their own text. The three listing calls for measures,
 * flags and probes read fixed tables and ignore the arguments.
 */
#include "study/command.hpp"

#include "json/json_text.hpp"
#include "json/json_write.hpp"
#include "study/analysis.hpp"
#include "study/features.hpp"
#include "study/measures/participant.hpp"
#include "study/member.hpp"
#include "study/probes.hpp"
#include "study/protocol.hpp"
#include "study/seals.hpp"

namespace vop::study {
namespace {

// Words the message for a missing argument: for "assign" and "sealed" it gives assign: give
// "sealed".
std::string give(std::string_view op, const char* argument) {
    return std::string(op) + ": give \"" + argument + "\"";
}

// The caller chooses the key of the first column, so one loop serves both "measure" and "flag"
// lists. Row order is kept, and the views are copied into strings so the answer owns its text.
Json described_list(const char* key, const std::vector<std::pair<std::string_view, std::string_view>>& rows) {
    Json out = Json::array();
    for (const auto& [name, what] : rows) {
        Json row = Json::object();
        row[key] = std::string(name);
        row["what"] = std::string(what);
        out.push_back(std::move(row));
    }
    return out;
}

// Each matching branch returns, so reaching the last line means the name matched none of them. A
// new operation needs its own branch above that line.
Result<Json> run_operation(const std::string& name, const Json& args, const SigningKey& key,
                           const StopAsked& stop_asked) {
    if (name == "seal_protocol") {
        const Json* protocol = study_member(args, "protocol");
        if (protocol == nullptr) return fail("give \"protocol\"");
        return seal_protocol(*protocol, key);
    }
    if (name == "open_protocol") {
        const Json* sealed = study_member(args, "sealed");
        if (sealed == nullptr) return fail(give(name, "sealed"));
        // Opening yields the protocol and its digest together; the digest is what assign_condition
        // below takes as the study's id.
        auto opened = open_sealed_protocol(*sealed);
        if (!opened) return fail(opened.error());
        return opened_protocol_answer(opened->protocol, opened->digest);
    }
    if (name == "check_protocol") {
        const Json* protocol = study_member(args, "protocol");
        if (protocol == nullptr) return fail(give(name, "protocol"));
        auto checked = check_protocol(*protocol);
        if (!checked) return fail(checked.error());
        return protocol_ok_answer();
    }
    if (name == "seal_record") {
        const Json* record = study_member(args, "record");
        if (record == nullptr) return fail("give \"record\"");
        return seal_record(*record, key);
    }
    if (name == "assign") {
        const Json* sealed = study_member(args, "sealed");
        if (sealed == nullptr) return fail(give(name, "sealed"));
        // The protocol is opened before the participant is looked for, so when both are bad the
        // caller hears about the protocol first.
        auto opened = open_sealed_protocol(*sealed);
        if (!opened) return fail(opened.error());
        const Json* participant = study_member(args, "participant");
        if (participant == nullptr) return fail(give(name, "participant"));
        // The type test has to come before get<std::string>(), which throws on any other JSON
        // type.
        if (!participant->is_string()) return fail("participant: a did:key");
        return assign_condition(opened->protocol, opened->digest, participant->get<std::string>());
    }
    if (name == "cohort") {
        const Json* sealed = study_member(args, "sealed");
        if (sealed == nullptr) return fail(give(name, "sealed"));
        const Json* records = study_member(args, "records");
        if (records == nullptr) return fail(give(name, "records"));
        if (!records->is_array()) return fail("records: a list of sealed records");
        // The list is copied out of the const arguments, which lets the intake later move records
        // into groups. Elements are not examined here: one bad record becomes a refusal with its
        // index, not a failed call.
        return analyse_cohort(*sealed, records->get<std::vector<Json>>(), stop_asked);
    }
    if (name == "measure") {
        const Json* record = study_member(args, "record");
        if (record == nullptr) return fail(give(name, "record"));
        // Takes the bare record, not the {record, seal} pair that "cohort" works on, and leaves
        // the limit on compared designs at its default.
        return measure_participant(*record, stop_asked);
    }
    if (name == "measures") {
        std::vector<std::pair<std::string_view, std::string_view>> rows;
        for (const StudyMeasure& m : study_measures()) rows.emplace_back(m.name, m.what);
        return described_list("measure", rows);
    }
    if (name == "flags") {
        std::vector<std::pair<std::string_view, std::string_view>> rows;
        for (const AssistanceFeature& f : feature_table()) rows.emplace_back(f.flag, f.what);
        return described_list("flag", rows);
    }
    if (name == "probes") {
        Json out = Json::array();
        // Built by hand because the second column is called "task", where described_list would
        // write "what".
        for (const Probe& p : study_probes()) {
            Json row = Json::object();
            row["probe"] = p.id;
            row["task"] = p.task;
            out.push_back(std::move(row));
        }
        return out;
    }
    if (name == "score_probe") {
        const Json* probe = study_member(args, "probe");
        if (probe == nullptr) return fail(give(name, "probe"));
        if (!probe->is_string()) return fail("probe: an id");
        const Json* qasm = study_member(args, "qasm");
        if (qasm == nullptr) return fail(give(name, "qasm"));
        if (!qasm->is_string()) return fail("qasm: the answer");
        return score_probe(probe->get<std::string>(), qasm->get<std::string>());
    }
    if (name == "ownership_items") {
        Json out = Json::array();
        for (std::string_view item : ownership_items()) out.push_back(std::string(item));
        return out;
    }
    return fail(name + ": no such call on the study");
}

}  // namespace

// Built once on first use; the views point at string literals, so they stay valid for the whole
// run. ownership_answer_items keeps only sheets with exactly five numbers, so a change in the
// number of statements must be made there too.
const std::vector<std::string_view>& ownership_items() {
    static const std::vector<std::string_view> items{
        "This program is mine.",
        "I decided how it is built.",
        "I could explain every part of it.",
        "I would put my name to it.",
        "I made it more than any tool did.",
    };
    return items;
}

Result<std::string> study_command(const std::string& name, std::string_view args_text, const SigningKey& key,
                                  const StopAsked& stop_asked) {
    auto parsed = read_json_text(args_text);
    // Only a parse error gets the call's name put in front here; messages from run_operation are
    // passed on unchanged.
    if (!parsed) return fail(name + ": the arguments are not JSON: " + parsed.error());
    auto answer = run_operation(name, *parsed, key, stop_asked);
    if (!answer) return fail(answer.error());
    return compact_json_text(*answer);
}

}  // namespace vop::study
