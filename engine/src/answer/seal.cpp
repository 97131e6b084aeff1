// Seals: the statements a seal names, evaluated and signed over the answer's digest with the
// host's key; the same request and result rebuilt without a key to verify the receipt later.
#include "answer/eval.hpp"

#include "job/seal.hpp"
#include "planner/new_member.hpp"

namespace vop::answer {

Result<SealDocuments> seal_statements(Evaluation& e, ExprList items) {
    std::vector<std::string> names;
    for (const AnswerExpr& item : items) referenced_names(item, names);
    std::vector<std::string> kept;
    for (const std::string& name : names) {
        const AnswerStatement* s = e.answer.find(name);
        if (s != nullptr && s->status == StatementState::ready) kept.push_back(name);
    }
    if (kept.empty()) return fail("the seal names no statement that is ready");
    // Room made first: a growing ordered object copies its members' names. The names are
    // distinct, so each is appended without a search.
    Json statements = planner::object_with_room(kept.size());
    for (const std::string& name : kept) {
        const EvalResult& value = settle_statement(e, name);
        if (!value) return fail(name + " cannot be sealed: " + value.error());
        planner::append_new_member(statements, name.c_str(), *value);
    }
    Json sealed = Json::array();
    sealed.get_ref<Json::array_t&>().reserve(kept.size());
    for (std::string& name : kept) sealed.push_back(std::move(name));
    // The request holds texts alone (the format, the body's digest, the names), so no number of
    // it can be one a receipt could not bind.
    SealDocuments out;
    out.request = planner::object_with_room(3);
    planner::append_new_member(out.request, "format", "vop.rodavar.answer/1");
    planner::append_new_member(out.request, "answer", body_digest_of(e));
    planner::append_new_member(out.request, "sealed", std::move(sealed));
    out.result = planner::object_with_room(2);  // the receipt comes after the statements
    planner::append_new_member(out.result, "statements", std::move(statements));
    return out;
}

void seal_into(const SigningKey& key, const Json& request, Json& result) {
    round_inexact_numbers(result);
    Json receipt = sign_receipt(key, request, result);
    result["receipt"] = std::move(receipt);
}

EvalResult run_seal_call(Evaluation& e, ExprList args) {
    if (args.empty() || args.front().form != ExprForm::list) return fail("@Seal takes a list of the statements to seal");
    if (!e.host.signing_key) return fail("no key here to seal with");
    auto documents = seal_statements(e, args.front().args);
    if (!documents) return fail(documents.error());
    seal_into(*e.host.signing_key, documents->request, documents->result);
    Json out = planner::object_with_room(2);
    planner::append_new_member(out, "request", std::move(documents->request));
    planner::append_new_member(out, "result", std::move(documents->result));
    return out;
}

}  // namespace vop::answer
