// Reading an answer whole or as a snapshot, its digest, the names an expression refers to, and
// the answer record the page is shown.
#include "answer/mod.hpp"

#include <algorithm>
#include <set>

#include "job/refusal.hpp"
#include "qasm/catalog.hpp"
#include "receipt/digest.hpp"

namespace vop::answer {

namespace {

// Takes answer text to a checked answer and on to JSON. parse_answer and snapshot_answer both fill
// a ParsedAnswer through feed_answer_text and hand it to check_answer; only the parse reads a last
// line that has no line feed and reports a program left open. The ParsedAnswer carries the
// unfinished line, the open program and the byte count from one feed to the next, so a text may
// arrive in pieces. write_answer_record then lists the statements and diagnostics of the checked
// answer.
std::string_view without_carriage_return(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

Json statement_fields_json(const AnswerStatement& s);

Json names_json(const std::vector<std::string>& names) {
    // Starting from an array makes an empty list come out as [] and not null.
    Json out = Json::array();
    for (const std::string& name : names) out.push_back(name);
    return out;
}

Json statement_json(const AnswerStatement& s) {
    Json out = statement_fields_json(s);
    // The key is left out when there is no claim, unlike a diagnostic's "statement", which is then
    // null.
    if (s.claim) out["claim"] = diagnostic_json(*s.claim);
    return out;
}

}  // namespace

Json diagnostic_json(const AnswerDiagnostic& d) {
    const std::string outcome = diagnostic_outcome(d.code);
    // Any other outcome counts as a warning. A code found in neither table comes back from
    // diagnostic_outcome as "refused", so it is an error here.
    const bool error = outcome == "refused" || outcome == "dropped";
    Json item = Json::object();
    item["code"] = d.code;
    item["outcome"] = outcome;
    item["severity"] = error ? "error" : "warning";
    item["line"] = d.line;
    item["column"] = d.column;
    item["message"] = d.message;
    item["statement"] = d.subject ? Json(*d.subject) : Json(nullptr);
    return item;
}

namespace {

Json statement_fields_json(const AnswerStatement& s) {
    Json out = Json::object();
    out["name"] = s.name;
    out["line"] = s.line;
    out["kind"] = std::string(kind_word(s.kind));
    out["status"] = std::string(state_word(s.status));
    out["deps"] = names_json(s.deps);
    if (s.view) out["view"] = *s.view;
    if (s.call) out["call"] = *s.call;
    if (const AnswerExpr* expr = s.expr()) out["expr"] = expr_to_json(*expr);
    if (const ProgramBlock* program = s.program()) {
        out["qasm"] = program->text;
        const std::uint64_t fence = s.line;
        // Both ends are fence lines: the opening one, where the statement stands, and the closing
        // one.
        out["lines"] = Json::array({fence, program->close_line});
        out["reads"] = program->reads;
        // A program that does not read gets no sizes, since the zeros its block starts with would
        // look like real counts.
        if (program->reads) {
            out["qubits"] = program->qubits;
            out["bits"] = program->bits;
        }
    }
    return out;
}

}  // namespace

namespace {

// Reads every whole line of `text`; gives the length of what follows the last line feed.
std::size_t read_whole_answer_lines(ParsedAnswer& parsed, std::string_view text) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) break;
        read_answer_line(parsed, without_carriage_return(text.substr(start, feed - start)), false);
        start = feed + 1;
    }
    // This is the offset just past the last line feed, so the caller's unread rest begins there:
    // "a\nb\nc" reads two lines and gives 4, and a text without a line feed gives 0.
    return start;
}

// Room for as many statements as a long text has lines, up to the cap; a short one grows as
// it goes, which costs less than a room mostly left empty.
void reserve_answer_room(ParsedAnswer& parsed, std::string_view text) {
    // A text over the byte cap gets no room because feeding it is refused anyway.
    if (text.size() < 4096 || text.size() > max_answer_bytes) return;
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    // A text with 50,000 line feeds gets room for 20,001 entries, not 50,001.
    const std::size_t room = std::min(lines, max_answer_statements + 1);
    parsed.declarations.reserve(room);
    parsed.declared.reserve(room);
}

}  // namespace

namespace {

// An answer past its most bytes is refused whole with one diagnostic that names the bound:
// reading part of it would draw an answer the model did not write.
bool answer_bytes_refused(ParsedAnswer& parsed, std::size_t more) {
    // Once capped, each later feed stops here, so the diagnostic is added only once.
    if (parsed.bytes_capped) return true;
    parsed.bytes_fed += more;
    // The count runs over all feeds together: exactly 8,388,608 bytes are still read, one more is
    // refused.
    if (parsed.bytes_fed <= max_answer_bytes) return false;
    parsed.bytes_capped = true;
    // Earlier feeds may already have left statements, diagnostics and an open program, so all of
    // that goes before the one diagnostic is added.
    parsed.declarations.clear();
    parsed.declared.clear();
    parsed.stale = 0;
    parsed.diagnostics.clear();
    parsed.diagnostics_left_out = 0;
    parsed.pending.clear();
    parsed.pending.shrink_to_fit();
    parsed.body.clear();
    parsed.body.shrink_to_fit();
    parsed.open_program.reset();
    parsed.receipt.reset();
    parsed.diagnostics.push_back(AnswerDiagnostic{
        "the answer is more than " + std::to_string(max_answer_bytes) + " bytes (" +
            std::to_string(max_answer_bytes / (1024 * 1024)) +
            " MiB), the most an answer may hold: nothing of it is read; ask for a shorter answer",
        std::nullopt, "J100", 1, 1});
    return true;
}

}  // namespace

