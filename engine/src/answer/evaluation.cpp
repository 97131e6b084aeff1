// The value of one statement: followed through the names it uses, stored once computed, and
// bounded at 32 statements in a chain each naming the next.
#include "answer/eval.hpp"

#include <algorithm>
#include <set>

#include "draw/views.hpp"
#include "planner/new_member.hpp"

namespace vop::answer {

namespace {

std::string chain_message(std::string_view name) {
    return std::string(name) + " is reached through more than 32 statements, each naming the next: name fewer in a chain";
}

// Why a statement gives no value: it is missing, pending or dropped. Written only when refused.
std::string unrunnable_message(std::string_view name, const AnswerStatement* s) {
    if (s == nullptr) return "no statement " + std::string(name);
    return std::string(name) + (s->status == StatementState::pending ? " is pending" : " is dropped") + ": nothing to run";
}

// Computes one statement from its form alone; the depth limit, cancelling and storing are all left
// to `settle_statement`, so nothing else should call this directly.
EvalResult evaluate_body(Evaluation& e, const AnswerStatement& s) {
    if (const ProgramBlock* program = s.program()) {
        Json out = planner::object_with_room(2);
        planner::append_new_member(out, "qasm", program->text);
        planner::append_new_member(out, "digest", answer_digest(program->text));
        return out;
    }
    const AnswerExpr& expr = *s.expr();
    if (expr.form == ExprForm::view) {
        if (expr.name == "Answer") {
            std::vector<std::string> names;
            if (!expr.args.empty() && expr.args.front().form == ExprForm::list) {
                referenced_names(expr.args.front(), names);
            }
            Json children = Json::array();
            children.get_ref<Json::array_t&>().reserve(names.size());
            for (std::string& name : names) children.push_back(std::move(name));
            Json out = Json::object();
            out["children"] = std::move(children);
            return out;
        }
        if (expr.name == "Text") {
            std::optional<Json> value;
            if (!expr.args.empty()) value = argument_value(e, expr.args.front());
            Json out = Json::object();
            out["text"] = value ? std::move(*value) : Json(nullptr);
            return out;
        }
        if (expr.name == "Circuit") {
            auto program = program_of(e.answer, expr.args.empty() ? nullptr : &expr.args.front());
            if (!program) return fail(program.error());
            const ProgramBlock& block = **program;
            if (block.read) return draw::draw_answer_program(*block.read, block.text);
            return draw::draw_answer_program(std::string_view(block.text));
        }
        if (!expr.args.empty() && expr.args.front().form == ExprForm::call) {
            return run_engine_call(e, expr.args.front().name, expr.args.front().args);
        }
        if (!expr.args.empty() && expr.args.front().form == ExprForm::ref) {
            // Passes on the named statement's result, failure included, whereas a bare name
            // outside a view goes through `argument_value` below, where a failure becomes null.
            return evaluate_statement(e, expr.args.front().name);
        }
        return fail("this view takes an engine call");
    }
    if (expr.form == ExprForm::call) return run_engine_call(e, expr.name, expr.args);
    if (expr.form == ExprForm::value) return expr.value;
    if (auto value = argument_value(e, expr)) return std::move(*value);
    return Json(nullptr);
}

}  // namespace

// `s` must point into `answer.statements`, since its offset there is the slot's index. The vector
// is sized once for all the statements and does not grow after that, so a slot's reference holds
// through recursion.
EvalSlot& Evaluation::slot_of(std::string_view name, const AnswerStatement* s) {
    if (s == nullptr) return undeclared.try_emplace(std::string(name)).first->second;
    if (slots.empty()) slots.resize(answer.statements.size());
    return slots[static_cast<std::size_t>(s - answer.statements.data())];
}

// Creates nothing. Once the vector exists, a declared name gets its slot even if that slot is
// still empty, so callers must also look at `settled`.
EvalSlot* Evaluation::held_slot(std::string_view name) {
    if (const AnswerStatement* s = answer.find(name)) {
        return slots.empty() ? nullptr : &slots[static_cast<std::size_t>(s - answer.statements.data())];
    }
    auto found = undeclared.find(name);
    return found == undeclared.end() ? nullptr : &found->second;
}

// Looks in the slot first, then computes one level deeper. On entry `depth` counts the statements
// under way above this one; `deepest` is the lowest level reached, and `limited_below` tells
// whether the limit cut anything. Statements that name each other in a circle also end at the
// limit.
const EvalResult& settle_statement(Evaluation& e, std::string_view name) {
    auto unstored = [&](EvalResult result) -> const EvalResult& { return e.unstored.emplace_back(std::move(result)); };
    const AnswerStatement* s = e.answer.find(name);
    // The slot stays where it is while the statements this one uses are settled.
    EvalSlot& slot = e.slot_of(name, s);
    if (slot.settled) {
        // A settled value is held to the limit wherever it is used, as if computed there afresh:
        // height 3 at depth 29 reaches 32 and is given, but at depth 30 it reaches 33 and is
        // refused.
        const std::uint64_t h = slot.settled->second + e.depth;
        if (h > chain_limit) {
            e.limited_below = true;
            return unstored(fail(chain_message(name)));
        }
        e.deepest = std::max(e.deepest, h);
        return slot.settled->first;
    }
    // A value cut short at one depth would be cut at least as short deeper down, so it is reused
    // there. Nearer the top more of the chain may fit, and it is computed again.
    if (slot.limited && e.depth >= slot.limited->second) {
        e.limited_below = true;
        return slot.limited->first;
    }
    if (e.depth >= chain_limit) {
        e.limited_below = true;
        return unstored(fail(chain_message(name)));
    }
    // A cancel stops the answer between statements: nothing more is computed, nothing stored.
    if (e.host.cancelled && e.host.cancelled()) return unstored(fail("cancelled"));
    const std::uint64_t remembered_deepest = e.deepest;
    const bool remembered_limited = e.limited_below;
    const std::uint64_t d0 = e.depth;
    // The marks start afresh so that they describe this statement alone: a sibling cut short
    // earlier must not keep this one from being settled. They are merged with the caller's marks
    // at the end.
    e.depth = d0 + 1;
    e.deepest = d0 + 1;
    e.limited_below = false;

    EvalResult result = s != nullptr && s->status != StatementState::pending && s->status != StatementState::dropped
                            ? evaluate_body(e, *s)
                            : fail(unrunnable_message(name, s));

    e.depth = d0;
    const EvalResult* stored = nullptr;
    if (e.limited_below) {
        // Replaces the value of an earlier, deeper try, so a reference to a limited value holds
        // only until the name is computed again.
        stored = &slot.limited.emplace(std::move(result), d0).first;
    } else {
        // Height counts the statement itself: one that names nothing has 1, and one that names it
        // has 2, whatever the depth.
        stored = &slot.settled.emplace(std::move(result), e.deepest - d0).first;
    }
    e.deepest = std::max(e.deepest, remembered_deepest);
    if (remembered_limited) e.limited_below = true;
    return *stored;
}

EvalResult evaluate_statement(Evaluation& e, std::string_view name) { return settle_statement(e, name); }

// Afterwards the slots still count as settled though their values have been moved out, so the
// evaluation must not be asked for these names again.
std::vector<std::pair<std::string, EvalResult>> take_statements(Evaluation& e, const std::vector<std::string>& names) {
    // First every value, since one may use another; a settled value never changes again, so it
    // is taken at the end, while any other is copied at once.
    std::vector<std::pair<std::string, EvalResult>> out;
    std::vector<EvalResult*> lasting;
    out.reserve(names.size());
    lasting.reserve(names.size());
    // A few names are checked against those taken so far; many, through a set.
    const bool few = names.size() <= 16;
    std::set<std::string_view> seen;
    for (const std::string& name : names) {
        const bool repeated = few ? std::any_of(out.begin(), out.end(), [&](const auto& taken) { return taken.first == name; })
                                  : !seen.insert(name).second;
        if (repeated) continue;
        const EvalResult& value = settle_statement(e, name);
        EvalSlot* slot = e.held_slot(name);
        // Only a reference to the settled value itself may be moved from later; a limited or
        // unstored one is copied now. A null holds the place in `out` until the last loop.
        EvalResult* kept = slot != nullptr && slot->settled && &slot->settled->first == &value ? &slot->settled->first : nullptr;
        out.emplace_back(name, kept != nullptr ? EvalResult(Json(nullptr)) : value);
        lasting.push_back(kept);
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (lasting[i] != nullptr) out[i].second = std::move(*lasting[i]);
    }
    return out;
}

// Views and calls written inside an argument have no value here; a call's figures are used by
// naming its statement. Lists and objects drop what has no value, so [a, b, c] with b failed comes
// out with two items.
std::optional<Json> argument_value(Evaluation& e, const AnswerExpr& expr) {
    switch (expr.form) {
    case ExprForm::view:
    case ExprForm::call: return std::nullopt;
    case ExprForm::ref: {
        const EvalResult& result = settle_statement(e, expr.name);
        if (!result) return std::nullopt;
        return *result;
    }
    case ExprForm::value: return expr.value;
    case ExprForm::list: {
        Json out = Json::array();
        for (const AnswerExpr& item : expr.args) {
            if (auto value = argument_value(e, item)) out.push_back(std::move(*value));
        }
        return out;
    }
    case ExprForm::object: {
        Json out = Json::object();
        for (const ExprMember& member : expr.members) {
            if (auto value = argument_value(e, member.value)) out[member.key] = std::move(*value);
        }
        return out;
    }
    }
    return std::nullopt;
}

// JSON null counts as absent, so callers have one test for both and can set their default.
std::optional<Json> optional_argument(Evaluation& e, ExprList args, std::size_t position) {
    if (args.size() <= position) return std::nullopt;
    auto value = argument_value(e, args[position]);
    if (!value || value->is_null()) return std::nullopt;
    return value;
}

// Only a direct name counts: a statement that itself names a program is not followed. The pointer
// is into the answer and lasts no longer than it does.
Result<const ProgramBlock*> program_of(const CheckedAnswer& answer, const AnswerExpr* expr) {
    if (expr == nullptr || expr->form != ExprForm::ref) return fail("give a program's name");
    const AnswerStatement* s = answer.find(expr->name);
    const ProgramBlock* program = s == nullptr ? nullptr : s->program();
    if (program == nullptr || !program->reads) return fail(expr->name + " is not a program that reads");
    return program;
}

Result<std::string> program_text_of(const CheckedAnswer& answer, const AnswerExpr* expr) {
    auto program = program_of(answer, expr);
    if (!program) return fail(program.error());
    return (*program)->text;
}

const std::string& body_digest_of(Evaluation& e) {
    if (!e.body_digest) e.body_digest = answer_digest(e.answer.body);
    return *e.body_digest;
}

// An integer 3 gives 3; -1 and 3.0 give nothing. Both integer kinds are tested because JSON can
// hold a non-negative number in either one.
std::optional<std::uint64_t> whole_number_of(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

// Any value but a string passes unchanged, so the result is not certain to be a list.
Json list_argument(const std::optional<Json>& value) {
    if (!value) return Json::array();
    if (value->is_string()) return Json::array({*value});
    return *value;
}

}  // namespace vop::answer
