// The answer after reading: the fixed catalogue of views and engine calls with the check of an
// argument list against it, the static checks that classify every statement and give it a
// state (ready, pending, dropped), its drawing order and its diagnostics sorted by line, the
// answer record the page is shown, the answer's digest, and what the host lends a request.
// Nothing here runs a program: the checks never fail, every fault is a diagnostic.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answer/syntax.hpp"
#include "receipt/receipt.hpp"

namespace vop::answer {

// ---- catalogue ----

enum class ArgKind : std::uint8_t {
    program = 0, call = 1, whole_number = 2, number = 3, string = 4,
    string_list = 5, intent = 6, noise = 7, seal_list = 8, view_list = 9
};

struct Param {
    ArgKind kind;
    std::string_view call;  // the expected call's name, for the kind `call`
    std::string_view name;
    bool required;
    bool count = false;  // a whole number from 1, such as shots
};

struct CatalogueEntry {
    std::string_view name;
    std::vector<Param> params;
    std::string_view description;
};

std::span<const CatalogueEntry> answer_views();
std::span<const CatalogueEntry> answer_calls();
const CatalogueEntry* find_view(std::string_view name);
const CatalogueEntry* find_call(std::string_view name);
// An entry as messages name it: `Histogram`, `@Sample`.
std::string_view shown_name(const CatalogueEntry& entry);
std::string kind_text(const Param& param);

enum class StatementKind : std::uint8_t { program = 0, view = 1, call = 2, value = 3 };
enum class StatementState : std::uint8_t { ready = 0, pending = 1, dropped = 2 };

std::string_view kind_word(StatementKind kind);
std::string_view state_word(StatementState state);

struct StatementInfo {
    std::optional<std::string> view;
    std::optional<std::string> call;
    StatementKind kind = StatementKind::value;
    bool reads = true;
    const CatalogueEntry* entry = nullptr;  // the view's or call's, when the catalogue has it
};

// What the checks know of each statement, by its place in the answer, found by name through
// the answer's index of places.
struct StatementTable {
    const NamePlaces* index = nullptr;
    std::vector<StatementInfo> infos;

    const StatementInfo* find(std::string_view name) const {
        auto found = index->find(name);
        return found == index->end() ? nullptr : &infos[found->second];
    }
};

struct ArgumentCheck {
    std::vector<std::string> names;
    std::vector<std::string> listed;
    std::vector<std::string> unknown;
    std::vector<AnswerDiagnostic> diagnostics;
    std::optional<AnswerDiagnostic> problem;
    // The lists above as sets, so a long argument list is checked in n log n; and the listed
    // names of a kind the list does not take, taken out once the whole list is walked.
    std::set<std::string, std::less<>> held_names, held_listed, held_unknown, refused_listed;
};

// The statement whose arguments are checked: its name and line.
struct StatementRef {
    std::string_view name;
    std::uint64_t line = 0;
};

void check_arguments(const CatalogueEntry& entry, std::string_view shown, ExprList args,
                     StatementRef statement, std::uint32_t column, const StatementTable& table, ArgumentCheck& check);
const StatementInfo* lookup_statement(const StatementTable& table, std::string_view name, ArgumentCheck& check,
                                      bool listed);
std::string describe_argument(const AnswerExpr& arg);

// ---- checks ----

struct AnswerStatement {
    std::string name;
    std::variant<ExprTree, ProgramBlock> body;
    std::uint64_t line = 0;
    std::vector<std::string> deps;
    std::optional<std::string> view;
    std::optional<std::string> call;
    StatementState status = StatementState::ready;
    StatementKind kind = StatementKind::value;
    // A Text's J111: the number the model wrote in it, kept on the statement whatever the
    // diagnostics list holds.
    std::optional<AnswerDiagnostic> claim;

    const AnswerExpr* expr() const {
        const ExprTree* tree = std::get_if<ExprTree>(&body);
        return tree == nullptr ? nullptr : &tree->root();
    }
    const ProgramBlock* program() const { return std::get_if<ProgramBlock>(&body); }
};

struct CheckedAnswer {
    std::vector<AnswerStatement> statements;
    std::vector<std::string> order;
    std::vector<AnswerDiagnostic> diagnostics;
    std::string body;
    std::optional<std::string> root;
    std::optional<Json> receipt;
    bool complete = false;
    // Name to place in `statements`, filled by the checks; `find` looks through the list
    // itself when the two do not match.
    NamePlaces index;

    const AnswerStatement* find(std::string_view name) const;
};

CheckedAnswer check_answer(const ParsedAnswer& parsed, bool complete);
// The same, taking the bodies out of a parsed answer its caller gives up.
CheckedAnswer check_answer(ParsedAnswer&& parsed, bool complete);

// ---- record ----

// One planned run of a job: the plan's method and reason, and the job's result document.
struct AnswerRun {
    std::string method;
    std::string why;
    Json result;
};

// Runs one job request under a memory budget: the engine's own in-process runner, or the
// desktop's worker child.
using AnswerJobRunner = std::function<Result<AnswerRun>(const Json& request, std::uint64_t job_bytes)>;

// Whether the user has cancelled the request; looked at before each statement is computed.
using AnswerCancelled = std::function<bool()>;

struct AnswerHost {
    std::uint64_t memory_budget = 0;
    std::optional<SigningKey> signing_key;
    AnswerJobRunner run_job;    // empty: run in this process
    AnswerCancelled cancelled;  // empty: never
};

void feed_answer_text(ParsedAnswer& parsed, std::string_view text);
CheckedAnswer parse_answer(std::string_view text);
CheckedAnswer snapshot_answer(std::string_view text);
Json write_answer_record(const CheckedAnswer& answer);
// One diagnostic as the record lists it: code, outcome, severity, line, column, message, statement.
Json diagnostic_json(const AnswerDiagnostic& diagnostic);
std::string answer_digest(std::string_view text);
void referenced_names(const AnswerExpr& expr, std::vector<std::string>& names);
// `name` appended to `names` unless there already. A short list is searched in place (a set
// would cost an allocation a name); from eight names on, `held` holds them all, so a long list
// costs n log n. `held` is empty or holds every name of `names` at each call.
void add_once(std::vector<std::string>& names, std::set<std::string, std::less<>>& held, std::string_view name);
// "refused", "dropped", ...: the outcome of a diagnostic's code.
std::string diagnostic_outcome(std::string_view code);

}  // namespace vop::answer
