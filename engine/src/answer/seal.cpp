// Seals: the statements a seal names, evaluated and signed over the answer's digest with the
// host's key; the same request and result rebuilt without a key to verify the receipt later.
#include "answer/eval.hpp"

#include "job/seal.hpp"
#include "registry/stamp.hpp"

namespace vop::answer {

Result<SealDocuments> seal_statements(Evaluation& e, const std::vector<AnswerExpr>& items) {
    std::vector<std::string> names;
    for (const AnswerExpr& item : items) referenced_names(item, names);
    std::vector<std::string> kept;
    for (const std::string& name : names) {
        const AnswerStatement* s = e.answer.find(name);
        if (s != nullptr && s->status == StatementState::ready) kept.push_back(name);
    }
    if (kept.empty()) return fail("the seal names no statement that is ready");
    Json statements = Json::object();
    // Room made first: a growing ordered object copies its members whole.
    statements.get_ref<Json::object_t&>().reserve(kept.size());
    for (const std::string& name : kept) {
        const EvalResult& value = settle_statement(e, name);
        if (!value) return fail(name + " cannot be sealed: " + value.error());
        statements[name] = *value;
    }
    Json sealed = Json::array();
    for (const std::string& name : kept) sealed.push_back(name);
    SealDocuments out;
    out.request = Json::object();
    out.request["format"] = "vop.rodavar.answer/1";
    out.request["answer"] = body_digest_of(e);
    out.request["sealed"] = std::move(sealed);
    out.result = Json::object();
    out.result.get_ref<Json::object_t&>().reserve(2);  // the receipt comes after the statements
    out.result["statements"] = std::move(statements);
    return out;
}

void seal_into(const SigningKey& key, const Json& request, Json& result) {
    round_inexact_numbers(result);
    Json receipt = sign_receipt(key, request, result);
    result["receipt"] = std::move(receipt);
}

EvalResult run_seal_call(Evaluation& e, const std::vector<AnswerExpr>& args) {
    if (args.empty() || args.front().form != ExprForm::list) return fail("@Seal takes a list of the statements to seal");
    if (!e.host.signing_key) return fail("no key here to seal with");
    auto documents = seal_statements(e, args.front().args);
    if (!documents) return fail(documents.error());
    if (auto numbers = check_receipt_numbers(documents->request); !numbers) return fail(numbers.error());
    seal_into(*e.host.signing_key, documents->request, documents->result);
    Json out = Json::object();
    out["request"] = std::move(documents->request);
    out["result"] = std::move(documents->result);
    return out;
}

}  // namespace vop::answer