void feed_answer_text(ParsedAnswer& parsed, std::string_view text) {
    if (answer_bytes_refused(parsed, text.size())) return;
    if (parsed.pending.empty()) {
        // Whole lines are read from the text itself; only an unfinished last line is kept.
        const std::size_t read = read_whole_answer_lines(parsed, text);
        parsed.pending.assign(text.substr(read));
    } else {
        parsed.pending.append(text);
        // The lines read here are views into pending itself, so pending must stay unchanged until
        // the loop ends; the erase comes after. Feeding "a = 1\nb =" and then " 2\n" reads a at
        // once, keeps "b =", and reads "b = 2" on the second feed.
        const std::size_t read = read_whole_answer_lines(parsed, parsed.pending);
        parsed.pending.erase(0, read);
    }
    settle_declarations(parsed);
}

CheckedAnswer parse_answer(std::string_view text) {
    ParsedAnswer parsed;
    reserve_answer_room(parsed, text);
    feed_answer_text(parsed, text);
    if (parsed.bytes_capped) return check_answer(std::move(parsed), true);
    if (!parsed.pending.empty()) {
        // The last line is moved into a string of its own, so the view passed on does not depend
        // on pending, which is emptied first.
        const std::string last = std::move(parsed.pending);
        parsed.pending.clear();
        read_answer_line(parsed, without_carriage_return(last), true);
    }
    // Checked only after the last line is read, since that line may be the closing fence. The
    // diagnostic points at the opening fence.
    if (parsed.open_program) {
        const OpenProgram& open = *parsed.open_program;
        push_answer_diagnostic(parsed, AnswerDiagnostic{"the program " + open.name +
                                                            " is not closed by a ``` line before the answer ends",
                                                        open.name, "J108", open.fence_line, 1});
    }
    return check_answer(std::move(parsed), true);
}

CheckedAnswer snapshot_answer(std::string_view text) {
    ParsedAnswer parsed;
    reserve_answer_room(parsed, text);
    feed_answer_text(parsed, text);
    // What is still in pending is left out: of "a = 1\nb = 2" only a is read, as b may not be
    // finished.
    return check_answer(std::move(parsed), false);
}

std::string answer_digest(std::string_view text) { return hex_digest(blake3(text)); }

namespace {

// Walks depth first, so names come in the order they are written. Only references count; the name
// of a view or call is not gathered.
void gather_names(const AnswerExpr& expr, std::vector<std::string>& names, std::set<std::string, std::less<>>& held) {
    switch (expr.form) {
    case ExprForm::ref: add_once(names, held, expr.name); return;
    case ExprForm::view:
    case ExprForm::call:
    case ExprForm::list:
        for (const AnswerExpr& child : expr.args) gather_names(child, names, held);
        return;
    case ExprForm::object:
        for (const ExprMember& member : expr.members) gather_names(member.value, names, held);
        return;
    case ExprForm::value: return;
    }
}

}  // namespace

void referenced_names(const AnswerExpr& expr, std::vector<std::string>& names) {
    std::set<std::string, std::less<>> held;
    // The list may already hold names, as when a seal gathers from several items into one list.
    // Eight or more are copied into the set first; a shorter list goes on with the set empty.
    if (names.size() >= 8) held.insert(names.begin(), names.end());
    gather_names(expr, names, held);
}

std::string diagnostic_outcome(std::string_view code) {
    // Job codes are looked up first, so they win if a code is in both tables.
    if (const JobCodeEntry* job = find_job_code(code)) return std::string(job_outcome_word(job->outcome));
    if (const qasm::CodeEntry* program = qasm::find_code(code)) return std::string(qasm::outcome_word(program->outcome));
    return "refused";
}

Json write_answer_record(const CheckedAnswer& answer) {
    Json record = Json::object();
    record["format"] = "vop.rodavar.answer/1";
    record["complete"] = answer.complete;
    record["root"] = answer.root ? Json(*answer.root) : Json(nullptr);
    record["order"] = names_json(answer.order);
    Json statements = Json::array();
    for (const AnswerStatement& s : answer.statements) statements.push_back(statement_json(s));
    record["statements"] = std::move(statements);
    Json diagnostics = Json::array();
    std::uint64_t errors = 0;
    for (const AnswerDiagnostic& d : answer.diagnostics) {
        Json item = diagnostic_json(d);
        // Counted from the severity just written, so the total agrees with the items listed; it
        // must be read before the item is moved away. With five diagnostics and two errors,
        // "warnings" is 3.
        errors += item["severity"] == "error" ? 1 : 0;
        diagnostics.push_back(std::move(item));
    }
    record["diagnostics"] = std::move(diagnostics);
    record["errors"] = errors;
    record["warnings"] = static_cast<std::uint64_t>(answer.diagnostics.size()) - errors;
    // The digest covers the body, not the whole text that was fed.
    record["digest"] = answer_digest(answer.body);
    record["receipt"] = answer.receipt ? *answer.receipt : Json(nullptr);
    return record;
}

}  // namespace vop::answer
