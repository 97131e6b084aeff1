/*
 * Checks a learner's program against an exercise and builds the report document. Each case of the
 * exercise is read, run through the supplied runner and turned into a record, a level and
 * findings. The programs that could be read are then critiqued and held against the exercise's
 * constraints, and the overall pass, level, statement and pointer are derived from the whole.
 * Findings gather in one list across these steps, and their order matters, because the first one
 * against the program supplies the pointer.
 */
#include "course/check/check.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "compile/program_text.hpp"
#include "course/check/constraints.hpp"
#include "course/check/feedback.hpp"
#include "course/texts.hpp"
#include "dispatch/dispatch.hpp"
#include "equiv/critique/document.hpp"
#include "json/json_write.hpp"
#include "planner/planner.hpp"
#include "pulse/refused_verdict.hpp"
#include "qasm/checked_read.hpp"
#include "qasm/elab.hpp"
#include "qasm/unroll.hpp"
#include "registry/stamp.hpp"
#include "job/verdict_document.hpp"

namespace vop::course {

namespace {

// Ordered from weakest to strongest, and the position is the level's number: the pass mark of 3 is
// "evidence", and the lowest number over the cases becomes the overall level. Reordering the words
// changes both.
constexpr std::array<std::string_view, 5> check_level_words{"refused", "parsed", "executed", "evidence", "proof"};

// One run of the program. The name stays as the exercise's JSON because it may be a plain string
// or a localized value, resolved only once the locale is known.
struct CheckCase {
    std::optional<Json> name;
    qasm::ProgramInputs inputs;
    Json intent;
};

// Gives 0 for whatever does not fit a signed 64-bit integer: a fraction, a string, a missing
// value, or an unsigned number from 2^63 up. The unsigned test comes first because
// is_number_integer is true of unsigned numbers as well.
std::int64_t bound_input(const Json& value) {
    if (value.is_number_unsigned()) {
        const std::uint64_t n = value.get<std::uint64_t>();
        return n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? static_cast<std::int64_t>(n) : 0;
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return 0;
}

// Without a "cases" array the exercise is one unnamed case with no inputs and the exercise's own
// intent. An empty array gives no cases at all, and the check then cannot pass.
std::vector<CheckCase> check_cases_of(const Json& exercise) {
    std::vector<CheckCase> out;
    const Json& intent = json_member(exercise, "intent");
    const Json& cases = json_member(exercise, "cases");
    if (!cases.is_array()) {
        out.push_back({std::nullopt, {}, intent});
        return out;
    }
    for (const Json& one : cases) {
        CheckCase c;
        if (one.is_object() && one.contains("name")) c.name = one["name"];
        if (const Json& inputs = json_member(one, "inputs"); inputs.is_object()) {
            // A std::map keeps the names in byte order whatever order the exercise wrote.
            for (const auto& [name, value] : inputs.items()) c.inputs[name] = bound_input(value);
        }
        // A case's own intent replaces the exercise's entirely; the two are not merged.
        const Json& own = json_member(one, "intent");
        c.intent = own.is_null() ? intent : own;
        out.push_back(std::move(c));
    }
    return out;
}

std::string check_case_name(const Json& name, std::string_view locale) {
    if (name.is_string()) return name.get<std::string>();
    return localized(name, locale);
}

// A missing, non-string or unknown level counts as 0, "refused", so an unexpected verdict can
// never reach the pass mark.
std::uint8_t level_index(const Json& verdict) {
    const Json& level = json_member(verdict, "level");
    if (!level.is_string()) return 0;
    auto found = std::find(check_level_words.begin(), check_level_words.end(), level.get_ref<const std::string&>());
    return found == check_level_words.end() ? 0 : static_cast<std::uint8_t>(found - check_level_words.begin());
}

Json inputs_json(const qasm::ProgramInputs& inputs) {
    Json out = Json::object();
    for (const auto& [name, value] : inputs) out[name] = value;
    return out;
}

// "a = 0, b = 1", as a lesson names its inputs.
std::string inputs_words(const qasm::ProgramInputs& inputs) {
    std::string out;
    for (const auto& [name, value] : inputs) {
        if (!out.empty()) out += ", ";
        out += name + " = " + std::to_string(value);
    }
    return out;
}

// A program the reader refuses never reaches the runner. Its diagnostic is wrapped as a verdict
// document, so the steps after it can treat both kinds of verdict alike.
Json refusal_of_reader(const qasm::Diagnostic& diagnostic) {
    Json parsed = qasm::write_diagnostics(diagnostic);
    parsed["ok"] = false;
    parsed["text"] = qasm::diagnostic_text(diagnostic);
    Json verdict = verdict::write_verdict_document(std::move(parsed));
    verdict::write_verdict_body(verdict);
    return verdict;
}

// The width of the outcomes an intent names, when they are all of one width.
std::optional<std::size_t> intent_outcome_width(const Json& intent) {
    // The first kind that holds any outcomes decides. {"00": 0.5, "11": 0.5} gives 2; outcomes of
    // mixed widths give nothing, without trying the next kind.
    for (const char* kind : {"distribution", "sampled"}) {
        const Json& outcomes = json_member(intent, kind);
        if (!outcomes.is_object() || outcomes.empty()) continue;
        const std::size_t width = outcomes.begin().key().size();
        for (const auto& [outcome, p] : outcomes.items()) {
            if (outcome.size() != width) return std::nullopt;
        }
        return width;
    }
    return std::nullopt;
}

// A refusal of the intent because the program declares other bits than its outcomes have: said
// with the exercise's own bit count, which the learner can act on.
void name_bit_count(std::vector<Finding>& found, const Json& verdict, const std::optional<std::uint32_t>& bits, const Json& intent,
                    std::string_view locale) {
    const auto width = intent_outcome_width(intent);
    // The findings keep their wording unless both widths are known and differ.
    if (!bits || !width || *bits == *width) return;
    if (json_member(json_member(verdict, "refusal"), "code") != Json("J020")) return;
    for (Finding& finding : found) {
        if (finding.kind != "not_run") continue;
        // With a program of 3 bits and outcomes such as "00", found is 3 and bits is 2.
        const std::vector<TextArg> args{{"found", std::to_string(*bits)}, {"bits", std::to_string(*width)}};
        finding.text = course_text(locale, "wrong.bits", args);
        finding.pointer = course_text(locale, "pointer.bits", args);
    }
}

// Starts from the exercise's job settings. The program and the intent overwrite whatever the job
// holds under those names, while shots and seed are only filled in when absent, so that repeated
// checks of one answer send the same request.
Json case_request(const Json& exercise, const std::string& text, const Json& intent) {
    const Json& job = json_member(exercise, "job");
    Json request = job.is_object() ? job : Json::object();
    request["qasm"] = text;
    request["intent"] = intent;
    if (!request.contains("shots")) request["shots"] = 16;
    if (!request.contains("seed")) request["seed"] = 1;
    return request;
}

// The level, holds and statement are copied out of the reordered verdict for easy reading, and the
// whole verdict is kept beside them. A case without a name is recorded with null.
Json case_record(const std::optional<std::string>& name, const qasm::ProgramInputs& inputs, bool passed,
                 const Json& engine_verdict) {
    const Json verdict = in_course_order(engine_verdict);
    Json record = Json::object();
    record["name"] = name ? Json(*name) : Json(nullptr);
    record["inputs"] = inputs_json(inputs);
    record["passed"] = passed;
    record["level"] = json_member(verdict, "level");
    record["holds"] = json_member(verdict, "holds");
    record["statement"] = json_member(verdict, "statement");
    record["verdict"] = verdict;
    return record;
}

}  // namespace

// Plans the request within the memory budget and runs it with that plan. A request that cannot be
// planned is answered with the planner's error and is not run.
CaseRunner engine_case_runner() {
    return [](const Json& request, std::uint64_t budget) -> Result<Json> {
        auto plan = planner::plan_request(registry::builtin_registry(), request, budget);
        if (!plan) return std::move(plan).take_error();
        return registry::run_job_request(request, *plan);
    };
}

// Works in three passes: run every case, critique the programs that were read, then judge. A
// refused or undecided case does not stop the others, so the report covers them all. The runner is
// a parameter, so the caller decides how a request is executed; it has to answer with an object
// holding a "verdict", or with an error.
Json check_exercise_answer(const Json& exercise, std::string_view lesson, std::string_view program_text,
                           std::uint64_t memory_budget, std::string_view requested, const CaseRunner& runner) {
    const std::string_view locale = pick_locale(requested);
    const bool defines_cases = json_member(exercise, "cases").is_array();
    const std::vector<CheckCase> cases = check_cases_of(exercise);

    Json records = Json::array();
    // Takes one entry per case on every path through the loop, as records does.
    std::vector<std::uint8_t> levels;
    bool all_checked = true;
    std::vector<CaseProgram> programs;
    std::vector<Finding> findings;
    // A file saved by some editors starts with a byte-order mark: it is no part of the program.
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (program_text.starts_with(byte_order_mark)) program_text.remove_prefix(byte_order_mark.size());
    const std::string submitted(program_text);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CheckCase& one = cases[i];
        std::optional<std::string> name;
        if (one.name) name = check_case_name(*one.name, locale);
        // The single implied case has no index, because the exercise shows the learner no list of
        // cases to point into.
        const std::optional<std::uint64_t> index = defines_cases ? std::optional<std::uint64_t>(i) : std::nullopt;
        const std::string inputs_text = inputs_words(one.inputs);

        Json verdict;
        std::optional<std::string> undecided;  // why the case's run ended undecided
        auto read = qasm::qasm_front_end(submitted, one.inputs);
        std::optional<qasm::Program> read_plainly;
        // Copied out now, because *read may be moved from below while the bit count is still
        // needed for the findings.
        const std::optional<std::uint32_t> bits = read ? std::optional<std::uint32_t>(read->num_bits) : std::nullopt;
        if (!read) {
            verdict = refusal_of_reader(read.diagnostic());
        } else {
            std::string text = submitted;
            if (one.inputs.empty()) {
                // Read without inputs, as the critique and the constraints read it.
                read_plainly = std::move(*read);
                read_plainly->warnings.clear();
            } else {
                // case_request adds no inputs to the request, so their values are written into the
                // program text itself before it is run.
                auto bound = qasm::qasm_instantiate(submitted, one.inputs);
                if (!bound) {
                    Json request = Json::object();
                    request["qasm"] = submitted;
                    verdict = pulse::refused_job_verdict(request, bound.error());
                    // This path skips the rest of the loop body, so it has to leave its own level,
                    // findings and record. The program is not added to programs, so neither the
                    // critique nor the constraints see it.
                    levels.push_back(0);
                    for (Finding& finding : verdict_feedback(verdict, index, locale, inputs_text)) {
                        findings.push_back(std::move(finding));
                    }
                    records.push_back(case_record(name, one.inputs, false, verdict));
                    all_checked = false;
                    continue;
                }
                text = std::move(*bound);
            }
            // Added before the run, so a program the runner refuses is still critiqued and held
            // against the constraints. The null critique is filled in after the loop.
            programs.push_back({defines_cases, i, name, text, one.inputs, nullptr, std::move(read_plainly)});
            const Json request = case_request(exercise, text, one.intent);
            auto result = runner(request, memory_budget);
            if (!result) {
                verdict = pulse::refused_job_verdict(request, result.error());
                // A run that ended without the engine's refusal (cancelled, a child that died)
                // decides nothing about the program.
                if (!json_member(json_member(verdict, "refusal"), "code").is_string()) undecided = result.error();
            } else {
                verdict = json_member(*result, "verdict");
            }
        }
        const std::uint8_t level = level_index(verdict);
        levels.push_back(level);
        // Holding is not enough: a verdict that holds at "executed", level 2, does not pass, while
        // one at "evidence", level 3, does.
        const bool passed = !undecided && json_member(verdict, "holds") == Json(true) && level >= 3;
        // Wider than passed: a verdict whose holds is false was still checked. Only a null or
        // missing holds, or an undecided run, leaves the case unchecked.
        const bool checked = !undecided && verdict.is_object() && verdict.contains("holds") && !verdict["holds"].is_null();
        all_checked = all_checked && checked;
        std::vector<Finding> found = undecided ? std::vector<Finding>{undecided_finding(*undecided, index, locale)}
                                               : verdict_feedback(verdict, index, locale, inputs_text);
        // Has to come before the loop below, because it replaces the pointer outright and would
        // drop a case name already put in front.
        name_bit_count(found, verdict, bits, one.intent, locale);
        for (Finding& finding : found) {
            if (name) {
                add_case_prefix(finding, *name, locale);
                // The pointer names the case too: an outcome or an input is that case's.
                if (!name->empty() && against_program(finding)) {
                    // Chinese text is joined without a space between the case and the pointer.
                    finding.pointer = course_text(locale, "pointer.case", {{"name", *name}}) + (locale == "zh-CN" ? "" : " ") + finding.pointer;
                }
            }
            findings.push_back(std::move(finding));
        }
        records.push_back(case_record(name, one.inputs, passed, verdict));
    }

