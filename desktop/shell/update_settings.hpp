// What this build says about updating itself: the configuration text (its `version` and the
// updater's endpoint and key under `plugins` . `updater`) and the installer kind the packaging
// step recorded ("appimage", or none). Both come from the build, never from the environment;
// a test may put another build's settings in place for its own process.
#pragma once

#include <string>

namespace vop::shell {

struct UpdateBuild {
    std::string config_text;
    std::string installer_kind;  // empty: none
};

// The build's own settings, unless replaced.
UpdateBuild update_build();
void replace_update_build(UpdateBuild build);

// `plugins` . `updater` . `pubkey` when it is a string; empty otherwise. Never fails.
std::string read_update_key();
// The first of `plugins` . `updater` . `endpoints`; empty when there is none.
std::string update_endpoint();
// The application `version`; empty when missing.
std::string app_version();

}  // namespace vop::shell
