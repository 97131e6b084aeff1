// Updates: whether this copy updates itself (a key, then the installer kind), the commands
// `update_check` and `update_install`, and the modes `update-status` and `verify-update`.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vop::desktop {

// The reason this copy does not update itself, or nothing when it does.
std::optional<std::string> why_not_updating(const std::string& key, const std::string& installer_kind);

// The mode's whole work: the exit status; the line goes to `out`, a failure to `err`.
int update_status_mode(std::ostream& out, std::ostream& err);
int verify_update_mode(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// The arguments a restart runs the new AppImage with (the ones this process was given).
void remember_arguments(std::vector<std::string> args);
// What a successful install does last; the default replaces this process with $APPIMAGE.
void replace_restart(std::function<void()> restart);

}  // namespace vop::desktop
