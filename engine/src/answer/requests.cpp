// The answer layer's one entry: parse, snapshot, value, values, evaluate, verify, marker and prompt.
// Each request stands alone; the answer text travels in every one.
#include "answer/eval.hpp"

#include <algorithm>

#include "draw/views.hpp"
#include "job/refusal.hpp"
#include "json/json_write.hpp"
#include "planner/new_member.hpp"
#include "receipt/did_key.hpp"
#include "receipt/receipt_verifies.hpp"

namespace vop::answer {

namespace {

const Json* typed_member(const Json& args, const char* key, Json::value_t type) {
    if (!args.is_object()) return nullptr;
    auto found = args.find(key);
    if (found == args.end() || found->type() != type) return nullptr;
    return &*found;
}

const std::string* text_member(const Json& args, const char* key) {
    const Json* found = typed_member(args, key, Json::value_t::string);
    return found == nullptr ? nullptr : &found->get_ref<const std::string&>();
}

// The replies of taken values by name, in order. An ordered object copies its members whole when
// it grows (its keys are constant), so its room is made first.
// A Text's reply carries its J111, so the card that draws it never depends on the capped list.
Json flagged_reply(const CheckedAnswer& answer, std::string_view name, EvalResult value) {
    Json reply = value_reply(std::move(value));
    const AnswerStatement* s = answer.find(name);
    if (s != nullptr && s->claim) reply["claim"] = diagnostic_json(*s->claim);
    return reply;
}

Json results_object(const CheckedAnswer& answer, std::vector<std::pair<std::string, EvalResult>> taken) {
    Json results = Json::object();
    results.get_ref<Json::object_t&>().reserve(taken.size());
    for (auto& [name, value] : taken) {
        Json reply = flagged_reply(answer, name, std::move(value));
        results.emplace(std::move(name), std::move(reply));
    }
    return results;
}

// The reply of an evaluation's values: its format, the body's digest and the results.
Json results_reply(Evaluation& evaluation, Json results) {
    Json out = planner::object_with_room(3);
    planner::append_new_member(out, "format", "vop.rodavar.answer/1");
    planner::append_new_member(out, "digest", body_digest_of(evaluation));
    planner::append_new_member(out, "results", std::move(results));
    return out;
}

Json evaluate_reply(const std::string& text, const AnswerHost& host) {
    const CheckedAnswer answer = parse_answer(text);
    Evaluation evaluation(answer, host);
    std::vector<std::string> names;
    names.reserve(answer.statements.size());
    for (const AnswerStatement& s : answer.statements) {
        if (s.status == StatementState::ready && s.expr() != nullptr) names.push_back(s.name);
    }
    return results_reply(evaluation, results_object(answer, take_statements(evaluation, names)));
}

// Several statements' values from one reading of the text and one evaluation, so the page
// draws a whole answer with one request; a name asked twice is answered once.
Json values_reply(const CheckedAnswer& answer, const Json& args, const AnswerHost& host) {
    Evaluation evaluation(answer, host);
    std::vector<std::string> names;
    for (const Json& name : args["names"]) {
        if (name.is_string()) names.push_back(name.get<std::string>());
    }
    return results_reply(evaluation, results_object(answer, take_statements(evaluation, names)));
}

// The record, and with "values": true what the page draws next from the same reading: under
// "results" the reply of each statement of the drawing order that is ready, has an expression
// and is not among "known" (the names already drawn), from one evaluation; under "layouts" the
// layout of each such program, as the layout command answers it. One request a refresh.
Json record_reply(const CheckedAnswer& answer, const Json& args, const AnswerHost& host) {
    Json record = write_answer_record(answer);
    const Json* asked = typed_member(args, "values", Json::value_t::boolean);
    if (asked == nullptr || !asked->get<bool>()) return record;
    std::vector<std::string_view> known;
    if (const Json* names = typed_member(args, "known", Json::value_t::array)) {
        for (const Json& name : *names) {
            if (name.is_string()) known.push_back(name.get_ref<const std::string&>());
        }
    }
    std::vector<std::string> names;
    Json layouts = Json::object();
    for (const std::string& name : answer.order) {
        const AnswerStatement* s = answer.find(name);
        if (s == nullptr || s->status != StatementState::ready) continue;
        if (std::find(known.begin(), known.end(), name) != known.end()) continue;
        if (const ProgramBlock* program = s->program()) {
            layouts[name] = draw::program_layout_reply(program->read.get(), program->text);
        } else {
            names.push_back(name);
        }
    }
    Evaluation evaluation(answer, host);
    record["results"] = results_object(answer, take_statements(evaluation, names));
    record["layouts"] = std::move(layouts);
    return record;
}

// The list a seal statement seals: `@Seal(list)` or a view whose first argument is one.
const AnswerExpr* sealed_list_of(const AnswerExpr& expr) {
    const AnswerExpr* call = &expr;
    if (expr.form == ExprForm::view) {
        if (expr.args.empty()) return nullptr;
        call = &expr.args.front();
    }
    if (call->form != ExprForm::call || call->name != "Seal" || call->args.empty()) return nullptr;
    if (call->args.front().form != ExprForm::list) return nullptr;
    return &call->args.front();
}

Result<Json> verify_reply(const std::string& text, const AnswerHost& host) {
    const CheckedAnswer answer = parse_answer(text);
    if (!answer.receipt) return fail("the answer carries no receipt marker (]]>vop:receipt {\u2026})");
    const Json& marker = *answer.receipt;
    const Json& named = marker["statement"];
    const std::string name = named.is_string() ? named.get<std::string>() : std::string();
    const AnswerStatement* s = answer.find(name);
    if (s == nullptr) return fail("the receipt names " + name + ", which the answer does not declare");
    if (s->status != StatementState::ready || s->call != std::optional<std::string>("Seal")) {
        return fail("the receipt names " + name + ", which is not a seal the answer can run (" +
                    std::string(state_word(s->status)) + ")");
    }
    const AnswerExpr* list = s->expr() == nullptr ? nullptr : sealed_list_of(*s->expr());
    if (list == nullptr) return fail("the seal lists nothing");
    const AnswerHost keyless{host.memory_budget, std::nullopt, host.run_job, host.cancelled};
    Evaluation evaluation(answer, keyless);
    auto documents = seal_statements(evaluation, list->args);
    if (!documents) return fail(documents.error());
    const Json& receipt = marker["receipt"];
    Json out = Json::object();
    out["valid"] = receipt_verifies(documents->request, documents->result, receipt);
    const auto key = receipt.find("key");
    out["key"] = key == receipt.end() ? Json(nullptr) : *key;
    std::optional<std::string> signer;
    if (key != receipt.end() && key->is_string()) signer = public_key_from_hex(key->get<std::string>());
    out["signer"] = signer ? Json(*signer) : Json(nullptr);
    out["statement"] = name;
    out["sealed"] = documents->request["sealed"];
    return out;
}

Json marker_reply(const std::string& statement, const Json& args) {
    Json receipt = nullptr;
    if (const Json* sealed = typed_member(args, "sealed", Json::value_t::object)) {
        auto result = sealed->find("result");
        if (result != sealed->end() && result->is_object()) {
            if (auto found = result->find("receipt"); found != result->end()) receipt = *found;
        }
    }
    Json line = Json::object();
    line["statement"] = statement;
    line["receipt"] = std::move(receipt);
    Json out = Json::object();
    out["marker"] = "]]>vop:receipt " + compact_json_text(line);
    return out;
}

}  // namespace

Json value_reply(EvalResult result) {
    if (result) {
        Json out = planner::object_with_room(3);  // and a Text's claim
        planner::append_new_member(out, "ok", true);
        planner::append_new_member(out, "value", std::move(*result));
        return out;
    }
    Json out = refusal_json(result.error());
    out["ok"] = false;
    out["error"] = result.error();
    return out;
}

EvalResult evaluate_named(const CheckedAnswer& answer, std::string_view name, const AnswerHost& host) {
    Evaluation evaluation(answer, host);
    return std::move(take_statements(evaluation, {std::string(name)}).front().second);
}

Result<Json> answer_request(std::string_view op, const Json& args, const AnswerHost& host) {
    if (op == "prompt") {
        Json out = Json::object();
        out["prompt"] = answer_prompt();
        return out;
    }
    if (op == "marker") {
        const std::string* statement = text_member(args, "statement");
        if (statement == nullptr) return fail("give \"statement\": the seal's name");
        return marker_reply(*statement, args);
    }
    const bool known = op == "parse" || op == "snapshot" || op == "value" || op == "values" || op == "evaluate" ||
                       op == "verify";
    if (!known) {
        return fail("no answer call " + std::string(op) +
                    ": parse, snapshot, value, values, evaluate, verify, marker or prompt");
    }
    const std::string* text = text_member(args, "text");
    if (text == nullptr) return fail("give \"text\": the answer's text");
    if (op == "parse") return record_reply(parse_answer(*text), args, host);
    if (op == "snapshot") return record_reply(snapshot_answer(*text), args, host);
    if (op == "evaluate") return evaluate_reply(*text, host);
    if (op == "verify") return verify_reply(*text, host);
    const Json* complete = typed_member(args, "complete", Json::value_t::boolean);
    if (op == "values" && typed_member(args, "names", Json::value_t::array) == nullptr) {
        return fail("give \"names\": the statements' names, as a list");
    }
    const CheckedAnswer answer = complete != nullptr && complete->get<bool>() ? parse_answer(*text) : snapshot_answer(*text);
    if (op == "values") return values_reply(answer, args, host);
    const std::string* name = text_member(args, "name");
    if (name == nullptr) return fail("give \"name\": the statement's");
    return flagged_reply(answer, *name, evaluate_named(answer, *name, host));
}

std::optional<std::pair<std::string, std::string>> NamedProgramReader::read_named_program() {
    if (!items_.is_array()) return std::nullopt;
    while (next_ < items_.size()) {
        const Json& item = items_[next_++];
        if (!item.is_object()) continue;
        auto name = item.find("name");
        auto qasm = item.find("qasm");
        if (name == item.end() || qasm == item.end() || !name->is_string() || !qasm->is_string()) continue;
        return std::pair{name->get<std::string>(), qasm->get<std::string>()};
    }
    return std::nullopt;
}

}  // namespace vop::answer
