/*
 * Lists the device targets and describes a single one, given by name or as a whole JSON document.
 * Both forms end in the same target type, from which the answer is built, and failures become
 * error replies in the command.
 */
#include "main/target_commands.hpp"

#include "core/unicode_props.hpp"
#include "json/json_write.hpp"
#include "main/json_text.hpp"
#include "target_listing.hpp"
#include "target_store.hpp"
#include "targets/builtin/builtin.hpp"
#include "targets/import/import.hpp"
#include "targets/resolve.hpp"
#include "targets/summary.hpp"

namespace vop::desktop {

using shell::CommandReply;

Result<targets::Target> find_target(std::string_view name) {
    auto stored = store::read_stored_target(name);
    // A stored target that fails to read ends the search, so a built-in one of the same name does
    // not silently take its place.
    if (!stored) return fail(stored.error());
    if (*stored) return std::move(**stored);
    if (auto builtin = targets::builtin_target(name)) return std::move(*builtin);
    return fail(targets::no_target_message(name));
}

Result<std::string> target_answer_text(std::string_view spec) {
    const std::string_view trimmed = trim_white_space(spec);
    // A placeholder error, replaced in both branches below.
    Result<targets::Target> target = fail("");
    // An opening brace alone decides the form: any other text is looked up as a name.
    if (trimmed.starts_with('{')) {
        auto document = read_json_text(spec);
        if (!document) return fail("the target is not JSON: " + document.error());
        target = targets::import_target(*document, std::nullopt, std::nullopt);
    } else {
        target = find_target(trimmed);
    }
    if (!target) return fail(target.error());
    return compact_json_text(targets::target_answer(*target));
}

CommandReply targets_command(Caldra&, const CallArgs&) { return {true, store::targets_answer()}; }

CommandReply target_command(Caldra&, const CallArgs& args) {
    auto answer = target_answer_text(args.text(0));
    if (!answer) return {true, error_reply(answer.error())};
    return {true, std::move(*answer)};
}

}  // namespace vop::desktop
