/*
 * Walks the built-in table, then the names in the user's store, turns each into a JSON object and
 * wraps both lists with the store's folder in one compact text. A stored target that fails to load
 * still gets an entry, so one bad file does not cost the rest.
 */
#include "target_listing.hpp"

#include "json/json_write.hpp"
#include "target_store.hpp"
#include "targets/builtin/builtin.hpp"
#include "targets/summary.hpp"

namespace vop::store {

std::string targets_answer() {
    using targets::Json;
    Json builtins = Json::array();
    for (const targets::BuiltinTarget& row : targets::builtin_targets()) {
        builtins.push_back(targets::describe_target(*targets::builtin_target(row.name)));
    }
    Json yours = Json::array();
    for (const std::string& name : stored_target_names()) {
        auto stored = read_stored_target(name);
        Json entry = Json::object();
        if (stored && *stored) {
            entry = targets::describe_target(**stored);
            entry["kept_as"] = name;
        } else {
            entry["kept_as"] = name;
            // Success without a target means that the file went away after the names were listed,
            // or that the entry is a folder.
            entry["unreadable"] = stored ? std::string("gone") : stored.error();
        }
        yours.push_back(std::move(entry));
    }
    Json answer = Json::object();
    answer["targets"] = std::move(builtins);
    answer["yours"] = std::move(yours);
    const auto dir = target_store_dir();
    answer["kept_in"] = dir ? Json(path_text(*dir)) : Json(nullptr);
    return compact_json_text(answer);
}

}  // namespace vop::store
