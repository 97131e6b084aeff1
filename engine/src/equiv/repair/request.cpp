/*
 * Turns a JSON choice value and a program text into an answer with the final text, the edits that
 * led to it and a verdict. The choices are checked first, so a bad one is refused before the text
 * is read. A proposal, if given, is compared with the text as it came in and then becomes the
 * current text. The rule loop reads the current text anew in each round, gets one edit, checks it,
 * and either records it or stops. The verdict is written last, from whatever text the loop left.
 */
#include "equiv/repair/request.hpp"

#include <algorithm>

#include "equiv/critique/document.hpp"
#include "equiv/repair/angles.hpp"
#include "equiv/repair/held_lines.hpp"
#include "qasm/elab.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "job/verdict_document.hpp"

namespace vop::equiv {

using Json = nlohmann::ordered_json;

namespace {

// A top-level name outside this list is refused, so a new choice must be added here as well as
// parsed in read_repair_choices.
constexpr std::string_view choice_names[] = {"max_iterations", "dyadic_bits", "sizes", "proposed", "diagnostics", "rules"};

Error refused(std::string_view message) { return fail(qasm::with_code("J022", message)); }

// A JSON whole number without sign, fraction or exponent within [1, most].
std::optional<std::uint64_t> whole_number(const Json& value, std::uint64_t most) {
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned()) {
        const std::uint64_t n = value.get<std::uint64_t>();
        if (n >= 1 && n <= most) return n;
        return std::nullopt;
    }
    // A positive number that C++ code stored from a signed type comes this way. Testing n >= 1
    // first keeps a negative one from being cast to a huge unsigned value.
    const std::int64_t n = value.get<std::int64_t>();
    if (n >= 1 && static_cast<std::uint64_t>(n) <= most) return static_cast<std::uint64_t>(n);
    return std::nullopt;
}

qasm::QasmResult<qasm::Program> read(std::string_view text) { return qasm::qasm_front_end(text, {}); }

Json lines_json(const std::set<std::uint64_t>& lines) {
    Json out = Json::array();
    for (std::uint64_t line : lines) out.push_back(line);
    return out;
}

Json line_or_null(const qasm::Diagnostic& d) {
    return d.position ? Json(d.position->line) : Json(nullptr);
}

Json person_record(std::string_view code, Json line, std::string_view message, std::string_view advice) {
    Json out = Json::object();
    out["code"] = code;
    out["line"] = std::move(line);
    out["message"] = message;
    out["advice"] = advice;
    return out;
}

// Tells whether an edit got the reader any further: the same code at the same line, column and
// length means it did not. Messages are not compared, and two diagnostics without a position match
// on their code alone.
bool same_place(const qasm::Diagnostic& a, const qasm::Diagnostic& b) {
    if (a.code != b.code) return false;
    if (!a.position || !b.position) return !a.position && !b.position;
    return a.position->line == b.position->line && a.position->column == b.position->column &&
           a.position->length == b.position->length;
}

bool names_q500(const RepairChoices& choices) { return choices.diagnostics.contains("Q500"); }

// The lines a proposal may change: those a rule's fix would change and the stopping
// diagnostic's, or, for a text that reads, its warnings' and the refused angles'.
std::set<std::uint64_t> flagged_lines(std::string_view text, const RepairChoices& choices) {
    std::set<std::uint64_t> flagged;
    auto program = read(text);
    if (!program) {
        const qasm::Diagnostic& d = program.diagnostic();
        // Without a bound unbounded_while gives advice and names no lines, so a bound of 1 is set
        // here just to learn which lines the edit would touch. The edited text itself is dropped.
        RepairChoices once = choices;
        once.max_iterations = 1;
        const RuleOutcome outcome = mechanical_fix(text, d, once);
        if (const auto* fixed = std::get_if<Fixed>(&outcome)) flagged.insert(fixed->lines.begin(), fixed->lines.end());
        if (d.position) flagged.insert(d.position->line);
        return flagged;
    }
    for (const qasm::Diagnostic& warning : program->warnings) {
        if (warning.position) flagged.insert(warning.position->line);
    }
    std::optional<std::uint32_t> bits;
    if (names_q500(choices)) {
        // Finding the refused angles takes a precision even when Q500 is named without one, so 31
        // is used. It does not reach the answer, as only the lines of the outcome are kept.
        bits = choices.dyadic_bits.value_or(31);
    } else if (choices.dyadic_bits) {
        bits = choices.dyadic_bits;
    }
    if (bits) {
        const RuleOutcome outcome = round_refused_angles(text, true, *bits);
        if (const auto* fixed = std::get_if<Fixed>(&outcome)) flagged.insert(fixed->lines.begin(), fixed->lines.end());
    }
    return flagged;
}

}  // namespace

