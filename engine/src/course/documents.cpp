/*
 * Reads the course and its exercises from their JSON sources and refuses the first thing that
 * breaks a rule, with a message that says where. read_course checks the course document and hands
 * it to read_units, which matches lesson ids with their sources and calls read_exercise for each;
 * that checks one exercise and turns its programs into single texts. The rules on job, intents,
 * cases and constraints sit in check_exercise_rules, which can also be called alone.
 * built_in_course keeps one result for the whole process.
 */
#include "course/documents.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>
#include <set>

#include "core/unicode_props.hpp"
#include "course/texts.hpp"
#include "job/intent.hpp"
#include "json/json_text.hpp"
#include "json/json_write.hpp"

namespace vop::course {

namespace {

// A closed list: read_exercise refuses an exercise with any other member, so a new field has to be
// added here first.
constexpr std::array<std::string_view, 13> exercise_members{
    "schema", "id", "translations", "title", "task", "starter", "job",
    "cases", "intent", "constraints", "hints", "reference", "wrong"};
// The members left out here, "translations", "job", "cases", "intent" and "constraints", are
// optional, though check_exercise_rules wants an intent or cases.
constexpr std::array<std::string_view, 8> required_members{"schema", "id",   "title",     "task",
                                                          "starter", "hints", "reference", "wrong"};
// The refusal in check_constraints spells these names out again, so a change here needs one there.
constexpr std::array<std::string_view, 10> constraint_names{"allow",     "counts",   "t_count", "two_qubit", "no_smells",
                                                           "estimate",  "qubits",   "inject",  "keeps",     "unitary"};
// The size has to match the list: one gate too many does not compile, but a size too large leaves
// empty names at the end, and names_one_of would then accept an empty gate name.
constexpr std::array<std::string_view, 33> standard_gates{
    "id", "x",   "y",   "z",   "h",  "s",    "sdg",   "t",   "tdg", "sx",  "sxdg", "rx",  "ry",  "rz",  "p",   "u", "cx",
    "cy", "cz", "ch", "cp", "crx", "cry", "crz", "cu", "swap", "iswap", "rxx", "ryy", "rzz", "ccx", "ccz", "cswap"};
constexpr std::array<std::string_view, 5> smell_kinds{"cancels", "merges", "does_nothing", "idle", "unmeasured"};
constexpr std::array<std::string_view, 5> estimate_counts{"toffolis", "t_gates", "rotations", "logical_qubits",
                                                          "t_states"};

template <std::size_t N>
bool names_one_of(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string in_context(std::string_view context, std::string_view rest) {
    return std::string(context) + ": " + std::string(rest);
}

// Null stands for a missing name and for a value that is no object, so lookups can be chained
// without a type test. A member that is JSON null is still found, unlike with given_member.
const Json* member_of(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// Null counts as absent for the members "job", "intent", "cases" and "constraints".
const Json* given_member(const Json& object, std::string_view name) {
    const Json* found = member_of(object, name);
    return found != nullptr && !found->is_null() ? found : nullptr;
}

// A value that is no string counts as blank, so callers need no type test of their own before
// refusing it.
bool blank_text(const Json& value) {
    return !value.is_string() || trim_white_space(value.get_ref<const std::string&>()).empty();
}

// Both ends are allowed, and a NaN fails the comparisons.
bool probability(const Json& value) {
    if (!value.is_number()) return false;
    const double p = value.get<double>();
    return p >= 0.0 && p <= 1.0;
}

// Unknown names are refused before the values are looked at. A null "shots", "seed" or "noise"
// passes as if it had been left out.
Status check_job(const Json& job, std::string_view id) {
    const std::string who(id);
    if (!job.is_object()) return fail(who + ": job is an object");
    for (const auto& [name, value] : job.items()) {
        if (name != "shots" && name != "seed" && name != "noise") return fail(who + ": job takes shots, seed, noise, not " + name);
    }
    // whole_number comes first because the count is dereferenced right after it; a value of 0 is
    // then refused by the lower bound.
    if (const Json* shots = given_member(job, "shots");
        shots != nullptr && !(whole_number(*shots) && *count_of(*shots) >= 1)) {
        return fail(who + ": job: shots is a whole number, at least 1");
    }
    if (const Json* seed = given_member(job, "seed"); seed != nullptr && !whole_number(*seed)) {
        return fail(who + ": job: seed is a whole number");
    }
    if (const Json* noise = given_member(job, "noise")) {
        if (!noise->is_object()) return fail(who + ": job: noise is an object of channels and their probabilities");
        // Only the probabilities are checked; the names of the channels are taken as they come.
        for (const auto& [name, value] : noise->items()) {
            if (!probability(value)) return fail(who + ": job: noise: " + name + " takes a probability, 0 to 1");
        }
    }
    return {};
}

// Checks the cases as the engine needs them: inputs and name may be missing here, while
// read_exercise also asks for an inputs object and a name in both locales. `exercise_has_intent`
// decides whether a case may go without an intent of its own.
Status check_cases(const Json& cases, bool exercise_has_intent, std::string_view id) {
    const std::string who(id);
    if (!cases.is_array() || cases.empty()) return fail(who + ": cases is a list of at least one case");
    if (cases.size() > 16) {
        return fail(who + ": " + std::to_string(cases.size()) + " cases, and an exercise may have at most 16");
    }
    std::size_t n = 0;
    for (const Json& one : cases) {
        // Cases are numbered from 1 in the messages, so the first element of the list is "case 1".
        const std::string context = who + ": case " + std::to_string(++n);
        if (!one.is_object()) return fail(context + " is an object");
        for (const auto& [name, value] : one.items()) {
            if (name != "name" && name != "inputs" && name != "intent") {
                return fail(context + ": `" + name + "` is not a field of a case (inputs, name, intent)");
            }
        }
        if (const Json* inputs = given_member(one, "inputs")) {
            // Starts as the type test, so the values are gone through only when there is an object
            // to go through. Negative inputs are accepted.
            bool whole = inputs->is_object();
            if (whole) {
                for (const auto& [name, value] : inputs->items()) whole = whole && signed_whole_number(value);
            }
            if (!whole) return fail(context + ": inputs is an object of whole numbers");
        }
        if (const Json* name = given_member(one, "name")) {
            bool texts = name->is_string() || name->is_object();
            if (name->is_object()) {
                for (const auto& [key, value] : name->items()) texts = texts && value.is_string();
            }
            if (!texts) return fail(context + ": name is a text, or one for each locale");
        }
        // A case's own intent is checked even when the exercise has one; a null counts as none and
        // falls to the test below.
        if (const Json* intent = given_member(one, "intent")) {
            if (auto checked = check_intents(*intent, context + ": intent"); !checked) return checked;
        } else if (!exercise_has_intent) {
            return fail(context + ": no intent, and the exercise has none");
        }
    }
    return {};
}

// Members are looked up with member_of, so a constraint set to null is present and fails its type
// test. `cases` is needed for "inject" and `starter` for "keeps"; the starter may still be a list
// of lines, since read_exercise joins it only afterwards.
Status check_constraints(const Json& constraints, const Json* cases, const Json& starter, std::string_view id) {
    const std::string who(id);
    if (!constraints.is_object()) return fail(who + ": constraints is an object");
    for (const auto& [name, value] : constraints.items()) {
        if (!names_one_of(constraint_names, name)) {
            return fail(who + ": `" + name +
                        "` is not a constraint (allow, counts, t_count, two_qubit, no_smells, estimate, qubits, inject, keeps, unitary)");
        }
    }
    if (const Json* allow = member_of(constraints, "allow")) {
        // Each element has to be known as a string before the loop below, because get_ref throws
        // on any other type.
        bool texts = allow->is_array() && !allow->empty();
        if (texts) {
            for (const Json& gate : *allow) texts = texts && gate.is_string();
        }
        if (!texts) return fail(who + ": allow is a list of gate names");
        for (const Json& gate : *allow) {
            const std::string& name = gate.get_ref<const std::string&>();
            if (!names_one_of(standard_gates, name)) return fail(who + ": allow: " + name + " is not a gate the reader names");
        }
    }
    if (const Json* counts = member_of(constraints, "counts")) {
        if (!counts->is_object()) return fail(who + ": counts is an object of gates and bounds");
        for (const auto& [name, bound] : counts->items()) {
            if (!names_one_of(standard_gates, name)) return fail(who + ": counts: " + name + " is not a gate the reader names");
            // The gate becomes part of the context, so the message says which bound is malformed.
            if (auto read = read_bound(bound, who + ": counts: " + name); !read) return read;
        }
    }
    if (const Json* t_count = member_of(constraints, "t_count")) {
        if (auto read = read_max_bound(*t_count, who + ": t_count"); !read) return read;
    }
    if (const Json* two_qubit = member_of(constraints, "two_qubit")) {
        if (auto read = read_max_bound(*two_qubit, who + ": two_qubit"); !read) return read;
    }
    if (const Json* smells = member_of(constraints, "no_smells")) {
        if (!smells->is_array() || smells->empty()) return fail(who + ": no_smells is a list of the critique's smell kinds");
        for (const Json& kind : *smells) {
            if (!kind.is_string() || !names_one_of(smell_kinds, kind.get_ref<const std::string&>())) {
                // The rejected element is printed as JSON because it may be something other than a
                // string.
                return fail(who + ": no_smells: " + compact_json_text(kind) +
                            " is not a smell the critique names (cancels, merges, does_nothing, idle, unmeasured)");
            }
        }
    }
    if (const Json* estimate = member_of(constraints, "estimate")) {
        if (!estimate->is_object()) return fail(who + ": estimate is an object of the estimate's counts and bounds");
        for (const auto& [name, bound] : estimate->items()) {
            if (!names_one_of(estimate_counts, name)) {
                return fail(who + ": estimate: " + name +
                            " is not a count the estimate gives (toffolis, t_gates, rotations, logical_qubits, t_states)");
            }
            if (auto read = read_max_bound(bound, who + ": estimate: " + name); !read) return read;
        }
    }
    if (const Json* qubits = member_of(constraints, "qubits")) {
        if (auto read = read_max_bound(*qubits, who + ": qubits"); !read) return read;
    }
    if (const Json* inject = member_of(constraints, "inject")) {
        if (!inject->is_string() || inject->get_ref<const std::string&>().empty()) {
            return fail(who + ": inject names the input whose value is the qubit an error flips, as \"err\"");
        }
        const std::string& input = inject->get_ref<const std::string&>();
        // Gathers the different values of the input over the cases. Values 0, 1 and 2 pass; the
        // same value in each case leaves one element and is refused.
        std::set<std::uint64_t> values;
        bool every = true;
        if (cases != nullptr && cases->is_array()) {
            for (const Json& one : *cases) {
                const Json* inputs = member_of(one, "inputs");
                const Json* value = inputs != nullptr ? member_of(*inputs, input) : nullptr;
                // The two tests meet in the middle: count_of turns away negative numbers, and
                // signed_whole_number those too large for a signed 64-bit integer.
                if (value == nullptr || !count_of(*value) || !signed_whole_number(*value)) {
                    every = false;
                } else {
                    values.insert(*count_of(*value));
                }
            }
        }
        // Without cases the set stays empty, so "inject" is refused there too although `every` is
        // still true.
        if (!every || values.size() < 2) {
            return fail(who + ": inject: every case gives " + input +
                        ", a qubit (a whole number from 0), and at least two cases give different ones");
        }
    }
    // False is accepted as well; constraint_texts gives it no line.
    if (const Json* unitary = member_of(constraints, "unitary"); unitary != nullptr && !unitary->is_boolean()) {
        return fail(who + ": unitary is true when the learner's gates must be a unitary (no reset, no measurement before the end)");
    }
    if (const Json* keeps = member_of(constraints, "keeps")) {
        bool texts = keeps->is_array() && !keeps->empty();
        if (texts) {
            for (const Json& line : *keeps) texts = texts && !blank_text(line);
        }
        if (!texts) return fail(who + ": keeps is a list of the starter's lines the program keeps in order");
        // Each kept line is one of the starter's, in the starter's order.
        std::vector<std::string> starter_lines;
        if (starter.is_array()) {
            // An element that is no string becomes an empty line. It cannot match a kept line,
            // because blank ones were refused above, and read_program_text reports it later.
            for (const Json& line : starter) starter_lines.push_back(line.is_string() ? line.get<std::string>() : std::string());
        } else if (starter.is_string()) {
            std::string rest = starter.get<std::string>();
            for (std::size_t end = rest.find('\n'); end != std::string::npos; end = rest.find('\n')) {
                starter_lines.push_back(rest.substr(0, end));
                rest.erase(0, end + 1);
            }
            // What follows the last newline is a line too, so "a" without a newline gives one
            // line. A text that ends in a newline adds an empty one, which no kept line equals.
            starter_lines.push_back(rest);
        }
        std::size_t at = 0;
        for (const Json& line : *keeps) {
            // Both sides are trimmed, so a difference in indentation does not matter.
            const std::string_view wanted = trim_white_space(line.get_ref<const std::string&>());
            while (at < starter_lines.size() && trim_white_space(starter_lines[at]) != wanted) ++at;
            if (at == starter_lines.size()) {
                return fail(who + ": keeps: `" + std::string(wanted) + "` is not a line of the starter after the lines kept before it");
            }
            // Steps past the matched line, so a line kept twice has to stand in the starter twice.
            ++at;
        }
    }
    return {};
}

Status check_hints(const Json& hints, std::string_view id) {
    const std::string who(id);
    if (!hints.is_object()) return fail(who + ": hints is an object of lists, one for each locale");
    // A locale that is missing or has no list counts as zero hints, which the test below refuses.
    auto count = [&](std::string_view locale) -> std::size_t {
        const Json* list = member_of(hints, locale);
        return list != nullptr && list->is_array() ? list->size() : 0;
    };
    const std::size_t en = count("en");
    const std::size_t zh = count("zh-CN");
    // Two members with a non-zero count for both locales leave no room for a third name, so no
    // separate test for unknown locales is needed.
    if (hints.size() != 2 || en < 1 || en != zh) {
        return fail(who + ": hints needs the same number of hints, at least one, in each locale ([" + std::to_string(en) +
                    ", " + std::to_string(zh) + "])");
    }
    return {};
}

// Takes the list as non-const because it also rewrites it: each "qasm" given as a list of lines
// becomes one text, in place.
Status check_wrong_answers(Json& wrong, std::string_view id) {
    const std::string who(id);
    if (!wrong.is_array() || wrong.empty()) return fail(who + ": wrong is a list of at least one known wrong answer");
    std::size_t n = 0;
    for (Json& answer : wrong) {
        const std::string context = who + ": wrong " + std::to_string(++n);
        if (!answer.is_object()) return fail(context + " is an object");
        for (const auto& [name, value] : answer.items()) {
            if (name != "fails" && name != "qasm" && name != "note") {
                return fail(context + ": `" + name + "` is not a field of a wrong answer (qasm, fails, note)");
            }
        }
        const Json* fails = member_of(answer, "fails");
        if (fails == nullptr || !(*fails == "intent" || *fails == "constraint" || *fails == "refused")) {
            return fail(context + ": fails is one of intent, constraint, refused");
        }
        const Json* note = member_of(answer, "note");
        if (note == nullptr || !note->is_string() || note->get_ref<const std::string&>().empty()) {
            return fail(context + ": note says why it is wrong");
        }
        auto program = read_program_text(member_of(answer, "qasm"), context);
        if (!program) return std::move(program).take_error();
        // Replaces the existing member and adds none, since read_program_text has already failed
        // when "qasm" is missing.
        answer["qasm"] = std::move(*program);
    }
    return {};
}

// The order matters: names and required members first, so that the subscripts below find what they
// name, then the rules, and the programs last. `unit` is stored with the lesson unchanged.
Result<CourseLesson> read_exercise(const LessonSource& row, std::uint64_t unit) {
    const std::string& id = row.id;
    auto parsed = read_json_text(row.exercise);
    if (!parsed) return fail(id + "/exercise.json is not JSON: " + parsed.error());
    Json exercise = std::move(*parsed);
    if (!exercise.is_object()) return fail(id + "/exercise.json is not an object");
    for (const auto& [name, value] : exercise.items()) {
        if (!names_one_of(exercise_members, name)) return fail(id + ": `" + name + "` is not a field of an exercise");
    }
    for (std::string_view name : required_members) {
        // Without this test, subscripting the non-const exercise further down would quietly add a
        // null member.
        if (!exercise.contains(name)) return fail(id + ": an exercise needs `" + std::string(name) + "`");
    }
    // The id inside the document has to equal the id of the source it came from, because
    // course.json finds lessons by the latter.
    if (exercise["schema"] != "vop.rodavar.exercise/1" || exercise["id"] != id) {
        return fail(id + ": schema must be vop.rodavar.exercise/1 and id must be " + id);
    }
    if (auto title = read_locale_text(&exercise["title"], id + ": title"); !title) return std::move(title).take_error();
    if (auto task = read_locale_text(&exercise["task"], id + ": task"); !task) return std::move(task).take_error();
    if (auto hints = check_hints(exercise["hints"], id); !hints) return std::move(hints).take_error();
    // Runs while the starter still has the form it was written in; the "keeps" check handles both
    // forms.
    if (auto rules = check_exercise_rules(exercise, id); !rules) return std::move(rules).take_error();
    // A second pass over the cases adds what a course lesson needs beyond the general rules: the
    // inputs object may be empty but has to be there, and the name needs a text in each locale.
    if (const Json* cases = member_of(exercise, "cases"); cases != nullptr && cases->is_array()) {
        std::size_t n = 0;
        for (const Json& one : *cases) {
            const std::string context = id + ": case " + std::to_string(++n);
            const Json* inputs = member_of(one, "inputs");
            if (inputs == nullptr || !inputs->is_object()) return fail(context + ": inputs is an object of whole numbers");
            if (auto name = read_locale_text(member_of(one, "name"), context + ": name"); !name) {
                return std::move(name).take_error();
            }
        }
    }
    if (auto wrong = check_wrong_answers(exercise["wrong"], id); !wrong) return std::move(wrong).take_error();
    auto starter = read_program_text(&exercise["starter"], id + ": starter");
    if (!starter) return std::move(starter).take_error();
    auto reference = read_program_text(&exercise["reference"], id + ": reference");
    if (!reference) return std::move(reference).take_error();
    // From here on both programs are single strings, so users of the lesson do not have to handle
    // lists of lines.
    exercise["starter"] = std::move(*starter);
    exercise["reference"] = std::move(*reference);
    return CourseLesson{std::move(exercise), id, row.lesson_en, row.lesson_zh, unit};
}

// Appends the lessons in the order of course.json. On a failure `course` may already hold some of
// them; read_course returns the error and drops it.
Status read_units(const Json& document, const CourseSources& sources, Course& course) {
    const Json* units = member_of(document, "units");
    if (units == nullptr || !units->is_array()) return fail("course.json: units is a list");
    // Shared by all units, so a lesson cannot stand in two units any more than twice in one.
    std::set<std::string> named;
    // The index of the unit counted from 0, stored with each of its lessons. A unit with an empty
    // lesson list still takes a number.
    std::uint64_t u = 0;
    for (const Json& unit : *units) {
        if (auto title = read_locale_text(member_of(unit, "title"), "course.json: a unit's title"); !title) return title;
        const Json* lessons = member_of(unit, "lessons");
        if (lessons == nullptr || !lessons->is_array()) return fail("course.json: a unit's lessons is a list");
        for (const Json& lesson : *lessons) {
            if (!lesson.is_string()) return fail("course.json: a lesson is named by its id");
            const std::string& id = lesson.get_ref<const std::string&>();
            auto row = std::find_if(sources.lessons.begin(), sources.lessons.end(),
                                    [&](const LessonSource& one) { return one.id == id; });
            if (row == sources.lessons.end()) return fail("course.json names " + id + ", which has no files here");
            if (!named.insert(id).second) return fail("course.json names " + id + " twice");
            auto read = read_exercise(*row, u);
            if (!read) return std::move(read).take_error();
            course.lessons.push_back(std::move(*read));
        }
        ++u;
    }
    // The opposite direction of the lookup above: a lesson with sources that no unit names is an
    // error too, so sources and named lessons match one to one.
    for (const LessonSource& row : sources.lessons) {
        if (!named.contains(row.id)) return fail(row.id + " has files and is in no unit of course.json");
    }
    return {};
}

}  // namespace

bool whole_number(const Json& value) { return count_of(value).has_value(); }

// The JSON library stores non-negative parsed integers as unsigned, so their upper end is tested
// here: 9223372036854775807 passes and 9223372036854775808 does not. The second return is for
// signed integers; a figure written as 2.0 is a float and is refused.
bool signed_whole_number(const Json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    }
    return value.is_number_integer();
}

// read_course compares the whole array, so the order counts: the same two locales the other way
// round are refused.
Json course_locales() { return Json::array({"en", "zh-CN"}); }

// Takes a pointer so that a lookup can be passed straight in; a missing member is refused with the
// same message as one of the wrong type.
Status read_locale_text(const Json* value, std::string_view context) {
    if (value == nullptr || !value->is_object()) {
        return fail(in_context(context, "an object with a text for each locale (en, zh-CN)"));
    }
    const Json* en = member_of(*value, "en");
    if (en == nullptr || blank_text(*en)) return fail(in_context(context, "no text in en"));
    const Json* zh = member_of(*value, "zh-CN");
    if (zh == nullptr || blank_text(*zh)) return fail(in_context(context, "no text in zh-CN"));
    for (const auto& [name, member] : value->items()) {
        if (name != "en" && name != "zh-CN") return fail(in_context(context, name + " is not a locale of the course"));
    }
    return {};
}

// A single string is returned as written. A list gets a newline after each line, the last
// included, so two lines give two newlines; an empty list gives an empty program.
Result<std::string> read_program_text(const Json* value, std::string_view context) {
    if (value != nullptr && value->is_string()) return value->get<std::string>();
    if (value == nullptr || !value->is_array()) return fail(in_context(context, "a program is its text, or a list of its lines"));
    std::string text;
    for (const Json& line : *value) {
        if (!line.is_string()) return fail(in_context(context, "each line is a string"));
        text += line.get_ref<const std::string&>();
        text += '\n';
    }
    return text;
}

Status read_bound(const Json& value, std::string_view context) {
    if (!value.is_object()) return fail(in_context(context, R"({"min": n, "max": n})"));
    // Starts false for an empty object, which the loop would otherwise let through, as it has
    // nothing to object to.
    bool well_formed = !value.empty();
    for (const auto& [name, member] : value.items()) {
        well_formed = well_formed && (name == "min" || name == "max") && whole_number(member);
    }
    if (!well_formed) return fail(in_context(context, R"({"min": n, "max": n}, whole numbers, at least one of them)"));
    // Equal ends are allowed, as they state an exact count. A min of 3 with a max of 1 is refused
    // with "min 3 is above max 1".
    if (value.contains("min") && value.contains("max")) {
        const std::uint64_t min = *count_of(value["min"]);
        const std::uint64_t max = *count_of(value["max"]);
        if (min > max) {
            return fail(in_context(context, "min " + std::to_string(min) + " is above max " + std::to_string(max)));
        }
    }
    return {};
}

// read_bound has already limited the names to "min" and "max", so one member that is "max" is the
// only form left. That is the form max_text can print as digits.
Status read_max_bound(const Json& value, std::string_view context) {
    if (auto read = read_bound(value, context); !read) return read;
    if (value.size() != 1 || !value.contains("max")) {
        return fail(in_context(context, R"({"max": n} alone: the course says this bound as at most n)"));
    }
    return {};
}

// The intents are read only to see whether they can be; the parsed list is dropped after the
// count. The reader's own error is passed on behind the context.
Status check_intents(const Json& value, std::string_view context) {
    auto intents = verdict::read_intents(value);
    if (!intents) return fail(in_context(context, intents.error()));
    if (intents->size() > 8) {
        return fail(in_context(context, std::to_string(intents->size()) + " intents, and one may give at most 8"));
    }
    return {};
}

// When "constraints" is given, the exercise has to have a "starter": it is subscripted on a const
// object, which does not tolerate a missing name. read_exercise makes sure of it beforehand.
Status check_exercise_rules(const Json& exercise, std::string_view id) {
    const std::string who(id);
    if (const Json* job = given_member(exercise, "job")) {
        if (auto checked = check_job(*job, id); !checked) return checked;
    }
    const Json* intent = given_member(exercise, "intent");
    const Json* cases = given_member(exercise, "cases");
    // A null intent and null cases count as missing here, so an exercise with both set to null is
    // refused.
    if (intent == nullptr && cases == nullptr) return fail(who + ": an exercise needs an intent, or cases that each carry one");
    if (intent != nullptr) {
        if (auto checked = check_intents(*intent, who + ": intent"); !checked) return checked;
    }
    if (cases != nullptr) {
        if (auto checked = check_cases(*cases, intent != nullptr, id); !checked) return checked;
    }
    if (const Json* constraints = given_member(exercise, "constraints")) {
        if (auto checked = check_constraints(*constraints, cases, exercise["starter"], id); !checked) return checked;
    }
    return {};
}

// Stops at the first error, so a course is returned only when its document, its lessons and its
// locale documents could all be read.
Result<Course> read_course(const CourseSources& sources) {
    auto parsed = read_json_text(sources.course);
    if (!parsed) return fail("course.json is not JSON: " + parsed.error());
    Course course;
    course.document = std::move(*parsed);
    const Json* schema = member_of(course.document, "schema");
    if (schema == nullptr || *schema != "vop.rodavar.course/1") return fail("course.json: schema must be vop.rodavar.course/1");
    const Json* locales = member_of(course.document, "locales");
    if (locales == nullptr || *locales != course_locales()) return fail(R"(course.json: locales must be ["en", "zh-CN"])");
    if (auto units = read_units(course.document, sources, course); !units) return std::move(units).take_error();
    for (const LocaleSource& row : sources.locales) {
        auto document = read_json_text(row.document);
        if (!document) return fail("locales/" + row.locale + ".json is not JSON: " + document.error());
        if (!document->is_object()) return fail("locales/" + row.locale + ".json is not an object");
        // The documents keep the order of the sources and are stored without their locale name, so
        // a user has to match them by position.
        course.locale_texts.push_back(std::move(*document));
    }
    return course;
}

// A failure is kept like a success: later calls get the same error and nothing is read again. The
// reference stays valid until the process ends.
const Result<Course>& built_in_course() {
    // A function-local static is initialised once; callers arriving meanwhile wait for it.
    static const Result<Course> course = read_course(built_in_sources());
    return course;
}

}  // namespace vop::course
