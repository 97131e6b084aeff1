// The application's configuration text, stored whole in the executable (two-space indentation,
// CRLF line ends), and the two things the shell reads from it today: the one window's settings
// and the page's content-security policy. The updater's settings in it come from the build.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vop::shell {

// The configuration file's text, byte for byte.
std::string_view app_config_text();

// The window of the configuration's `app.windows` (its only entry).
struct WindowSettings {
    std::string label;
    std::string url;  // the page in the asset table, relative to caldra://app/
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool resizable = true;
};

Result<WindowSettings> window_settings();

// `app.security.csp`: the policy every HTML asset is served under.
Result<std::string> content_security_policy();

}  // namespace vop::shell
