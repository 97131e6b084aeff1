// The window with a hook for whoever drives it from inside (the window tests): `loaded` runs
// once, on the main loop, when the first page has finished loading. run_window is open_window
// without hooks.
#pragma once

#include <functional>

#include "shell/command_handler.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace vop::shell {

struct WindowHooks {
    std::function<void(WebKitWebView*)> loaded;
};

int open_window(const CommandHandler& handler, const WindowHooks& hooks);

}  // namespace vop::shell
