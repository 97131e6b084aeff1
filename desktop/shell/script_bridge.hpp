// The window's command bridge: the invoke user script, injected at document start into the top
// frame of caldra://app/ pages, and the script message handler with reply behind it. Each call
// goes to `handler`; its reply resolves the page's promise (or rejects it with the refusal), on
// the main loop whatever thread replies. Calls from a view not showing caldra://app/ are refused.
// Installed on the window's thread, whose main loop runs the poster of main_loop.hpp.
#pragma once

#include "shell/command_handler.hpp"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace vop::shell {

// Installs the script and the handler on `content`, which belongs to `view` alone.
void install_script_bridge(WebKitUserContentManager* content, WebKitWebView* view, CommandHandler handler);

}  // namespace vop::shell