Result<RepairChoices> read_repair_choices(const Json& value) {
    RepairChoices choices;
    if (value.is_null() || (value.is_boolean() && value.get<bool>())) return choices;
    if (!value.is_object()) {
        return refused("a repair's choices are an object: {\"max_iterations\": N, \"dyadic_bits\": K, \"sizes\": "
                       "{\"q\": 3}}, or true");
    }
    // Names are checked before values, so a misspelled choice is refused instead of silently
    // having no effect.
    for (const auto& [name, member] : value.items()) {
        if (std::find(std::begin(choice_names), std::end(choice_names), name) == std::end(choice_names)) {
            std::string all;
            for (std::string_view n : choice_names) all += (all.empty() ? "" : ", ") + std::string(n);
            return refused("`" + name + "` is not a repair's choice (" + all + ")");
        }
    }
    if (value.contains("max_iterations")) {
        auto n = whole_number(value["max_iterations"], 1000000);
        if (!n) return refused("max_iterations is a whole number, 1 to 1000000");
        choices.max_iterations = *n;
    }
    if (value.contains("dyadic_bits")) {
        auto n = whole_number(value["dyadic_bits"], 32);
        if (!n) return refused("dyadic_bits is a whole number, 1 to 32: an angle is rounded to a multiple of 2π/2^dyadic_bits");
        choices.dyadic_bits = static_cast<std::uint32_t>(*n);
    }
    if (value.contains("sizes")) {
        const Json& sizes = value["sizes"];
        if (!sizes.is_object()) return refused("sizes is an object of register names and sizes, as {\"q\": 3}");
        for (const auto& [name, size] : sizes.items()) {
            auto n = whole_number(size, 65536);
            if (!n) return refused("sizes: " + name + " takes a size, 1 to 65536");
            choices.sizes.emplace_back(name, static_cast<std::uint32_t>(*n));
        }
    }
    if (value.contains("proposed")) {
        if (!value["proposed"].is_string()) return refused("proposed is the repaired program's text");
        choices.proposed = value["proposed"].get<std::string>();
    }
    if (value.contains("diagnostics")) {
        const Json& list = value["diagnostics"];
        if (!list.is_array()) return refused("diagnostics is a list of codes, or of diagnostics with their code");
        for (const Json& element : list) {
            if (element.is_string()) {
                choices.diagnostics.insert(element.get<std::string>());
            } else if (element.is_object() && element.contains("code") && element["code"].is_string()) {
                choices.diagnostics.insert(element["code"].get<std::string>());
            } else {
                return refused("a diagnostic is a code, as \"Q500\", or an object with its code");
            }
        }
    }
    if (value.contains("rules")) {
        if (!value["rules"].is_boolean()) return refused("rules is true or false");
        choices.rules = value["rules"].get<bool>();
    }
    return choices;
}

