// Using a checked answer: the value of one statement (computed once per evaluation, chains of
// statements naming each other bounded at 32), the engine calls that give an answer its
// figures, the seals that sign chosen statements with the host's key, the rules text given to
// language models, and the seven answer requests the desktop serves.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "answer/mod.hpp"

namespace vop::answer {

using EvalResult = Result<Json>;

inline constexpr std::uint64_t chain_limit = 32;

// What an evaluation holds of one name: its value once settled, with the height of the chain
// below it; or the value it gave when a chain past the limit cut it short, with its depth then.
struct EvalSlot {
    std::optional<std::pair<EvalResult, std::uint64_t>> settled;
    std::optional<std::pair<EvalResult, std::uint64_t>> limited;
};

struct Evaluation {
    const CheckedAnswer& answer;
    const AnswerHost& host;
    // By the statement's place in the answer, made at the first value stored; a name the answer
    // does not declare has its slot in `undeclared`. Neither moves a slot once made.
    std::vector<EvalSlot> slots;
    std::map<std::string, EvalSlot, std::less<>> undeclared;
    // Failures given without being stored (a cancel, a chain too long), kept while the
    // evaluation lives so that `settle_statement` can hand every answer out by reference (a
    // list: it allocates nothing until one is kept, and its items never move).
    std::list<EvalResult> unstored;
    std::uint64_t depth = 0;
    std::uint64_t deepest = 0;
    bool limited_below = false;
    // `answer_digest` of the body, made when first asked (the seal and the reply both give it).
    std::optional<std::string> body_digest;

    Evaluation(const CheckedAnswer& a, const AnswerHost& h) : answer(a), host(h) {}

    // The slot of `name`, which is `s` (its statement, or null when the answer has none).
    EvalSlot& slot_of(std::string_view name, const AnswerStatement* s);
    // The same, or null when nothing is held of the name.
    EvalSlot* held_slot(std::string_view name);
};

// A statement's value, held by the evaluation: computed once, handed out without a copy.
const EvalResult& settle_statement(Evaluation& evaluation, std::string_view name);
// The same, as a copy of its own.
EvalResult evaluate_statement(Evaluation& evaluation, std::string_view name);
// The values of several statements, each computed once and then taken out of the evaluation
// whole (not copied); a name given twice is answered at its first place.
std::vector<std::pair<std::string, EvalResult>> take_statements(Evaluation& evaluation,
                                                                const std::vector<std::string>& names);
std::optional<Json> argument_value(Evaluation& evaluation, const AnswerExpr& expr);
std::optional<Json> optional_argument(Evaluation& evaluation, ExprList args, std::size_t position);
Result<std::string> program_text_of(const CheckedAnswer& answer, const AnswerExpr* expr);
// The program an argument names, as program_text_of finds it, without copying its text.
Result<const ProgramBlock*> program_of(const CheckedAnswer& answer, const AnswerExpr* expr);
// `answer_digest` of the evaluated answer's body, made once an evaluation.
const std::string& body_digest_of(Evaluation& evaluation);
std::optional<std::uint64_t> whole_number_of(const Json& value);
Json list_argument(const std::optional<Json>& value);

// ---- engine calls ----

EvalResult run_engine_call(Evaluation& evaluation, std::string_view name, ExprList args);
// The run record {"method", "why", "request", "result"} of one job; `program`, when given, is
// the answer's program whose text the request runs, its reading handed to the run.
EvalResult run_answer_job(const AnswerHost& host, Json request, const ProgramBlock* program = nullptr);
EvalResult intent_of(Evaluation& evaluation, const AnswerExpr* expr);
// The in-process runner: the planner's planned run of the job.
Result<AnswerRun> run_job_here(const Json& request, std::uint64_t job_bytes, const ProgramBlock* program = nullptr);

// ---- seals ----

struct SealDocuments {
    Json request;
    Json result;
};

Result<SealDocuments> seal_statements(Evaluation& evaluation, ExprList items);
void seal_into(const SigningKey& key, const Json& request, Json& result);
EvalResult run_seal_call(Evaluation& evaluation, ExprList args);

// ---- prompt ----

std::string prompt_signature(const CatalogueEntry& entry);
std::string answer_prompt();
// The example answer that closes the prompt.
std::string_view example_answer();

// ---- requests ----

Result<Json> answer_request(std::string_view op, const Json& args, const AnswerHost& host);
EvalResult evaluate_named(const CheckedAnswer& answer, std::string_view name, const AnswerHost& host);
Json value_reply(EvalResult result);

// Steps through a JSON array's {name, qasm} items, skipping every other item.
class NamedProgramReader {
public:
    explicit NamedProgramReader(const Json& items) : items_(items) {}
    std::optional<std::pair<std::string, std::string>> read_named_program();

private:
    const Json& items_;
    std::size_t next_ = 0;
};

}  // namespace vop::answer
