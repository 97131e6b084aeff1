// The version history and the correctness record: both hand the arguments' JSON text to the
// engine and its answer back; the history's new versions are sealed with the user's key.
#include "main/dispatcher.hpp"
#include "main/json_text.hpp"
#include "versions/command.hpp"
#include "versions/telemetry/record.hpp"

namespace vop::desktop {

using shell::CommandReply;

CommandReply history_command(Caldra& caldra, const CallArgs& args) {
    const std::string& name = args.text(1);
    auto parsed = read_json_text(args.text(2));
    if (!parsed) return {true, error_reply(name + ": the arguments are not JSON: " + parsed.error())};
    auto answer = versions::run_history_op(name, *parsed, caldra.signing_key.key());
    if (!answer) return {true, error_reply(answer.error())};
    return {true, compact_json_text(*answer)};
}

CommandReply telemetry_command(Caldra&, const CallArgs& args) {
    auto parsed = read_json_text(args.text(1));
    if (!parsed) return {true, error_reply("not JSON: " + parsed.error())};
    auto answer = versions::telemetry::run_telemetry_op(args.text(0), *parsed);
    if (!answer) return {true, error_reply(answer.error())};
    return {true, compact_json_text(*answer)};
}

}  // namespace vop::desktop