Result<Json> repair_program(std::string_view request_text, const Json& choice_value) {
    auto read_choices = read_repair_choices(choice_value);
    if (!read_choices) return std::move(read_choices).take_error();
    const RepairChoices& choices = *read_choices;
    std::string current(request_text);
    Json repairs = Json::array();
    Json needs_person = Json::array();

    if (choices.proposed) {
        const std::set<std::uint64_t> flagged = flagged_lines(current, choices);
        if (flagged.empty()) {
            return fail(qasm::with_code("J021", "nothing is flagged: the program reads and no diagnostic names a line, "
                                                "so no line may change; nothing was changed"));
        }
        auto changes = held_to_flagged_lines(current, *choices.proposed, flagged);
        if (!changes) return std::move(changes).take_error();
        // The recorded code belongs to the text before the proposal, so this read must come before
        // `current` is replaced below. Null means that text already read.
        auto again = read(current);
        Json record = Json::object();
        record["code"] = again ? Json(nullptr) : Json(again.diagnostic().code);
        record["rule"] = "the proposal, held to the flagged lines";
        record["by"] = "proposal";
        record["flagged"] = lines_json(flagged);
        record["edit"] = changes_json(*changes);
        repairs.push_back(std::move(record));
        current = *choices.proposed;
    }

    // With the rules off the loop body does not run, but the verdict and the answer are still
    // built.
    const std::uint64_t limit = choices.rules ? repair_rounds_max : 0;
    // The counter goes up in the body, once an edit has kept to its lines. The other paths break
    // out before that, so at most 64 edits are tried.
    for (std::uint64_t round = 0; round < limit;) {
        auto program = read(current);
        std::string code;
        Fixed fixed;
        if (!program) {
            const qasm::Diagnostic& d = program.diagnostic();
            RuleOutcome outcome = mechanical_fix(current, d, choices);
            if (const auto* advice = std::get_if<Advice>(&outcome)) {
                needs_person.push_back(person_record(d.code, line_or_null(d), qasm::diagnostic_text(d), advice->text));
                break;
            }
            code = d.code;
            // mechanical_fix returns Fixed or Advice, not NotApplicable, so with Advice ruled out
            // above this get cannot throw.
            fixed = std::get<Fixed>(std::move(outcome));
        } else {
            if (!names_q500(choices) && !choices.dyadic_bits) break;
            RuleOutcome outcome = round_refused_angles(current, choices.dyadic_bits.has_value(), choices.dyadic_bits.value_or(0));
            if (std::holds_alternative<NotApplicable>(outcome)) break;
            if (const auto* advice = std::get_if<Advice>(&outcome)) {
                needs_person.push_back(
                    person_record("Q500", nullptr, "an angle the bit-exact method refuses", advice->text));
                break;
            }
            code = "Q500";
            fixed = std::get<Fixed>(std::move(outcome));
        }
        // The edit is held to the lines the rule itself declared. One that strays is not applied,
        // and the refusal becomes the advice.
        auto changes = held_to_flagged_lines(current, fixed.text, fixed.lines);
        if (!changes) {
            needs_person.push_back(person_record(
                code, fixed.lines.empty() ? Json(nullptr) : Json(*fixed.lines.begin()),
                "the " + code + " rule's edit did not keep to its lines", changes.error()));
            break;
        }
        auto repaired = read(fixed.text);
        ++round;
        // A failure at another place is accepted, since mending one `;` may bring up the next,
        // which the following round takes. The same failure at the same place means the edit did
        // not help: it goes unrecorded and `current` stays as it was.
        if (!repaired) {
            auto before = read(current);
            if (!before && same_place(before.diagnostic(), repaired.diagnostic())) {
                const qasm::Diagnostic& d2 = repaired.diagnostic();
                needs_person.push_back(
                    person_record(code, line_or_null(d2), qasm::diagnostic_text(d2), advice_for_code(code)));
                break;
            }
        }
        Json record = Json::object();
        record["code"] = code;
        record["rule"] = fixed.description;
        record["by"] = "engine";
        record["flagged"] = lines_json(fixed.lines);
        record["edit"] = changes_json(*changes);
        if (fixed.details) record["note"] = *fixed.details;
        repairs.push_back(std::move(record));
        current = std::move(fixed.text);
    }

    auto [parsed, final_program] = verdict::write_parsed_member(current);
    Json verdict = verdict::write_verdict_document(std::move(parsed));
    if (final_program) verdict["critique"] = write_smells(current);
    verdict::write_verdict_body(verdict);
    // A copy, because the same array is moved into the answer further down.
    verdict["repairs"] = repairs;
    verdict::write_verdict_body(verdict);

    // Taken after the last member is added, since ordered_json keeps its members in a vector and
    // adding one could move them, and used before `verdict` is moved away. An absent member comes
    // back as null here, which the tests below turn into false rather than a thrown type error.
    const Json& parsed_member = verdict["parsed"];
    Json answer = Json::object();
    answer["ok"] = parsed_member.is_object() && parsed_member.contains("ok") && parsed_member["ok"].is_boolean() &&
                   parsed_member["ok"].get<bool>();
    // Measured against the text as given, so a proposal equal to it leaves a record with an empty
    // edit but is not itself a change.
    answer["changed"] = current != request_text;
    answer["qasm"] = current;
    answer["repairs"] = std::move(repairs);
    answer["needs_person"] = std::move(needs_person);
    answer["verdict"] = std::move(verdict);
    return answer;
}

}  // namespace vop::equiv
