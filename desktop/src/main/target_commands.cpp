#include "main/target_commands.hpp"

#include "core/white_space.hpp"
#include "json/json_write.hpp"
#include "main/json_text.hpp"
#include "target_store.hpp"
#include "targets/builtin/builtin.hpp"
#include "targets/import/import.hpp"
#include "targets/resolve.hpp"
#include "targets/summary.hpp"

namespace vop::desktop {

using shell::CommandReply;

Result<targets::Target> find_target(std::string_view name) {
    auto stored = store::read_stored_target(name);
    if (!stored) return fail(stored.error());
    if (*stored) return std::move(**stored);
    if (auto builtin = targets::builtin_target(name)) return std::move(*builtin);
    return fail(targets::no_target_message(name));
}

std::string targets_answer() {
    Json builtins = Json::array();
    for (const targets::BuiltinTarget& row : targets::builtin_targets()) {
        builtins.push_back(targets::describe_target(*targets::builtin_target(row.name)));
    }
    Json yours = Json::array();
    for (const std::string& name : store::stored_target_names()) {
        auto stored = store::read_stored_target(name);
        Json entry = Json::object();
        if (stored && *stored) {
            entry = targets::describe_target(**stored);
            entry["kept_as"] = name;
        } else {
            entry["kept_as"] = name;
            entry["unreadable"] = stored ? std::string("gone") : stored.error();
        }
        yours.push_back(std::move(entry));
    }
    Json answer = Json::object();
    answer["targets"] = std::move(builtins);
    answer["yours"] = std::move(yours);
    const auto dir = store::target_store_dir();
    answer["kept_in"] = dir ? Json(store::path_text(*dir)) : Json(nullptr);
    return compact_json_text(answer);
}

Result<std::string> target_answer_text(std::string_view spec) {
    const std::size_t first = first_non_white_space(spec);
    Result<targets::Target> target = fail("");
    if (first < spec.size() && spec[first] == '{') {
        auto document = read_json_text(spec);
        if (!document) return fail("the target is not JSON: " + document.error());
        target = targets::import_target(*document, std::nullopt, std::nullopt);
    } else {
        target = find_target(trim_white_space(spec));
    }
    if (!target) return fail(target.error());
    return compact_json_text(targets::target_answer(*target));
}

CommandReply targets_command(Caldra&, const CallArgs&) { return {true, targets_answer()}; }

CommandReply target_command(Caldra&, const CallArgs& args) {
    auto answer = target_answer_text(args.text(0));
    if (!answer) return {true, error_reply(answer.error())};
    return {true, std::move(*answer)};
}

}  // namespace vop::desktop
