// Window start-up: the user's key, the memory budget and the managed state, the command
// handler, the loopback bridge when VOP_DESKTOP_BRIDGE names its file, and then the window, or
// with VOP_DESKTOP_HEADLESS=1 the headless main loop until SIGINT or SIGTERM.
#pragma once

#include <iosfwd>

namespace vop::desktop {

// The process's exit status: 1 without a key or when the bridge cannot open, else the loop's.
int run_window_mode(std::ostream& err);

}  // namespace vop::desktop
