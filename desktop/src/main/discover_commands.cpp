// Discovery: a specification and an archive arrive as JSON text, the engine judges and
// searches, and the grown archive goes back with its summary. Kept entries are sealed with the
// user's key; the search works on a copy of it, zeroed when the copy goes. Every call runs on
// the blocking pool (an evaluation proves equivalence at each size, which may take minutes);
// those that evaluate keep a record on the run board, so `cancel` ends them between sizes and
// their answer is "cancelled".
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
    const UserKey key = caldra.signing_key;
    const auto board = caldra.running;
    BoardEntry entry(*board);
    auto prepared = parse_discover_spec(args.text(1));
    if (!prepared) return error_answer(prepared.error());
    auto archive = discover::start_discovery(*prepared, &key.key(), [&entry] { return entry.cancelled(); });
    if (entry.leave()) return error_answer(stopped_message);
    if (!archive) return error_answer(archive.error());
    return {true, discover::archive_json(*prepared, *archive, Json::object())};
}

CommandReply discover_evaluate_command(Caldra& caldra, const CallArgs& args) {
    const auto board = caldra.running;
    BoardEntry entry(*board);
    auto prepared = parse_discover_spec(args.text(0));
    if (!prepared) return error_answer(prepared.error());
    const auto evaluation =
        discover::evaluate_candidate(*prepared, args.text(1), [&entry] { return entry.cancelled(); });
    if (entry.leave()) return error_answer(stopped_message);
    return {true, compact_json_text(discover::evaluation_json(evaluation))};
}

CommandReply discover_submit_command(Caldra& caldra, const CallArgs& args) {
    const UserKey key = caldra.signing_key;
    const auto board = caldra.running;
    BoardEntry entry(*board);
    auto prepared = parse_discover_spec(args.text(1));
    if (!prepared) return error_answer(prepared.error());
    auto archive = discover::read_archive(*prepared, args.text(2), discover::EntrySeals::required,
                                           &key.key().public_key);
    if (!archive) return error_answer(archive.error());
    const auto given = [&](std::size_t i) {
        const std::string* text = args.optional_text(i);
        return text ? std::optional<std::string>(*text) : std::nullopt;
    };
    const auto judgement = discover::judge_candidate(*archive, *prepared, args.text(3), given(4), args.text(5),
                                                     given(6), &key.key(), [&entry] { return entry.cancelled(); });
    if (entry.leave()) return error_answer(stopped_message);
    return {true, discover::archive_json(*prepared, *archive, Json{{"outcome", discover::judgement_json(judgement)}})};
}

CommandReply discover_novelty_command(Caldra& caldra, const CallArgs& args) {
    const UserKey key = caldra.signing_key;
    auto prepared = parse_discover_spec(args.text(0));
    if (!prepared) return error_answer(prepared.error());
    auto archive = discover::read_archive(*prepared, args.text(1), discover::EntrySeals::required,
                                           &key.key().public_key);
    if (!archive) return error_answer(archive.error());
    auto novelty = discover::discovery_novelty(*prepared, *archive, args.text(2));
    if (!novelty) return error_answer(novelty.error());
    return {true, compact_json_text(*novelty)};
}

CommandReply discover_search_command(Caldra& caldra, const CallArgs& args) {
    const UserKey key = caldra.signing_key;
    const auto board = caldra.running;
    BoardEntry entry(*board);
    const auto start = std::chrono::steady_clock::now();
    if (args.number(4) > discover::max_search_evaluations) {
        return error_answer(discover::search_evaluations_refusal(args.number(4)));
    }
    auto prepared = parse_discover_spec(args.text(1));
    if (!prepared) return error_answer(prepared.error());
    // The command's evaluations replace whatever budget the specification wrote.
    prepared->spec.budget = discover::Budget{args.number(4), std::nullopt, std::nullopt};
    auto archive = discover::read_archive(*prepared, args.text(2), discover::EntrySeals::required,
                                           &key.key().public_key);
    if (!archive) return error_answer(archive.error());
    std::vector<std::string> kept;
    discover::SearchOptions options{&key.key(), args.number(3), 2, nullptr, [&entry] { return entry.cancelled(); }};
    discover::search_discoveries(*prepared, *archive, options, start, kept);
    // What was judged before the cancel goes with it: the page keeps the archive it sent.
    if (entry.leave()) return error_answer(stopped_message);
    return {true, discover::archive_json(*prepared, *archive, Json{{"kept", kept}})};
}

}  // namespace vop::desktop
