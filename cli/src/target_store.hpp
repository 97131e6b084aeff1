// The user's target store: a folder of target documents, one file a target, named by its store
// name and ".json". This side only reads it; the command-line program keeps the files there.
// Nothing is kept between calls: each call finds the folder from the environment and reads it
// again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "targets/target.hpp"

namespace vop::store {

// VOP_RODAVAR_TARGETS when set and not empty; else vop/rodavar-targets under XDG_CONFIG_HOME,
// HOME/.config or APPDATA (even empty); else none. The folder need not exist.
std::optional<std::filesystem::path> target_store_dir();

// The target kept under that store name; none when there is no such regular file (or the name
// could reach outside the folder: one holding "/" or NUL, or "." or ".."); or the message of a
// file that is there but does not read, beginning with its path.
Result<std::optional<targets::Target>> read_stored_target(std::string_view name);

// The store names of the folder's entries ending in ".json", sorted by their bytes; none when
// the folder is missing or cannot be listed.
std::vector<std::string> stored_target_names();

// A path written out as text, bytes that are not UTF-8 shown as U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace vop::store
