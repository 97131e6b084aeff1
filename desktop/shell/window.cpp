#include "shell/window.hpp"

#include <iostream>

namespace vop::shell {

// The native window comes with the web-view layer; until then a start has no display to open.
int run_window(const CommandHandler&) {
    std::cerr << "vop-quantum-desktop: the window opens: no display (set DISPLAY, or run headless with "
                 "VOP_DESKTOP_BRIDGE and VOP_DESKTOP_HEADLESS=1)\n";
    return 101;
}

}  // namespace vop::shell