    for (CaseProgram& program : programs) {
        // Cases with inputs kept no parsed program, since what counts is the text with the inputs
        // bound; that text is read here. If the reading fails, the critique works from the text
        // alone.
        if (!program.program) {
            if (auto read = program_from_qasm(program.text)) program.program = std::move(*read);
        }
        program.critique = program.program ? equiv::critique_of_read(program.text, *program.program)
                                           : equiv::critique_text(program.text);
    }
    // Taken from the first program that was read, which need not be the first case. Stays null
    // when there is none or its critique is not ok.
    Json measures = nullptr;
    if (!programs.empty() && json_member(programs.front().critique, "ok") == Json(true)) {
        measures = Json::object();
        for (const char* name : {"qubits", "gates", "two_qubit", "t_count", "depth", "by_gate"}) {
            measures[name] = json_member(programs.front().critique, name);
        }
    }
    const Json& given = json_member(exercise, "constraints");
    const Json constraints = given.is_object() ? given : Json::object();
    // Runs after the critiques are filled in, since the programs are handed over together with
    // them.
    ConstraintOutcome evaluated = evaluate_constraints(constraints, programs, locale, findings);

    // Starts false when no program could be read, so an exercise with an empty list of cases fails
    // instead of passing for want of objections.
    bool passed = !programs.empty();
    for (const Json& record : records) passed = passed && record["passed"] == Json(true);
    for (const ConstraintResult& result : evaluated.results) passed = passed && result.holds;
    // The critique's notes are added only to a failed answer, and after the other findings, so
    // they do not displace an earlier pointer.
    if (!passed && !programs.empty()) {
        for (Finding& note : critique_notes_of(programs.front().critique, constraints, locale)) {
            findings.push_back(std::move(note));
        }
    }
    // The weakest case sets the level: 4, 3 and 0 give 0, "refused". With no cases it is 0 as
    // well.
    const std::uint8_t level = levels.empty() ? 0 : *std::min_element(levels.begin(), levels.end());
    const std::string level_word(check_level_words[level]);
    // Notes, and checks the engine could not decide, are nothing the learner did wrong.
    const auto count = static_cast<std::uint64_t>(std::count_if(findings.begin(), findings.end(), against_program));
    const bool undecided_any = std::any_of(findings.begin(), findings.end(),
                                           [](const Finding& f) { return f.kind == "undecided" || f.kind == "unchecked"; });
    std::string statement;
    std::string pointer;
    if (passed) {
        statement = course_text(locale, "statement.passed", {{"level", course_text(locale, "level." + level_word)}});
        pointer = course_text(locale, "pointer.passed");
    } else {
        // Two findings against the program and one undecided check give the failed statement with
        // a count of 2. The unchecked statement is used only when nothing counts against the
        // program and something was left undecided. A failure without a counted finding is stated
        // as 1, not 0.
        if (count == 0 && (!all_checked || undecided_any)) {
            statement = course_text(locale, "statement.unchecked");
        } else {
            statement = course_text(locale, "statement.failed", {{"count", std::to_string(count == 0 ? 1 : count)}});
        }
        // The first thing against the program is where to look, before what could not be decided.
        const auto first_against = std::find_if(findings.begin(), findings.end(), against_program);
        pointer = findings.empty()                 ? course_text(locale, "pointer.unchecked")
                  : first_against != findings.end() ? first_against->pointer
                                                    : findings.front().pointer;
    }

    Json document = Json::object();
    document["schema"] = "vop.rodavar.course-check/1";
    document["lesson"] = std::string(lesson);
    document["locale"] = locale;
    document["passed"] = passed;
    document["level"] = level_word;
    document["statement"] = statement;
    // Moved only now, after the loop above has read each record's passed.
    document["cases"] = std::move(records);
    Json results = Json::array();
    for (const ConstraintResult& result : evaluated.results) results.push_back(constraint_result_json(result));
    document["constraints"] = std::move(results);
    Json wrong = Json::array();
    for (const Finding& finding : findings) wrong.push_back(finding_json(finding));
    document["what_went_wrong"] = std::move(wrong);
    document["pointer"] = pointer;
    document["measures"] = std::move(measures);
    // The estimate is left out when there is none, whereas measures is written even when null.
    if (!evaluated.first_estimate.is_null()) document["estimate"] = std::move(evaluated.first_estimate);
    stamp_engine(document, "vop.rodavar.course-check/1");
    return document;
}

}  // namespace vop::course
