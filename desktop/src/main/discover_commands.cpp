// Discovery: a specification and an archive arrive as JSON text, the engine judges and
// searches, and the grown archive goes back with its summary. Kept entries are sealed with the
// user's key; the search works on a copy of it, zeroed when the copy goes.
#include <chrono>

#include "discover/judge.hpp"
#include "discover/novelty.hpp"
#include "discover/search.hpp"
#include "main/dispatcher.hpp"
#include "main/json_text.hpp"

namespace vop::desktop {

using shell::CommandReply;

namespace {

Result<discover::PreparedSpec> parse_discover_spec(const std::string& text) {
    auto parsed = read_json_text(text);
    if (!parsed) return fail("the specification is not JSON: " + parsed.error());
    auto spec = discover::read_specification(*parsed);
    if (!spec) return fail(spec.error());
    return discover::prepare_specification(std::move(spec).value());
}

CommandReply error_answer(const std::string& message) { return {true, error_reply(message)}; }

}  // namespace

CommandReply discover_start_command(Caldra& caldra, const CallArgs& args) {
    auto prepared = parse_discover_spec(args.text(1));
    if (!prepared) return error_answer(prepared.error());
    auto archive = discover::start_discovery(*prepared, &caldra.signing_key.key());
    if (!archive) return error_answer(archive.error());
    return {true, discover::archive_json(*prepared, *archive, Json::object())};
}

CommandReply discover_evaluate_command(Caldra&, const CallArgs& args) {
    auto prepared = parse_discover_spec(args.text(0));
    if (!prepared) return error_answer(prepared.error());
    const auto evaluation = discover::evaluate_candidate(*prepared, args.text(1));
    return {true, compact_json_text(discover::evaluation_json(evaluation))};
}

CommandReply discover_submit_command(Caldra& caldra, const CallArgs& args) {
    auto prepared = parse_discover_spec(args.text(1));
    if (!prepared) return error_answer(prepared.error());
    auto archive = discover::read_archive(*prepared, args.text(2));
    if (!archive) return error_answer(archive.error());
    const auto given = [&](std::size_t i) {
        const std::string* text = args.optional_text(i);
        return text ? std::optional<std::string>(*text) : std::nullopt;
    };
    const auto judgement = discover::judge_candidate(*archive, *prepared, args.text(3), given(4), args.text(5),
                                                     given(6), &caldra.signing_key.key());
    return {true, discover::archive_json(*prepared, *archive, Json{{"outcome", discover::judgement_json(judgement)}})};
}

CommandReply discover_novelty_command(Caldra&, const CallArgs& args) {
    auto prepared = parse_discover_spec(args.text(0));
    if (!prepared) return error_answer(prepared.error());
    auto archive = discover::read_archive(*prepared, args.text(1));
    if (!archive) return error_answer(archive.error());
    auto novelty = discover::discovery_novelty(*prepared, *archive, args.text(2));
    if (!novelty) return error_answer(novelty.error());
    return {true, compact_json_text(*novelty)};
}

// Runs on the blocking pool.
CommandReply discover_search_command(Caldra& caldra, const CallArgs& args) {
    const UserKey key = caldra.signing_key;
    const auto start = std::chrono::steady_clock::now();
    auto prepared = parse_discover_spec(args.text(1));
    if (!prepared) return error_answer(prepared.error());
    // The command's evaluations replace whatever budget the specification wrote.
    prepared->spec.budget = discover::Budget{args.number(4), std::nullopt, std::nullopt};
    auto archive = discover::read_archive(*prepared, args.text(2));
    if (!archive) return error_answer(archive.error());
    std::vector<std::string> kept;
    discover::search_discoveries(*prepared, *archive, discover::SearchOptions{&key.key(), args.number(3), 2, nullptr}, start,
                                 kept);
    return {true, discover::archive_json(*prepared, *archive, Json{{"kept", kept}})};
}

}  // namespace vop::desktop
