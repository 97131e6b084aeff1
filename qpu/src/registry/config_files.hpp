// The user's configuration directory, and replacing a file whole so a reader sees the old
// content or the new, never half of either.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.hpp"

namespace vop::qpu {

// XDG_CONFIG_HOME when set and not empty (a relative one kept as it is); else HOME/.config;
// else APPDATA; else nothing.
std::optional<std::filesystem::path> config_dir();

// Creates the parent folders, writes a temporary file beside the target (its extension
// replaced by "tmp-" and the process id) with the given mode, flushes it to the disk and
// renames it over the target. Fails with the first system error, path first.
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode = 0644);

}  // namespace vop::qpu
