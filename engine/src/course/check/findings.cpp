/*
 * Holds what is done with findings whatever made them: deciding whether one counts against the
 * program, prefixing it with its case, and writing it as JSON. It also makes the advisory notes.
 * critique_notes has the program text criticised and hands the result to critique_notes_of, which
 * a caller that already has a critique can use directly.
 */
#include "course/check/findings.hpp"

#include <algorithm>

#include "course/check/routines.hpp"
#include "course/texts.hpp"
#include "equiv/critique/document.hpp"

namespace vop::course {

// Works by exclusion: a kind not named here counts against the program, so a new advisory kind has
// to be added to this line.
bool against_program(const Finding& finding) {
    return finding.kind != "note" && finding.kind != "undecided" && finding.kind != "unchecked";
}

// Wraps whatever text is there, so a second call would add a second prefix. The pointer and the
// engine's words stay without one.
void add_case_prefix(Finding& finding, std::string_view case_name, std::string_view locale) {
    finding.text = course_text(locale, "wrong.case", {{"name", std::string(case_name)}, {"text", finding.text}});
}

std::vector<Finding> critique_notes_of(const Json& critique, const Json& constraints, std::string_view locale) {
    std::vector<Finding> notes;
    std::vector<std::string> ruled_out;
    if (const Json& listed = json_member(constraints, "no_smells"); listed.is_array()) {
        for (const Json& kind : listed) {
            if (kind.is_string()) ruled_out.push_back(kind.get<std::string>());
        }
    }
    const Json& smells = json_member(critique, "smells");
    if (!smells.is_array()) return notes;
    for (const Json& smell : smells) {
        const Json& kind_value = json_member(smell, "kind");
        // A smell without a text kind gets an empty one, which the tests below normally let
        // through, so it still gives a note.
        const std::string kind = kind_value.is_string() ? kind_value.get<std::string>() : std::string();
        if (std::find(ruled_out.begin(), ruled_out.end(), kind) != ruled_out.end()) continue;
        if (kind == "idle" || kind == "unmeasured") continue;
        Finding note;
        note.lines = line_numbers(json_member(smell, "lines"));
        // The sentence and the pointer name the same lines, and `note.lines` keeps them as
        // numbers.
        const std::string lines = lines_text(note.lines);
        note.text = course_text(locale, "wrong.note", {{"lines", lines}});
        note.pointer = course_text(locale, "pointer.smell", {{"lines", lines}});
        if (const Json& message = json_member(smell, "message"); message.is_string()) note.engine = message.get<std::string>();
        note.kind = "note";
        notes.push_back(std::move(note));
    }
    return notes;
}

std::vector<Finding> critique_notes(std::string_view program_text, const Json& constraints, std::string_view locale) {
    return critique_notes_of(equiv::critique_text(program_text), constraints, locale);
}

// Unset parts are left out instead of written as null, and the members keep the order of these
// assignments. The pointer is not written, so whoever needs it takes it from the Finding.
Json finding_json(const Finding& finding) {
    Json out = Json::object();
    out["kind"] = finding.kind;
    out["text"] = finding.text;
    if (finding.engine) out["engine"] = *finding.engine;
    if (!finding.lines.empty()) out["lines"] = finding.lines;
    if (finding.case_index) out["case"] = *finding.case_index;
    return out;
}

}  // namespace vop::course
