/*
 * Measures an exercise's constraints on the programs of its cases and turns the outcome into
 * results and findings. evaluate_constraints walks the lines that constraint_texts gives and picks
 * a check by the line's kind; the check returns a LineCheck, which becomes one result and, on
 * failure, one finding. Every kind but inject is measured case by case up to the first failure,
 * while inject compares the cases with each other. Some checks read the case's critique and others
 * walk its parsed program, so both must be filled in before the call. Estimates are kept per case,
 * so several estimate lines share them.
 */
#include "course/check/constraints.hpp"

#include <regex>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "compile/program_text.hpp"
#include "core/unicode_props.hpp"
#include "course/check/routines.hpp"
#include "course/constraint_texts.hpp"
#include "course/texts.hpp"
#include "estimate/run.hpp"
#include "forms/clifford_ops.hpp"
#include "job/refusal.hpp"
#include "qasm/library.hpp"

namespace vop::course {

namespace {

// One line evaluated on one case program.
struct LineCheck {
    // Starts as false because the paths that cannot measure anything, a stopped gate count or a
    // refused estimate, return without setting it.
    bool holds = false;
    // What was measured, in the shape the rule needs: a number, a list, a word or a kept line. It
    // stays null when there was nothing to measure.
    Json found;
    // Set by the checks exactly when holds is false; evaluate_constraints tests this field, not
    // holds, to decide whether to report something.
    std::optional<Finding> finding;
};

// Both bounds are inclusive, and a bound that is absent does not restrict. With min 2 and max 4,
// the counts 1 and 5 fail while 2 and 4 pass.
bool limit_fails(const Json& limit, std::uint64_t n) {
    const auto min = count_of(json_member(limit, "min"));
    const auto max = count_of(json_member(limit, "max"));
    return (min && n < *min) || (max && n > *max);
}

// Fills in only what the constraint findings share. The smell and estimate checks add lines or the
// engine's message to the returned finding afterwards.
Finding constraint_finding(std::string text, std::string pointer) {
    Finding finding;
    finding.text = std::move(text);
    finding.pointer = std::move(pointer);
    finding.kind = "constraint";
    return finding;
}

std::string joined_names(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

// Tries the whole count first, so a large qubit number is printed from its integer and does not
// pass through a double. A value that is not a number gives an empty text.
std::string display_number(const Json& value) {
    if (!value.is_number()) return {};
    if (auto whole = count_of(value)) return std::to_string(*whole);
    return course_number_text(value.get<double>());
}

// Scales the seconds so that the figure is easy to read: 0.25 becomes 250 ms, 0.00002 becomes 20
// µs, and 3 stays in seconds. A value that is not a number is taken as 0 and ends in the µs
// branch.
std::string runtime_text(const Json& value) {
    const double r = value.is_number() ? value.get<double>() : 0.0;
    if (r >= 0.001 && r < 1) return course_number_text(r * 1000) + " ms";
    if (r >= 1) return course_number_text(r) + " s";
    return course_number_text(r * 1000000) + " µs";
}

// Compares the gate names in by_gate with the allowed list; the counts behind the names play no
// part. Without an allow array the list is empty, so every gate named offends. The text names all
// offending gates, the pointer just the first, which exists because the finding is built only when
// the list is not empty.
LineCheck check_allow(const Json& constraints, const Json& by_gate, std::string_view locale) {
    std::vector<std::string> allowed;
    if (const Json& listed = json_member(constraints, "allow"); listed.is_array()) {
        for (const Json& gate : listed) {
            if (gate.is_string()) allowed.push_back(gate.get<std::string>());
        }
    }
    std::vector<std::string> offending;
    if (by_gate.is_object()) {
        for (const auto& [gate, count] : by_gate.items()) {
            if (std::find(allowed.begin(), allowed.end(), gate) == allowed.end()) offending.push_back(gate);
        }
    }
    LineCheck check;
    check.holds = offending.empty();
    check.found = offending;
    if (!check.holds) {
        check.finding = constraint_finding(
            course_text(locale, "wrong.allow", {{"gates", joined_names(offending)}, {"allowed", joined_names(allowed)}}),
            course_text(locale, "pointer.allow", {{"gate", offending.front()}}));
    }
    return check;
}

// Whether a program writes a gate under ctrl or negctrl: its counts are those of the standard
// gates the modifiers are written out as, which the learner is told.
bool writes_modifiers(std::string_view text) {
    // Matches forms such as "ctrl @ x" and "negctrl(2) @ x". Excluding ";" keeps a match inside
    // one statement, so a ctrl cannot pair with the "@" of a later one. The pattern is static so
    // that it is built once and not for each failing count.
    static const std::regex modifier(R"(\b(neg)?ctrl\b[^;@]*@)");
    return std::regex_search(text.begin(), text.end(), modifier);
}

// A gate missing from by_gate counts as 0, so a min of 1 on a gate the learner never wrote fails
// with 0 found.
LineCheck check_count(const Json& constraints, const std::string& gate, const Json& by_gate, std::string_view text,
                      std::string_view locale) {
    const std::uint64_t n = count_of(json_member(by_gate, gate)).value_or(0);
    const Json& limit = json_member(json_member(constraints, "counts"), gate);
    LineCheck check;
    check.holds = !limit_fails(limit, n);
    check.found = n;
    if (!check.holds) {
        const std::string limit_text(trim_white_space(count_bound_wording(limit, "", locale)));
        // The lowered wording is chosen when the text uses control modifiers, since the number
        // found may then differ from what the learner sees in the source.
        check.finding = constraint_finding(
            course_text(locale, writes_modifiers(text) ? "wrong.count_lowered" : "wrong.count",
                        {{"gate", gate}, {"found", std::to_string(n)}, {"limit", limit_text}}),
            course_text(locale, "pointer.count", {{"gate", gate}}));
    }
    return check;
}

// The number comes from the critique, and a critique without it is measured as 0.
LineCheck check_qubits(const Json& constraints, const Json& critique, std::string_view locale) {
    const std::uint64_t n = count_of(json_member(critique, "qubits")).value_or(0);
    const Json& limit = json_member(constraints, "qubits");
    LineCheck check;
    check.holds = !limit_fails(limit, n);
    check.found = n;
    if (!check.holds) {
        check.finding = constraint_finding(
            course_text(locale, "wrong.qubits", {{"found", std::to_string(n)}, {"limit", max_text(limit)}}),
            course_text(locale, "pointer.qubits"));
    }
    return check;
}

// Measures the angle in units of pi/4 and asks for an odd whole number, within 1e-9 of a unit.
// 3*pi/4 gives 3 and passes, pi/2 gives 2 and does not, 0.3 gives about 0.38 and does not. The
// fabs inside fmod matters for negative angles: fmod keeps the sign, so -pi/4 would give -1 and
// miss the comparison with 1.
bool odd_eighth_turn(const qasm::Op& op) {
    if (op.params.empty()) return false;
    const double ratio = op.params[0] / (std::numbers::pi / 4);
    const double nearest = std::round(ratio);
    return std::fabs(ratio - nearest) <= 1e-9 && std::fmod(std::fabs(nearest), 2.0) == 1.0;
}

// The T or two-qubit count of a program, or the gate that stops the count.
struct GateCount {
    // When stopped_by is set this holds just the gates counted before the stop, so it must not be
    // reported as the program's count.
    std::uint64_t n = 0;
    std::optional<std::string> stopped_by;
};

// Each gate is either counted, passed over as free, or ends the count. For the two-qubit count,
// one-qubit gates are free and a gate on three or more qubits stops it: cx, h, ccx gives n = 1 and
// stops at ccx. Reaching the end of the loop body means the gate fits neither case.
GateCount count_gates(const qasm::Program& program, bool t_count) {
    GateCount count;
    for (const qasm::Op& op : program.ops) {
        if (t_count) {
            // The span holds a single gate, so each gate is judged alone and not together with its
            // neighbours. This test comes first, so a phase gate that clifford_ops accepts never
            // reaches the angle test below.
            if (qasm::clifford_ops(std::span<const qasm::Op>(&op, 1))) continue;
            const bool t = op.kind == qasm::GateKind::T || op.kind == qasm::GateKind::Tdg;
            const bool phase = op.kind == qasm::GateKind::Rz || op.kind == qasm::GateKind::P;
            if (t || (phase && odd_eighth_turn(op))) {
                ++count.n;
                continue;
            }
        } else {
            if (op.qubits.size() == 2) ++count.n;
            if (op.qubits.size() < 3) continue;
        }
        count.stopped_by = std::string(qasm::gate_kind_qasm_name(op.kind));
        return count;
    }
    return count;
}

// Counts on the parsed program when there is one and otherwise falls back to the critique's
// number. The name serves as key of the limit, key in the critique and ending of the text keys, so
// a new kind of count needs all three under the same name.
LineCheck check_gate_count(const std::string& name, const Json& constraints, const CaseProgram& program,
                           std::string_view locale) {
    const Json& limit = json_member(constraints, name);
    const bool t_count = name == "t_count";
    GateCount count;
    if (program.program) {
        count = count_gates(*program.program, t_count);
    } else {
        count.n = count_of(json_member(program.critique, name)).value_or(0);
    }
    LineCheck check;
    if (count.stopped_by) {
        const std::string which = t_count ? "t_count_other" : "two_qubit_wide";
        // No number is given, because the gates counted so far say nothing about the whole
        // program. The line fails even if that partial count would be within the limit.
        check.found = nullptr;
        check.finding = constraint_finding(
            course_text(locale, "wrong." + which, {{"gate", *count.stopped_by}, {"limit", max_text(limit)}}),
            course_text(locale, "pointer." + which, {{"gate", *count.stopped_by}}));
        return check;
    }
    check.holds = !limit_fails(limit, count.n);
    check.found = count.n;
    if (!check.holds) {
        check.finding = constraint_finding(
            course_text(locale, "wrong." + name, {{"found", std::to_string(count.n)}, {"limit", max_text(limit)}}),
            course_text(locale, "pointer." + name));
    }
    return check;
}

// Collects the kind of each smell the search returns in found, but explains only the first one, so
// a learner gets one finding per line. The pointer first refers into the critique, which therefore
// has to stay unchanged until the finding is built.
LineCheck check_no_smells(const Json& constraints, const Json& critique, std::string_view locale) {
    std::vector<std::string> kinds;
    if (const Json& listed = json_member(constraints, "no_smells"); listed.is_array()) {
        for (const Json& kind : listed) {
            if (kind.is_string()) kinds.push_back(kind.get<std::string>());
        }
    }
    SmellSearch search(critique, kinds);
    Json found = Json::array();
    const Json* first = nullptr;
    for (const Json* smell = search.next(); smell != nullptr; smell = search.next()) {
        if (first == nullptr) first = smell;
        found.push_back((*smell)["kind"]);
    }
    LineCheck check;
    check.holds = first == nullptr;
    check.found = std::move(found);
    if (first != nullptr) {
        const std::vector<std::uint64_t> lines = line_numbers(json_member(*first, "lines"));
        const std::string text = lines_text(lines);
        Finding finding = constraint_finding(course_text(locale, "wrong.smell", {{"lines", text}}),
                                             course_text(locale, "pointer.smell", {{"lines", text}}));
        finding.lines = lines;
        // The engine's own message travels beside the localised text and does not replace it.
        if (const Json& message = json_member(*first, "message"); message.is_string()) {
            finding.engine = message.get<std::string>();
        }
        check.finding = std::move(finding);
    }
    return check;
}

// Whether the estimate found nothing to estimate (QE05): no T gate, rotation or Toffoli, so
// every count it would give is 0.
bool nothing_to_estimate(const Json& summary) {
    const Json& error = json_member(summary, "error");
    // The type test must come first, because get_ref throws when the value is not a string. A
    // summary of an estimate that ran has no error and gives false.
    return error.is_string() && error.get_ref<const std::string&>().find("[QE05]") != std::string::npos;
}

// Takes the count from the summary, or 0 when there was nothing to estimate; then a max passes and
// a min of 1 fails like any other count. An estimate refused for another reason leaves no number,
// and the line fails with the refusal as its finding.
LineCheck check_estimate(const Json& constraints, const std::string& what, const Json& summary, std::string_view locale) {
    auto n = count_of(json_member(json_member(summary, "counts"), what));
    if (!n && nothing_to_estimate(summary)) n = 0;
    LineCheck check;
    if (!n) {
        Finding finding = constraint_finding(course_text(locale, "wrong.estimate_refused"),
                                             course_text(locale, "pointer.unchecked"));
        if (const Json& error = json_member(summary, "error"); error.is_string()) finding.engine = error.get<std::string>();
        check.finding = std::move(finding);
        return check;
    }
    const Json& limit = json_member(json_member(constraints, "estimate"), what);
    check.holds = !limit_fails(limit, *n);
    check.found = *n;
    if (!check.holds) {
        check.finding = constraint_finding(course_text(locale, "wrong.estimate",
                                                       {{"found", std::to_string(*n)},
                                                        {"what", estimate_what_text(locale, what, std::to_string(*n))},
                                                        {"limit", max_text(limit)}}),
                                           course_text(locale, "pointer.estimate"));
    }
    return check;
}

// The program's gates in standard gates, so a kept line written with modifiers still matches.
qasm::Program standard_gates_of(const qasm::Program& program) {
    // When the lowering fails, the program is used as written, so the comparison still runs on its
    // original gates.
    auto lowered = program.lowered();
    return lowered ? std::move(*lowered) : program;
}

// The first of the kept lines whose gates the program does not hold in order, after those of
// the lines before it; nothing when it keeps them all.
std::optional<std::string> first_line_not_kept(const Json& keeps, const qasm::Program& program) {
    // Looks for the kept gates as a subsequence of the learner's, so extra gates in between are
    // fine. Against h, x, cx, the lines h then cx match at positions 0 and 2; the lines cx then h
    // fail, since after cx nothing is left to search. The position is shared by all the lines and
    // never moves back.
    if (!keeps.is_array()) return std::nullopt;
    const qasm::Program own = standard_gates_of(program);
    std::size_t at = 0;
    for (const Json& line : keeps) {
        if (!line.is_string()) continue;
        // Each line is read as a small program of its own, with one register q as wide as the
        // learner's program. A kept line must therefore name its qubits through q, and it cannot
        // use anything declared in another line.
        const std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" +
                                 std::to_string(program.num_qubits) + "] q;\n" + line.get<std::string>() + "\n";
        auto read = program_from_qasm(text);
        // A line that cannot be read counts as not kept, so it is reported and not silently
        // skipped.
        if (!read) return line.get<std::string>();
        // The temporary program lives for the whole loop because the range binds directly to its
        // data member ops. Going through an accessor function here could leave the loop with a
        // dangling reference.
        for (const qasm::Op& op : standard_gates_of(*read).ops) {
            while (at < own.ops.size() && !same_gate_step(own.ops[at], op)) ++at;
            if (at == own.ops.size()) return line.get<std::string>();
            // Moves past the matched gate, so one gate cannot serve twice: two kept lines "h
            // q[0];" need two such gates in the program.
            ++at;
        }
    }
    return std::nullopt;
}

// Here found carries the first missing line itself, or null when all are kept.
LineCheck check_keeps(const Json& constraints, const qasm::Program& program, std::string_view locale) {
    LineCheck check;
    const auto missing = first_line_not_kept(json_member(constraints, "keeps"), program);
    check.holds = !missing;
    check.found = missing ? Json(*missing) : Json(nullptr);
    if (missing) {
        check.finding = constraint_finding(course_text(locale, "wrong.keeps", {{"line", *missing}}),
                                           course_text(locale, "pointer.keeps"));
    }
    return check;
}

// "reset" for a reset after a gate, "measure" for a measurement (or a branch on one) before
// a gate; nothing for a run that is gates and then its final measurements.
std::optional<std::string> not_unitary_by(const qasm::Program& program) {
    // A program without a step list has no order of measurements and resets to examine, so it
    // passes.
    if (!program.steps) return std::nullopt;
    bool gate_seen = false;
    bool measured = false;
    for (const qasm::Step& step : *program.steps) {
        switch (step.kind()) {
        case qasm::Step::Kind::Gate:
            // A measurement alone is fine; it is the gate after it that fails the run. So h,
            // measure passes, and h, measure, x gives "measure".
            if (measured) return "measure";
            gate_seen = true;
            break;
        case qasm::Step::Kind::Measure:
            measured = true;
            break;
        case qasm::Step::Kind::Reset:
            // Resets at the very start, even several in a row, only prepare the qubits and are
            // accepted.
            if (gate_seen || measured) return "reset";
            break;
        case qasm::Step::Kind::JumpIf:
            // A branch taken before any measurement does not depend on a result, so it is let
            // through.
            if (measured) return "measure";
            break;
        // Steps are examined in the order they are listed, and jumps are not followed.
        case qasm::Step::Kind::Goto:
            break;
        }
    }
    return std::nullopt;
}

LineCheck check_unitary(const qasm::Program& program, std::string_view locale) {
    LineCheck check;
    const auto by = not_unitary_by(program);
    check.holds = !by;
    check.found = by ? Json(*by) : Json(nullptr);
    if (by) {
        // The word returned is also the ending of the text key, so a new word in not_unitary_by
        // needs its own text.
        check.finding = constraint_finding(course_text(locale, "wrong.unitary_" + *by), course_text(locale, "pointer.unitary"));
    }
    return check;
}

// "unused", "read", "where", or nothing when the input is used as asked.
std::optional<std::string> inject_outcome(const std::string& input, const std::vector<CaseProgram>& programs,
                                          bool& evaluated) {
    // The two vectors run in parallel: values[i] is the input's value in the case of read[i].
    // Cases that lack the input or a parsed program are left out of both.
    std::vector<const qasm::Program*> read;
    std::vector<std::int64_t> values;
    for (const CaseProgram& one : programs) {
        auto value = one.inputs.find(input);
        if (!one.program || value == one.inputs.end()) continue;
        read.push_back(&*one.program);
        values.push_back(value->second);
    }
    // The effect of an input shows only by comparing two cases. The flag tells the caller apart an
    // empty return that means "could not compare" from one that means "used as asked".
    evaluated = read.size() >= 2;
    if (!evaluated) return std::nullopt;
    const qasm::Program& first = *read.front();
    for (const qasm::Program* program : read) {
        // Must precede the comparison by position below, which indexes every program with the same
        // position. A differing number of gates already shows that the input does more than choose
        // one gate's qubit.
        if (program->ops.size() != first.ops.size()) return "read";
    }
    DifferingGates differing(read, first);
    const auto position = differing.next();
    if (!position) return "unused";
    // A second differing position means the input affects more than a single gate.
    if (differing.next()) return "read";
    for (std::size_t i = 0; i < read.size(); ++i) {
        const qasm::Op& op = read[i]->ops[*position];
        // The one differing gate must be an X on the qubit whose number is the input: value 2
        // needs x on qubit 2. The range is tested before the cast, since otherwise 2^32 + 1 would
        // wrap to 1 and seem to match qubit 1.
        const bool flips = op.kind == qasm::GateKind::X && op.qubits.size() == 1 && values[i] >= 0 &&
                           values[i] < (std::int64_t{1} << 32) &&
                           op.qubits[0] == static_cast<std::uint32_t>(values[i]);
        if (!flips) return "where";
    }
    for (const qasm::Program* program : read) {
        // With the one differing gate evened out, each program must equal the first; any
        // difference that remains is reported as "read".
        if (!(with_gate_from(*position, first, *program) == first)) return "read";
    }
    return std::nullopt;
}

}  // namespace

// An empty subject is written as null, so a reader can tell a rule without a subject by its type.
// The keys keep this order, as Json is an ordered_json.
Json constraint_result_json(const ConstraintResult& result) {
    Json out = Json::object();
    out["rule"] = result.rule;
    out["subject"] = result.subject.empty() ? Json(nullptr) : Json(result.subject);
    out["text"] = result.text;
    out["holds"] = result.holds;
    out["found"] = result.found;
    return out;
}

Json estimate_summary(std::string_view text, std::string_view locale) {
    Json request = Json::object();
    request["qasm"] = std::string(text);
    auto run = estimate::run_estimate(request);
    Json out = Json::object();
    if (!run) {
        // A failed estimate is returned as data, with the codes cited in its message listed
        // separately; check_estimate recognises this form by the absence of counts.
        out["error"] = run.error();
        Json codes = Json::array();
        for (std::string_view code : cited_codes(run.error())) codes.push_back(std::string(code));
        out["codes"] = std::move(codes);
        return out;
    }
    const Json& counts = json_member(run->body, "counts");
    const Json& estimate = json_member(run->body, "estimate");
    Json kept = Json::object();
    // These are the only counts an estimate constraint can be measured on. A name that is not
    // copied here has no count in check_estimate, and its line would end as refused.
    for (const char* name : {"toffolis", "t_gates", "rotations", "logical_qubits", "t_states"}) {
        kept[name] = json_member(counts, name);
    }
    out["counts"] = std::move(kept);
    out["physical_qubits"] = json_member(estimate, "physical_qubits");
    out["runtime_s"] = json_member(estimate, "runtime_s");
    out["distance"] = json_member(estimate, "distance");
    const Json& qubit = json_member(estimate, "qubit");
    const Json& code = json_member(estimate, "code");
    out["figures"] = course_text(locale, "estimate.figures",
                                 {{"qubit", qubit.is_string() ? qubit.get<std::string>() : std::string()},
                                  {"code", code.is_string() ? code.get<std::string>() : std::string()},
                                  {"distance", display_number(json_member(estimate, "distance"))},
                                  {"physical", display_number(json_member(estimate, "physical_qubits"))},
                                  {"runtime", runtime_text(json_member(estimate, "runtime_s"))}});
    return out;
}

ConstraintOutcome evaluate_constraints(const Json& constraints, const std::vector<CaseProgram>& programs,
                                       std::string_view locale, std::vector<Finding>& findings) {
    ConstraintOutcome outcome;
    outcome.first_estimate = nullptr;
    // One slot per case, filled on first use and shared by all the estimate lines, so an estimate
    // runs at most once for each case.
    std::vector<std::optional<Json>> summaries(programs.size());
    for (const ConstraintLine& line : constraint_texts(constraints, locale)) {
        // Handled apart from the others because it needs all the cases at once; its finding
        // therefore gets no case prefix.
        if (line.kind == "inject") {
            bool evaluated = false;
            auto word = inject_outcome(line.subject, programs, evaluated);
            // With fewer than two comparable cases the line is left out of the results, neither
            // holding nor failing.
            if (!evaluated) continue;
            ConstraintResult result{line.kind, line.subject, line.text, !word, word ? Json(*word) : Json(nullptr)};
            if (word) {
                findings.push_back(
                    constraint_finding(course_text(locale, "wrong.inject_" + *word, {{"input", line.subject}}),
                                       course_text(locale, "pointer.inject", {{"input", line.subject}})));
            }
            outcome.results.push_back(std::move(result));
            continue;
        }
        // Ends up as the first failing case, or the last one measured when all hold. With max 4
        // and counts 2, 5, 7 the result reports 5, and the third case is not looked at.
        std::optional<LineCheck> last;
        const CaseProgram* where = nullptr;
        for (std::size_t i = 0; i < programs.size(); ++i) {
            const CaseProgram& program = programs[i];
            // Only a case whose critique says ok is true can be measured; others, including one
            // with no critique yet, are passed over.
            if (json_member(program.critique, "ok") != Json(true)) continue;
            const Json& by_gate = json_member(program.critique, "by_gate");
            LineCheck check;
            if (line.kind == "allow") {
                check = check_allow(constraints, by_gate, locale);
            } else if (line.kind == "count") {
                check = check_count(constraints, line.subject, by_gate, program.text, locale);
            } else if (line.kind == "qubits") {
                check = check_qubits(constraints, program.critique, locale);
            } else if (line.kind == "t_count" || line.kind == "two_qubit") {
                check = check_gate_count(line.kind, constraints, program, locale);
            } else if (line.kind == "no_smells") {
                check = check_no_smells(constraints, program.critique, locale);
            } else if (line.kind == "estimate") {
                if (!summaries[i]) summaries[i] = estimate_summary(program.text, locale);
                // Copied and not moved, because the check on the next line still reads the
                // summary. It stays null if the first case is passed over above.
                if (i == 0) outcome.first_estimate = *summaries[i];
                check = check_estimate(constraints, line.subject, *summaries[i], locale);
            } else if (line.kind == "keeps" || line.kind == "unitary") {
                // These two rules need the parsed program, so a case without one is passed over
                // and the next is tried.
                if (!program.program) continue;
                check = line.kind == "keeps" ? check_keeps(constraints, *program.program, locale)
                                             : check_unitary(*program.program, locale);
            } else {
                // An unknown kind leaves the loop on its first measured case with last still
                // empty, so it produces no result.
                break;
            }
            last = std::move(check);
            where = &program;
            if (!last->holds) break;
        }
        // No case could be measured, so the line is missing from the results; they can be fewer
        // than the constraint lines.
        if (!last) continue;
        if (last->finding) {
            // Names the case in the finding, since the same line may well hold on the others.
            if (where->name) add_case_prefix(*last->finding, *where->name, locale);
            findings.push_back(std::move(*last->finding));
        }
        outcome.results.push_back({line.kind, line.subject, line.text, last->holds, std::move(last->found)});
    }
    return outcome;
}

}  // namespace vop::course
